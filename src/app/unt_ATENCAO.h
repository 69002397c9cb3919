#pragma once

#include <QDialog>

class ClickLabel;
class QLabel;
class Shape;

// The attention dialog: the one modal message window through which the program tells the
// operator about a problem or an outcome.
class TfrmATENCAO : public QDialog {
    Q_OBJECT
public:
    explicit TfrmATENCAO(QWidget* parent = nullptr);

    // Sets the message (lines separated by "\r" or "\r\n") and shows the dialog modally.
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
    QString m_message;
};

extern TfrmATENCAO* frmATENCAO;

// Sets the attention message and shows the dialog modally (the usual way to tell the operator).
void showAttention(const QString& message);
