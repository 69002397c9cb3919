#pragma once

#include <QDialog>
#include <deque>
#include <memory>

class ClickLabel;
class QLabel;
class Shape;

// The attention dialog: the one modal message window through which the program tells the
// operator about a problem or an outcome.
class TfrmATENCAO : public QDialog {
    Q_OBJECT
public:
    explicit TfrmATENCAO(QWidget* parent = nullptr);

    // Shows the message (lines separated by "\r" or "\r\n") modally and returns when the
    // operator has closed it. A message asked for while another is on screen waits its turn:
    // messages are shown one after another, in the order asked, each with its sound.
    void showMessage(const QString& message);
    // The message caption; lines are separated by "\r" or "\r\n".
    void setMessage(const QString& message);
    QString message() const { return m_message; }

    // Once a second, while the polling timer runs: title and frame alternate colours.
    void BlinkStep();

    Shape* shape_Alerta;
    QLabel* img_AtencaoEsquerda;
    QLabel* img_AtencaoDireita;
    QLabel* lb_AtencaoTitulo;
    QLabel* lb_AtencaoMessagem;
    QLabel* Image3;
    ClickLabel* lb_AtencaoOk;

public slots:
    void FormShow();
    void lb_AtencaoOkClick();

protected:
    void showEvent(QShowEvent* e) override;

private:
    struct Queued;
    void showNow(Queued& entry);

    QString m_message;
    bool m_showing = false;
    std::deque<std::shared_ptr<Queued>> m_queue; // asked for, not shown yet
};

extern TfrmATENCAO* frmATENCAO;

// Sets the attention message and shows the dialog modally (the usual way to tell the operator).
void showAttention(const QString& message);
