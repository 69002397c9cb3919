// The waiting count on the tray icon: badge pixels and tooltip after refreshes with and without
// a list from the hub.
#include "support/list_fixture.h"

#include "app/tray_badge.h"
#include "app/unt_PRINCIPAL.h"
#include "common/clock.h"
#include "hub/hub_http.h"
#include "hub/hub_state.h"
#include "support/main_window.h"
#include "widgets/controls.h"

#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QRegularExpression>
#include <QSystemTrayIcon>
#include <QTimer>

namespace {

QString feedOf(int pending, int others)
{
    // Pending rows in each of the three statuses the filter lets through, the others in statuses
    // it keeps out; each entry its own order.
    static const char* const kPending[] = {"CREATED", "PAYMENT_APPROVED", "confirmed"};
    static const char* const kOthers[] = {"DELIVERED", "INVOICED", "WAITING_CONFIRMATION"};
    QStringList entries;
    for (int i = 0; i < pending + others; ++i)
        entries << QStringLiteral(
                       R"({"id":%1,"order_id":%2,"date":"2024-03-01T10:00:00.000Z","status":"%3"})")
                       .arg(9000 + i)
                       .arg(8000 + i)
                       .arg(QLatin1String(i < pending ? kPending[i % 3] : kOthers[i % 3]));
    return QLatin1Char('[') + entries.join(QLatin1Char(',')) + QLatin1Char(']');
}

bool isBadgeRed(QRgb c)
{
    return qAlpha(c) > 200 && qRed(c) > 170 && qGreen(c) < 90 && qBlue(c) < 90;
}

struct Badge {
    int red = 0;      // badge-coloured pixels
    int white = 0;    // white pixels inside the badge's rows and columns (its text)
    int leftmost = 0; // first column with a badge pixel
    int top = 0;      // first row with a badge pixel
    int rightmost = 0;
};

// Reads the badge off the icon as a tray of that size would draw it.
Badge badgeOf(const QIcon& icon, int size)
{
    const QImage img = icon.pixmap(QSize(size, size)).toImage().convertToFormat(QImage::Format_ARGB32);
    Badge b;
    b.leftmost = size;
    b.top = size;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (isBadgeRed(img.pixel(x, y))) {
                ++b.red;
                b.leftmost = qMin(b.leftmost, x);
                b.rightmost = qMax(b.rightmost, x);
                b.top = qMin(b.top, y);
            }
    for (int y = b.top; y < img.height(); ++y)
        for (int x = b.leftmost + 2; x < img.width() - 2; ++x) {
            const QRgb c = img.pixel(x, y);
            b.white += qAlpha(c) > 200 && qRed(c) > 220 && qGreen(c) > 220 && qBlue(c) > 220;
        }
    return b;
}

} // namespace

class TrayStatusTest : public ListFixture {
protected:
    // The feed's entries came at 10:00 UTC.
    zclock::ManualClock clock{QDateTime(QDate(2024, 3, 1), QTime(10, 14, 30), Qt::UTC)};
};

TEST_F(TrayStatusTest, TheBadgeAndTooltipFollowThePendingRowsOfEachRefresh)
{
    QSystemTrayIcon* tray = mainWindow().TrayIcon();
    const struct {
        int pending;
        int others;
        const char* filter;
        const char* toolTip;
        const char* text;
    } cases[] = {
        {3, 4, "Pendentes", "Velcarion Zoru - 3 pedido(s) aguardando - o mais antigo há 14 min", "3"},
        // The count is of the pending rows whatever the list shows now.
        {12, 2, "Todos", "Velcarion Zoru - 12 pedido(s) aguardando - o mais antigo há 14 min", "9+"},
        {0, 5, "Pendentes", "Velcarion Zoru - Nenhum pedido aguardando", ""},
        {9, 0, "Entregue", "Velcarion Zoru - 9 pedido(s) aguardando - o mais antigo há 14 min", "9"},
    };
    Badge three;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.toolTip);
        mainWindow().cb_Filtro()->setCurrentText(QString::fromUtf8(c.filter));
        serveFeed(feedOf(c.pending, c.others));
        mainWindow().ContadorSegundos() = 0;
        frmPRINCIPAL->TimerTimer();
        EXPECT_EQ(tray->toolTip(), QString::fromUtf8(c.toolTip));
        EXPECT_EQ(trayBadgeText(c.pending), QString::fromUtf8(c.text));
        if (QLatin1String(c.filter) == QLatin1String("Pendentes")) {
            EXPECT_EQ(mainWindow().lb_Pendentes()->text(),
                      QStringLiteral("Quantidade na Lista: %1").arg(c.pending));
        }

        for (const int size : {16, 32, 64}) {
            SCOPED_TRACE(size);
            const Badge b = badgeOf(tray->icon(), size);
            if (c.pending == 0) {
                EXPECT_EQ(b.red, 0);
                continue;
            }
            // A solid badge in the lower right, with its text in white inside it.
            EXPECT_GE(b.red, size * size / 12);
            EXPECT_GE(b.white, size * size / 64);
            EXPECT_GE(b.top, size / 4);
            EXPECT_GE(b.rightmost, size * 7 / 8);
            if (c.pending == 3 && size == 16)
                three = b;
        }
    }
    // "9+" takes a wider badge than one digit.
    const Badge many = badgeOf(trayIconWithBadge(12), 16);
    EXPECT_LT(many.leftmost, three.leftmost);
    EXPECT_GT(many.red, three.red);
}

TEST_F(TrayStatusTest, AFailedRefreshKeepsTheBadgeAndSaysWhatFailedSinceWhen)
{
    QSystemTrayIcon* tray = mainWindow().TrayIcon();
    serveFeed(feedOf(3, 0));
    frmPRINCIPAL->TimerTimer();
    ASSERT_EQ(tray->toolTip(),
              QStringLiteral("Velcarion Zoru - 3 pedido(s) aguardando - o mais antigo há 14 min"));
    const QImage before = tray->icon().pixmap(QSize(16, 16)).toImage();

    const QString liveUrl = UrlHomologacao;
    const QRegularExpression downSince(
        QStringLiteral("^Velcarion Zoru - Servidor Zoru offline desde (\\d\\d:\\d\\d)$"));
    QString firstSince;
    for (const QString& url : {deadHubUrl(), deadHubUrl()}) {
        UrlHomologacao = url;
        mainWindow().ContadorSegundos() = 0;
        frmPRINCIPAL->TimerTimer();
        const auto m = downSince.match(tray->toolTip());
        ASSERT_TRUE(m.hasMatch()) << tray->toolTip().toStdString();
        // The time of the first failure stays while the failures go on.
        if (firstSince.isEmpty())
            firstSince = m.captured(1);
        EXPECT_EQ(m.captured(1), firstSince);
        EXPECT_EQ(tray->icon().pixmap(QSize(16, 16)).toImage(), before);
    }

    // A feed that cannot be read is no list either: the hub answered, the time stays that of the
    // first failure.
    UrlHomologacao = liveUrl;
    serveFeed(QStringLiteral("{\"erro\":1}"));
    mainWindow().ContadorSegundos() = 0;
    frmPRINCIPAL->TimerTimer();
    EXPECT_EQ(tray->toolTip(),
              QStringLiteral("Velcarion Zoru - Lista da Zoru com erro desde %1").arg(firstSince));
    EXPECT_EQ(tray->icon().pixmap(QSize(16, 16)).toImage(), before);

    serveFeed(feedOf(1, 1));
    mainWindow().ContadorSegundos() = 0;
    frmPRINCIPAL->TimerTimer();
    EXPECT_EQ(tray->toolTip(),
              QStringLiteral("Velcarion Zoru - 1 pedido(s) aguardando - o mais antigo há 14 min"));
    EXPECT_NE(tray->icon().pixmap(QSize(16, 16)).toImage(), before);
}

// A hub whose certificate is refused is offline like one that does not answer (the light, the
// label), and the status line and the tooltip say what failed.
TEST_F(TrayStatusTest, ARefusedCertificateIsOfflineAndSaysWhatFailed)
{
    QSystemTrayIcon* tray = mainWindow().TrayIcon();
    const QString liveUrl = UrlHomologacao;
    const struct {
        const char* certFile;
        const char* cause;
    } cases[] = {
        {"/expired.pem", hubhttp::kCauseClock},
        {"/other-host.pem", hubhttp::kCauseUntrusted},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.certFile);
        zorusim::Options options;
        options.certFile = (simCertDir() + QLatin1String(c.certFile)).toStdString();
        options.keyFile = (simCertDir() + QStringLiteral("/server-key.pem")).toStdString();
        TestHub refused(true, options);
        CertificadoExtra = simCertDir() + QStringLiteral("/ca.pem");
        mainWindow().ContadorSegundos() = 0;
        frmPRINCIPAL->TimerTimer();
        EXPECT_EQ(mainWindow().lb_PedidoRealizadoEM()->text(),
                  QStringLiteral("Servidor Zoru Offline no momento."));
        EXPECT_EQ(mainWindow().circle_StatusApi()->brushColor(), QColor(255, 0, 0));
        EXPECT_EQ(mainWindow().lb_Pendentes()->text(), QString::fromUtf8(c.cause));
        EXPECT_TRUE(
            tray->toolTip().startsWith(QStringLiteral("Velcarion Zoru - Servidor Zoru offline desde ")));
        EXPECT_TRUE(tray->toolTip().endsWith(QStringLiteral(" - ") + QString::fromUtf8(c.cause)))
            << tray->toolTip().toStdString();
        CertificadoExtra.clear();
    }

    // A hub that does not answer at all: offline, and nothing said about certificates.
    UrlHomologacao = deadHubUrl();
    mainWindow().ContadorSegundos() = 0;
    frmPRINCIPAL->TimerTimer();
    EXPECT_FALSE(tray->toolTip().contains(QStringLiteral("CERTIFICADO"))) << tray->toolTip().toStdString();
    EXPECT_FALSE(mainWindow().lb_Pendentes()->text().contains(QStringLiteral("CERTIFICADO")));

    UrlHomologacao = UrlProducao = liveUrl;
    serveFeed(feedOf(1, 0));
    mainWindow().ContadorSegundos() = 0;
    frmPRINCIPAL->TimerTimer();
    EXPECT_EQ(mainWindow().lb_Pendentes()->text(), QStringLiteral("Quantidade na Lista: 1"));
}
