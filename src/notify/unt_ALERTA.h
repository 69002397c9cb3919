#pragma once

#include <QWidget>

class ClickLabel;
class QLabel;
class Shape;

// The new-order alert: a small borderless window at the lower right of the screen, with a sound
// and a blinking count, shown while the main window sits in the tray. A click brings the main
// window back.
class Tfrm_Alerta : public QWidget {
    Q_OBJECT
public:
    explicit Tfrm_Alerta(QWidget* parent = nullptr);

    Shape* shape_Titulo;
    ClickLabel* img_Logo_ZORU;
    ClickLabel* lb_Titulo_TORVASYSTEM;
    ClickLabel* lb_Espaco;
    ClickLabel* lb_NovosPedidosFila;
    ClickLabel* lb_desc1_POPUP;
    ClickLabel* lb_Desc3_POPUP;
    ClickLabel* lb_Desc2_POPUP;

    // The count line after a refresh: the orders in the list, or no internet.
    void showQueueCount(int count);
    void showNoInternet();
    // The line above the count: a word of the watch (no list from the hub for too long, or the
    // orders coming again), in its colour, as large as the line's width allows; empty clears it.
    void showNotice(const QString& text, const QColor& color);
    QString notice() const;
    // The line below the count, in red: an order waits too long; empty clears it.
    void showWaitingTooLong(const QString& text);

    // Brings the popup up on top with `sound` (the show handler's sound too, when it comes up).
    void showWithSound(const QString& sound);

    // Plays the file asynchronously when it exists; otherwise nothing.
    void PlaySoundFile(const QString& FileName);
    // Once a second: the count alternates blue and purple, the background white and green.
    void LabelBlinkStep();
    void BackgroundBlinkStep();

public slots:
    void FormShow();
    void FormClick();

signals:
    // The operator clicked the popup to bring the main window back; the popup has hidden itself.
    void mainWindowWanted();

protected:
    void showEvent(QShowEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    QString m_showSound = QStringLiteral("zoru2.wav");
};

extern Tfrm_Alerta* frm_Alerta;

// Where the popup goes on a screen (full size, taskbar included): 3 pixels from its right edge,
// 165 pixels above its bottom edge.
QPoint alertaPosition(const QRect& screen, const QSize& popup);
