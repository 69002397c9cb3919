#pragma once

#include <QList>
#include <QObject>

class QLabel;

// Paints the amount lines of the details panel ("title: amount") with their amounts right-aligned
// in one column, so the figures line up whatever the font. The captions themselves stay as set
// (with their blanks), since the printout copies them.
class AmountColumn : public QObject {
    Q_OBJECT
public:
    AmountColumn(const QList<QLabel*>& labels, QObject* parent);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QList<QLabel*> m_labels;
};
