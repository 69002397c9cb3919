// "Histórico de envios" in the whole program: opened from the tray menu and with F2, against a
// database of its own on the test Firebird server (behind quentar.ini) and this workstation's
// journal; through the gate; with a database that cannot be reached or read.
#include "app/unt_PRINCIPAL.h"
#include "common/busy.h"
#include "data/fb_connection.h"
#include "data/fb_statement.h"
#include "data/unt_DM.h"
#include "history/history_window.h"
#include "history_rows.h"
#include "pos/journal.h"
#include "support/app_fixture.h"
#include "support/condition_wait.h"
#include "support/firebird_env.h"
#include "support/main_window.h"
#include "support/tcp_tools.h"

#include <QAction>
#include <QDateEdit>
#include <QHeaderView>
#include <QMenu>
#include <QScreen>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

using State = pos::HistoryRow::State;

} // namespace

class HistoryWindowTest : public AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        ZORU_REQUIRE_FIREBIRD();
        ASSERT_TRUE(dbDir.isValid() && fbtest::makeServerWritable(dbDir.path()));
        path = dbDir.filePath(QStringLiteral("HISTORICO.FDB"));
        fbtest::createFreshDatabase(path);
        pointAt(fbtest::host(), path);
    }

    void pointAt(const QString& server, const QString& database)
    {
        exe->write(
            QStringLiteral("quentar.ini"),
            QStringLiteral("[Quentar]\r\nServidor=%1\r\nCaminho=%2\r\n").arg(server, database).toUtf8());
    }

    // A hand-off's order row, as the hand-off writes it.
    void insert(const QDateTime& when, const QString& orderId, const QString& cliente, double total,
                const QString& cancelado)
    {
        FbConnection c;
        fbtest::configure(c, path);
        c.open();
        fbtest::insertHandOffs(c, {{when.toString(QStringLiteral("MM-dd-yyyy  HH:mm:ss")),
                                    orderId,
                                    cliente,
                                    {},
                                    total,
                                    cancelado == QLatin1String("Y") ? "Y" : "N",
                                    QStringLiteral("ZR-") + orderId}});
    }

    // An order waiting in this workstation's journal since a moment ago.
    void keep(const QString& orderId, const QString& lastError)
    {
        pos::PosOrder p;
        p.orderId = orderId;
        p.id = QStringLiteral("ZR-") + orderId;
        p.cliente = QStringLiteral("Guardado ") + orderId;
        p.valorTotal = 55.5;
        pos::JournalEntry e = pos::Journal::newEntry(QStringLiteral("8812"), p);
        e.lastError = lastError;
        pos::Journal().put(e);
    }

    // What the database holds, to see that the window changed nothing.
    QString databaseState()
    {
        FbConnection c;
        fbtest::configure(c, path);
        c.open();
        FbStatement s(c);
        s.execute(QStringLiteral("SELECT (SELECT COUNT(*) FROM PEDIDOSWEB) AS N, GEN_ID(GEN_PEDIDOSWEB_ID, "
                                 "0) AS G, (SELECT COUNT(*) "
                                 "FROM RDB$RELATIONS WHERE RDB$SYSTEM_FLAG = 0) AS T FROM RDB$DATABASE"));
        return QStringLiteral("%1 rows, generator %2, %3 tables")
            .arg(s.asInt(QStringLiteral("N")))
            .arg(s.asInt(QStringLiteral("G")))
            .arg(s.asInt(QStringLiteral("T")));
    }

    HistoryWindow* history() { return frmPRINCIPAL->findChild<HistoryWindow*>(); }

    bool shownWith(const QStringList& ids)
    {
        HistoryWindow* h = history();
        return h && h->isVisible() && orderIds(h->rows()) == ids;
    }

    QString cell(int row, int column)
    {
        QAbstractItemModel* m = history()->table()->model();
        return m->data(m->index(row, column)).toString();
    }

    QTemporaryDir dbDir;
    QString path;
};

// From the tray, with the main window hidden: the item sits between "Exibir" and "Sair" and opens
// today's hand-offs after the waiting orders, each with its columns; another day shows its own.
TEST_F(HistoryWindowTest, TrayMenuItemOpensTodayWithTheWaitingOrders)
{
    const QDate today = QDate::currentDate();
    insert(QDateTime(today, QTime(8, 30, 0)), QStringLiteral("7001"), QStringLiteral("Ana Souza"), 1234.5,
           QStringLiteral("N"));
    insert(QDateTime(today, QTime(9, 45, 10)), QStringLiteral("7002"), QStringLiteral("João Lima"), 89.9,
           QStringLiteral("Y"));
    insert(QDateTime(today.addDays(-1), QTime(23, 59, 59)), QStringLiteral("7000"), QStringLiteral("Ontem"),
           10, QStringLiteral("N"));
    keep(QStringLiteral("9001"), QStringLiteral("O BANCO DE DADOS NÃO RESPONDEU EM 10 SEGUNDOS."));
    const QString before = databaseState();
    create();

    QMenu* menu = mainWindow().PopupMenu();
    QStringList items;
    for (const QAction* a : menu->actions())
        items << a->text();
    EXPECT_EQ(items, (QStringList{"Exibir", QStringLiteral("Histórico de envios"), "Sair"}));
    menu->popup(QPoint(200, 200));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(mainWindow().historyAction()).center());
    ASSERT_TRUE(waitUntil([&] { return shownWith({"9001", "7002", "7001"}); }));

    HistoryWindow* h = history();
    EXPECT_EQ(h->windowTitle(), QStringLiteral("Histórico de envios"));
    EXPECT_EQ(h->dayEdit()->date(), today);
    EXPECT_FALSE(frmPRINCIPAL->isVisible());
    const QString expected[3][7] = {
        {"", "9001", "ZR-9001", "Guardado 9001", "R$ 55,50", "Aguardando gravação no PDV",
         "O BANCO DE DADOS NÃO RESPONDEU EM 10 SEGUNDOS."},
        {"09:45:10", "7002", "ZR-7002", "João Lima", "R$ 89,90", "Cancelado no PDV", ""},
        {"08:30:00", "7001", "ZR-7001", "Ana Souza", "R$ 1.234,50", "Enviado", ""},
    };
    for (int r = 0; r < 3; ++r)
        for (int c = HistoryWindow::OrderColumn; c <= HistoryWindow::ReasonColumn; ++c)
            EXPECT_EQ(cell(r, c), expected[r][c]) << "row " << r << " column " << c;
    EXPECT_EQ(cell(1, HistoryWindow::TimeColumn), "09:45:10");
    EXPECT_EQ(cell(2, HistoryWindow::TimeColumn), "08:30:00");
    EXPECT_EQ(h->rows()[0].state, State::Waiting);
    // The waiting order was kept a moment ago: its time of today, without a date.
    EXPECT_EQ(cell(0, HistoryWindow::TimeColumn).size(), 8);
    // An amount is never cut.
    QTableView* table = h->table();
    EXPECT_GE(table->columnWidth(HistoryWindow::TotalColumn),
              table->fontMetrics().horizontalAdvance(QStringLiteral("R$ 1.234,50")));
    // Wholly within what the screen leaves (the offscreen one is 800 x 600, smaller than a
    // counter's 1024 x 768), in the main window's typeface; each column as wide as its content,
    // none stretched over the rest of the table, a long text (the reason here) cut at 320 pixels.
    EXPECT_TRUE(h->screen()->availableGeometry().contains(h->frameGeometry()))
        << h->frameGeometry().width() << "x" << h->frameGeometry().height();
    EXPECT_EQ(h->font().family(), QStringLiteral("Arial"));
    for (int c = HistoryWindow::TimeColumn; c <= HistoryWindow::StationColumn; ++c)
        EXPECT_EQ(table->columnWidth(c),
                  std::min(std::max(static_cast<QAbstractItemView*>(table)->sizeHintForColumn(c),
                                    table->horizontalHeader()->sectionSizeHint(c)),
                           320))
            << "column " << c;
    EXPECT_EQ(h->message(), "");
    EXPECT_EQ(h->summary(), QStringLiteral("2 envio(s) em %1, 1 cancelado(s) no PDV. 1 pedido(s) aguardando "
                                           "gravação no PDV nesta estação.")
                                .arg(today.toString("dd/MM/yyyy")));

    h->dayEdit()->setDate(today.addDays(-1));
    ASSERT_TRUE(waitUntil([&] { return shownWith({"9001", "7000"}); }));
    EXPECT_EQ(cell(1, HistoryWindow::TimeColumn), "23:59:59");

    EXPECT_EQ(databaseState(), before);
    EXPECT_TRUE(rec.messageBoxes.isEmpty());
    EXPECT_TRUE(closer->attentionMessages.isEmpty());
}

// F2 on the main window opens it on today; a later opening shows today again, whatever day was
// chosen before it was closed.
TEST_F(HistoryWindowTest, F2OnTheMainWindowOpensItOnToday)
{
    const QDate today = QDate::currentDate();
    insert(QDateTime(today, QTime(11, 0, 0)), QStringLiteral("7101"), QStringLiteral("Hoje"), 20,
           QStringLiteral("N"));
    insert(QDateTime(today.addDays(-2), QTime(11, 0, 0)), QStringLiteral("7100"), QStringLiteral("Anteontem"),
           20, QStringLiteral("N"));
    showMainWindow();
    frmPRINCIPAL->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frmPRINCIPAL));

    QTest::keyClick(frmPRINCIPAL, Qt::Key_F2);
    ASSERT_TRUE(waitUntil([&] { return shownWith({"7101"}); }));
    history()->dayEdit()->setDate(today.addDays(-2));
    ASSERT_TRUE(waitUntil([&] { return shownWith({"7100"}); }));
    history()->close();

    frmPRINCIPAL->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frmPRINCIPAL));
    QTest::keyClick(frmPRINCIPAL, Qt::Key_F2);
    ASSERT_TRUE(waitUntil([&] { return shownWith({"7101"}); }));
    EXPECT_EQ(history()->dayEdit()->date(), today);
}

// Asked for while another operation waits, it opens only once that one has ended.
TEST_F(HistoryWindowTest, OpeningWaitsForTheOperationInCourse)
{
    insert(QDateTime::currentDateTime(), QStringLiteral("7201"), QStringLiteral("Agora"), 1,
           QStringLiteral("N"));
    create();
    {
        BusyGuard operation;
        mainWindow().historyAction()->trigger();
        QCoreApplication::processEvents();
        ASSERT_TRUE(history());
        EXPECT_FALSE(history()->isVisible());
    }
    ASSERT_TRUE(waitUntil([&] { return shownWith({"7201"}); }));
}

// A database that refuses, never answers, or lacks the suite's tables: the window says so in its
// own words (no dialog), still lists the orders waiting here, and holds the gate while it waits
// without freezing.
TEST_F(HistoryWindowTest, ADatabaseThatCannotBeReadIsSaidAndTheWaitingOrdersStayListed)
{
    keep(QStringLiteral("9301"), QString());
    create();
    SilentPort silent(SilentPort::Mode::AcceptsSilently);
    const QString bare = dbDir.filePath(QStringLiteral("SEM_TABELAS.FDB"));
    FbConnection::createDatabase(fbtest::host(), bare, QStringLiteral("SYSDBA"), fbtest::password());
    const struct {
        const char* name;
        QString server, database;
        QString startsWith;
    } cases[] = {
        {"refused", QStringLiteral("127.0.0.1/1"), path, QString::fromUtf8(dm::kMensagemFalhaConexao)},
        {"silent", QStringLiteral("127.0.0.1/%1").arg(silent.port()), path,
         QString::fromUtf8(dm::kMensagemFalhaConexao)},
        {"no tables", fbtest::host(), bare,
         QStringLiteral("NÃO FOI POSSÍVEL LER OS ENVIOS NO BANCO DE DADOS DO PDV:\n")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pointAt(c.server, c.database);
        int ticks = 0;
        bool gateHeld = false;
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, [&] {
            ++ticks;
            gateHeld = gateHeld || BusyGuard::active();
        });
        timer.start(50);
        frmPRINCIPAL->showHistory();
        timer.stop();
        ASSERT_TRUE(waitUntil([&] { return shownWith({"9301"}); }));
        const QString message = history()->message();
        EXPECT_TRUE(message.startsWith(c.startsWith)) << message.toStdString();
        EXPECT_TRUE(
            message.endsWith(QStringLiteral("ABAIXO, SÓ OS PEDIDOS AGUARDANDO GRAVAÇÃO NESTA ESTAÇÃO.")))
            << message.toStdString();
        EXPECT_EQ(history()->summary(),
                  QStringLiteral("1 pedido(s) aguardando gravação no PDV nesta estação."));
        if (std::string(c.name) == "silent") {
            EXPECT_GT(ticks, 10);
            EXPECT_TRUE(gateHeld);
        }
        EXPECT_TRUE(rec.messageBoxes.isEmpty());
        EXPECT_TRUE(closer->attentionMessages.isEmpty());
        history()->close();
    }
}
