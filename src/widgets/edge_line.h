#pragma once

#include <QLabel>

// A line of text laid over the foot of another widget, across its whole width, following its
// size. It takes no room in any layout, so nothing around it moves when it shows or hides; what
// it covers is the last few pixels of its host.
class EdgeLine : public QLabel {
    Q_OBJECT
public:
    explicit EdgeLine(QWidget* host);

    // Shows the text (hides the line when it is empty).
    void showText(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();
};
