// Grabs "Histórico de envios" with a morning of sample hand-offs (one cancelled by the point of
// sale) and an order waiting in the journal, into <build>/screens/history-window.png.
#include "app/unt_PRINCIPAL.h"
#include "data/fb_connection.h"
#include "data/fb_statement.h"
#include "history/history_window.h"
#include "pos/journal.h"
#include "support/app_fixture.h"
#include "support/condition_wait.h"
#include "support/firebird_env.h"
#include "support/main_window.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using HistoryScreen = AppFixture;

TEST_F(HistoryScreen, HistoryWindowWithAMorningOfHandOffs)
{
    // The order below matters: the database and quentar.ini, then the hand-offs and the journal
    // entry are all in place before create() starts the program that displays them.
    ZORU_REQUIRE_FIREBIRD();
    QTemporaryDir dbDir;
    ASSERT_TRUE(fbtest::makeServerWritable(dbDir.path()));
    const QString path = dbDir.filePath(QStringLiteral("DEMO.FDB"));
    fbtest::createFreshDatabase(path);
    exe->write(
        QStringLiteral("quentar.ini"),
        QStringLiteral("[Quentar]\r\nServidor=%1\r\nCaminho=%2\r\n").arg(fbtest::host(), path).toUtf8());

    // The day is read once and used for the seven database rows and for the journal entry, so that
    // they all fall on the day the window opens on.
    const QDate today = QDate::currentDate();
    const struct {
        const char* at;
        const char* orderId;
        const char* cliente;
        double total;
        const char* cancelado;
    } rows[] = {
        {"08:12:40", "5531", "Maria da Conceição", 1234.5, "N"},
        {"08:47:03", "5533", "José Ribeiro", 87.9, "N"},
        {"09:05:51", "5536", "Ana Paula Moreira", 45.0, "Y"},
        {"09:32:17", "5538", "Carlos Eduardo Lima", 312.4, "N"},
        {"10:14:09", "5541", "Francisca Alves", 19.99, "N"},
        {"10:58:44", "5544", "Luiz Fernando Souza", 156.75, "N"},
        {"11:21:30", "5547", "Juliana Castro", 2045.1, "N"},
    };
    {
        // The block ends this connection's life before the program is created, so the sample rows
        // are written through a connection of their own.
        FbConnection c;
        fbtest::configure(c, path);
        c.open();
        std::vector<fbtest::HandOffRow> handOffs;
        // The date format ends in two spaces, so joining it to "08:12:40" gives a text such as
        // "03-05-2024  08:12:40". The hub code is built the same way: "ZR-10" and "5531" make
        // "ZR-105531".
        for (const auto& r : rows)
            handOffs.push_back({today.toString(QStringLiteral("MM-dd-yyyy  ")) + QLatin1String(r.at),
                                QLatin1String(r.orderId),
                                QString::fromUtf8(r.cliente),
                                {},
                                r.total,
                                r.cancelado,
                                QStringLiteral("ZR-10") + QLatin1String(r.orderId)});
        fbtest::insertHandOffs(c, handOffs);
    }
    // Order 5549 has no row in the database. It exists only in the journal, which makes the window
    // list it as waiting.
    pos::PosOrder p;
    p.orderId = QStringLiteral("5549");
    p.id = QStringLiteral("ZR-105549");
    p.cliente = QStringLiteral("Roberto Nascimento");
    p.valorTotal = 98.3;
    pos::JournalEntry e = pos::Journal::newEntry(QStringLiteral("9120"), p);
    // This replaces the creation time of the new entry with a fixed 11:40:02, so the picture
    // doesn't vary with the hour of the run.
    e.createdAt = QDateTime(today, QTime(11, 40, 2)).toString(Qt::ISODate);
    e.lastError = QStringLiteral("O BANCO DE DADOS NÃO RESPONDEU EM 10 SEGUNDOS.");
    pos::Journal().put(e);

    create();
    // The waits below run the event loop, where this timer could otherwise fire and do its work
    // while the window is being prepared.
    mainWindow().Timer()->stop();
    frmPRINCIPAL->showHistory();
    HistoryWindow* h = frmPRINCIPAL->findChild<HistoryWindow*>();
    ASSERT_TRUE(h);
    // Eight is the seven hand-offs of today plus the one waiting order, so the grab can't happen
    // before both sources are listed.
    ASSERT_TRUE(waitUntil([&] { return h->isVisible() && h->rows().size() == 8; }));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(h));
    h->resize(1120, 400);
    // Gives the event loop time to lay out and paint the table at its new size before it is
    // grabbed.
    QTest::qWait(100);
    const QString dir = QStringLiteral(ZORU_BUILD_DIR "/screens");
    // QPixmap::save doesn't create folders, so the target folder has to exist first.
    QDir().mkpath(dir);
    EXPECT_TRUE(h->grab().save(dir + QStringLiteral("/history-window.png")));
}
