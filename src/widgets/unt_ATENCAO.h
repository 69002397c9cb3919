#pragma once

#include <QDialog>
#include <QStringList>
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

    // Whether a message asked for again while the same one is still on screen or waiting its turn
    // comes up a second time. A failed refresh says the same thing at every interval until the
    // operator has read it: once is enough.
    enum class Repeat { Always, NotWhileOpen };

    // Shows the message (lines separated by "\r" or "\r\n") modally and returns when the
    // operator has closed it. A message asked for while another is on screen waits its turn:
    // messages are shown one after another, in the order asked, each with its sound. Asked for
    // inside an operation (a BusyGuard held), it returns at once and the message comes up once
    // the operation has ended: no operation waits for the operator (common/busy.h).
    // `sound` in place of "alert.wav" for a message that must stand out.
    void showMessage(const QString& message, Repeat repeat = Repeat::Always,
                     const QString& sound = QStringLiteral("alert.wav"));
    // An alert in a dialog of its own, shown at once in front of whatever message is open (never
    // in the queue behind it) with its sound; returns at once. Its `finished` tells the person's
    // Ok. Shown again (raised, its sound again) by a second call while open.
    void showAlert(const QString& message, const QString& sound);
    // The message caption; lines are separated by "\r" or "\r\n".
    void setMessage(const QString& message);
    QString message() const { return m_message; }
    // Where the message may be laid out: inside the frame, below the title and the warning
    // triangles, above the OK button.
    QRect messageRoom() const;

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
    void showInTurn(const QString& message, Repeat repeat, const QString& sound);
    void showNow(Queued& entry);
    void layOutMessage();
    // The client height (the design's, or more for a message that needs it), the frame and the
    // OK button following its bottom.
    void setHeight(int h);

    ClickLabel* m_okArea; // the OK button's whole face takes the click
    QString m_message;
    QStringList m_outstanding;                     // asked for NotWhileOpen and not closed yet
    QString m_sound = QStringLiteral("alert.wav"); // of the message on screen
    bool m_showing = false;
    std::deque<std::shared_ptr<Queued>> m_queue; // asked for, not shown yet
};

extern TfrmATENCAO* frmATENCAO;

// Sets the attention message and shows the dialog modally (the usual way to tell the operator).
void showAttention(const QString& message, TfrmATENCAO::Repeat repeat = TfrmATENCAO::Repeat::Always,
                   const QString& sound = QStringLiteral("alert.wav"));
