// An order cancelled on the hub after it went to the point of sale or was printed in the pharmacy:
// told once with its own sound, whichever refresh, restart or counter sees it again; the history
// marks it; a database that does not answer only delays the message.
#include "pos/handoff_fixture.h"

#include "app/application.h"
#include "app/unt_PRINCIPAL.h"
#include "common/busy.h"
#include "common/diag_log.h"
#include "data/db_health.h"
#include "data/fb_connection.h"
#include "data/fb_statement.h"
#include "data/own_schema.h"
#include "data/unt_DM.h"
#include "history/history.h"
#include "history/history_window.h"
#include "hub/ZoruUNT.h"
#include "orders/feed.h"
#include "pharmacy/late_cancel.h"
#include "pharmacy/pharmacy_counter.h"
#include "pharmacy/pharmacy_ledger.h"
#include "settings/settings.h"
#include "support/condition_wait.h"
#include "support/firebird_env.h"
#include "support/tcp_tools.h"
#include "widgets/dialog_wait.h"
#include "widgets/unt_ATENCAO.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QColor>
#include <QFile>
#include <QPointer>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <atomic>

namespace {

QString entry(int id, const QString& order, const char* status)
{
    return QStringLiteral(R"({"id":%1,"order_id":"%2","date":"2024-03-05T14:30:00.000Z","status":"%3"})")
        .arg(id)
        .arg(order, QLatin1String(status));
}

QString sentText(const QString& orderId, const QDateTime& at)
{
    return QStringLiteral("O PEDIDO Nº %1 FOI CANCELADO NA ZORU,\rMAS JÁ FOI ENVIADO PARA O PDV ÀS %2.\r"
                          "CANCELE-O NO DIZIVEZO E NÃO ENTREGUE!!!")
        .arg(orderId, at.toString(QStringLiteral("HH:mm")));
}

QString printedText(const QString& orderId, const QDateTime& at)
{
    return QStringLiteral("O PEDIDO Nº %1 FOI CANCELADO NA ZORU,\rMAS JÁ FOI IMPRESSO ÀS %2.\r"
                          "CANCELE-O NO DIZIVEZO E NÃO ENTREGUE!!!")
        .arg(orderId, at.toString(QStringLiteral("HH:mm")));
}

} // namespace

class LateCancelWindow : public HandoffFixture {
protected:
    // The feed from now on: these entries and nothing else.
    void setFeed(const QStringList& entries)
    {
        hub->sim().setFeedBody(('[' + entries.join(',') + ']').toStdString());
    }

    // One refresh of the list, and whatever it left to run once it has ended.
    void refreshAndSettle()
    {
        {
            BusyGuard outer;
            frmPRINCIPAL->ListaPedidos();
        }
        settleAfterOperations();
        // The alerts in windows of their own are answered through the event loop, and their
        // acknowledgements written after that.
        waitUntil([] { return false; }, 300);
        settleAfterOperations();
    }

    // Hands the order off through the window; its own message is left out of what follows.
    QDateTime handOffNow(const postest::Order& o)
    {
        select(o);
        closer->attentionMessages.clear();
        EXPECT_EQ(handOff(), QString());
        closer->attentionMessages.clear();
        rec.sounds.clear();
        const auto rows = orderRows(o.orderId);
        EXPECT_EQ(rows.size(), 1);
        return rows.value(0).value(QStringLiteral("CIRADO_EM")).toDateTime();
    }

    int lateSounds() const { return int(rec.sounds.count(QStringLiteral("cancelado.wav"))); }

    // A counter of its own on the same database, with its own file of printouts.
    std::unique_ptr<pos::PharmacyCounter> otherCounter()
    {
        pos::CounterPorts ports;
        ports.openDatabase = [](FbConnection& c) { return dm::openSuiteDatabase(c); };
        return std::make_unique<pos::PharmacyCounter>(std::move(ports), otherDir.filePath("impressos.txt"));
    }

    QTemporaryDir otherDir;
};

// Handed off, printed elsewhere in the pharmacy, neither: the first two are told at the refresh
// that lists their cancellation, each once with its sound, and never again, not after a restart,
// not by another counter; the history shows the handed-off one as cancelled on the hub, in red.
TEST_F(LateCancelWindow, ToldOnceForSentAndPrintedOrdersNeverForTheOthers)
{
    const postest::Order sent = postest::pedidoPadrao(postest::uniqueOrderId());
    const QDateTime sentAt = handOffNow(sent);
    const QString printed = postest::uniqueOrderId();
    const QString neither = postest::uniqueOrderId();
    // Printed by another counter of the pharmacy.
    const QDateTime printedAt = QDateTime(QDate::currentDate(), QTime(15, 2));
    {
        FbConnection c;
        ASSERT_TRUE(dm::openSuiteDatabase(c));
        pos::PharmacyLedger ledger(c);
        ASSERT_TRUE(ledger.prepareTables());
        ledger.round(
            {QStringLiteral("BALCAO-2"), 35, {}, {{printed, printedAt}}, QStringLiteral("id-2"), {}});
    }

    // Nothing cancelled yet: no word.
    setFeed({entry(9101, sent.orderId, "CREATED"), entry(9103, neither, "CREATED")});
    refreshAndSettle();
    EXPECT_TRUE(closer->attentionMessages.isEmpty());

    const QStringList cancelled{
        entry(9102, sent.orderId, "CANCELED"), entry(9104, printed, "CANCELLATION_REQUEST"),
        entry(9105, neither, "CANCELED"), entry(9106, postest::uniqueOrderId(), "CREATED")};
    setFeed(cancelled);
    refreshAndSettle();
    EXPECT_EQ(closer->attentionMessages,
              (QStringList{sentText(sent.orderId, sentAt), printedText(printed, printedAt)}));
    EXPECT_EQ(lateSounds(), 2);
    // The list is as the feed makes it, the cancelled entries kept apart.
    EXPECT_EQ(dm_Velcarion_Zoru->FDMemTable_ItensCancelados.recordCount(), 2);

    closer->attentionMessages.clear();
    refreshAndSettle();
    destroyWindows();
    create();
    refreshAndSettle();
    EXPECT_TRUE(closer->attentionMessages.isEmpty()) << closer->attentionMessages.join('|').toStdString();
    EXPECT_EQ(lateSounds(), 2);

    // Another counter that reads the same page: settled, nothing to tell.
    std::vector<FeedEntry> page;
    for (int i = 0; i < 3; ++i)
        page.push_back({QString::number(9102 + 2 * i),
                        i == 0   ? sent.orderId
                        : i == 1 ? printed
                                 : neither,
                        "", i == 1 ? "CANCELLATION_REQUEST" : "CANCELED"});
    auto other = otherCounter();
    const auto d = other->lateCancellations(pos::feedCancellations(page), QStringLiteral("BALCAO-3"));
    ASSERT_TRUE(d.has_value());
    EXPECT_TRUE(d->tell.empty());
    EXPECT_EQ(d->settled, (QSet<QString>{sent.orderId + "|9102", printed + "|9104"}));

    frmPRINCIPAL->showHistory();
    HistoryWindow* h = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        h = frmPRINCIPAL->findChild<HistoryWindow*>();
        return h && h->isVisible() && !h->rows().empty();
    }));
    int row = -1;
    for (size_t i = 0; i < h->rows().size(); ++i)
        if (h->rows()[i].orderId == sent.orderId)
            row = int(i);
    ASSERT_GE(row, 0);
    QAbstractItemModel* m = h->table()->model();
    const QModelIndex state = m->index(row, HistoryWindow::StateColumn);
    EXPECT_EQ(m->data(state).toString(), QStringLiteral("Cancelado na Zoru depois do envio"));
    EXPECT_EQ(m->data(state, Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
}

// Two counters that looked at the same moment: one note, the first's; writing it again is harmless.
TEST_F(LateCancelWindow, OfTwoCountersThatLookedAtOnceOneNoteStands)
{
    const postest::Order o = postest::pedidoPadrao(postest::uniqueOrderId());
    handOffNow(o);
    const std::vector<pos::FeedCancellation> candidates{{o.orderId, QStringLiteral("9201"), "CANCELED"}};
    FbConnection a, b;
    ASSERT_TRUE(dm::openSuiteDatabase(a));
    ASSERT_TRUE(dm::openSuiteDatabase(b));
    const pos::LateDecision da =
        pos::decideLateCancellations(candidates, pos::lookUpLateCancellations(a, candidates), {});
    const pos::LateDecision db =
        pos::decideLateCancellations(candidates, pos::lookUpLateCancellations(b, candidates), {});
    ASSERT_EQ(da.tell.size(), 1u);
    ASSERT_EQ(db.tell.size(), 1u);
    EXPECT_TRUE(pos::noteLateCancellation(a, da.tell[0], QStringLiteral("BALCAO-1"), QStringLiteral("id-1")));
    EXPECT_FALSE(
        pos::noteLateCancellation(b, db.tell[0], QStringLiteral("BALCAO-2"), QStringLiteral("id-2")));
    EXPECT_FALSE(
        pos::noteLateCancellation(a, da.tell[0], QStringLiteral("BALCAO-1"), QStringLiteral("id-1")));
    const pos::OpenCancellations open = pos::readOpenCancellations(
        b, {candidates[0].key()}, QStringLiteral("BALCAO-2"), QStringLiteral("id-2"), 60);
    EXPECT_TRUE(open.open.contains(candidates[0].key()));
    EXPECT_TRUE(open.due.empty()) << "the first counter's, not a minute old";
    // An order cancelled at the point of sale is no longer sent there: nothing to tell.
    FbConnection c;
    ASSERT_TRUE(dm::openSuiteDatabase(c));
    c.startTransaction();
    {
        FbStatement s(c);
        s.prepare(QStringLiteral("UPDATE PEDIDOSWEB SET CANCELADO = 'Y' WHERE ORDER_ID = :O"));
        s.setText(QStringLiteral("O"), o.orderId);
        s.execute();
    }
    c.commit();
    const std::vector<pos::FeedCancellation> again{{o.orderId, QStringLiteral("9202"), "CANCELED"}};
    EXPECT_TRUE(pos::decideLateCancellations(again, pos::lookUpLateCancellations(c, again), {}).tell.empty());
}

// The database gone at the check: no message, the list as always; told at the first refresh that
// reaches the database again.
TEST_F(LateCancelWindow, DatabaseDownDelaysTheMessageNeverLosesIt)
{
    TcpProxy proxy(3050);
    pointAt(fbtest::database(), QStringLiteral("127.0.0.1/%1").arg(proxy.port()));
    const postest::Order o = postest::pedidoPadrao(postest::uniqueOrderId());
    const QDateTime sentAt = handOffNow(o);
    setFeed({entry(9301, o.orderId, "CANCELED"), entry(9302, postest::uniqueOrderId(), "CREATED")});
    proxy.cut();
    refreshAndSettle();
    EXPECT_TRUE(closer->attentionMessages.isEmpty()) << closer->attentionMessages.join('|').toStdString();
    EXPECT_EQ(orders::pendingRows(dm_Velcarion_Zoru->FDMemTableJson_Lista_Pedidos).size(), 1u);

    pointAt(fbtest::database());
    // The program probes a database that did not answer again after a backoff: 5 s on, it is due.
    std::atomic<qint64> later{1'000'000'000'000};
    DbHealth::setClockForTests([&later] { return later.load(); });
    refreshAndSettle();
    DbHealth::setClockForTests({});
    EXPECT_EQ(closer->attentionMessages, QStringList{sentText(o.orderId, sentAt)});
    EXPECT_EQ(lateSounds(), 1);
}

// The operator is away from a message left open: the cancellation comes in front of it at once,
// in a window of its own, is repeated with its sound at each refresh in that one window, and ends
// only when a person presses Ok, which closes it for every counter.
TEST_F(LateCancelWindow, TheAlertComesInFrontOfAMessageLeftOpenUntilAPersonPressesOk)
{
    const postest::Order o = postest::pedidoPadrao(postest::uniqueOrderId());
    const QDateTime sentAt = handOffNow(o);
    QStringList alerts;
    bool inFront = false;
    dialogwait::setAnswerer([&](QDialog& d) {
        if (&d == frmATENCAO)
            return; // nobody at the counter: the message stays open
        alerts << static_cast<TfrmATENCAO&>(d).message();
        inFront = inFront || (frmATENCAO && frmATENCAO->isVisible());
    });
    auto openAlerts = [] {
        QList<TfrmATENCAO*> open;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* a = qobject_cast<TfrmATENCAO*>(w); a && a != frmATENCAO && a->isVisible())
                open << a;
        return open;
    };
    bool done = false;
    QTimer::singleShot(0, [] { showAttention(QStringLiteral("UMA MENSAGEM DEIXADA ABERTA")); });
    QTimer::singleShot(200, [&] {
        setFeed({entry(9401, o.orderId, "CANCELED")});
        refreshAndSettle();
        refreshAndSettle();
        const QList<TfrmATENCAO*> open = openAlerts();
        EXPECT_EQ(open.size(), 1);
        EXPECT_EQ(lateSounds(), 2) << "shown, and again at the next refresh";
        if (!open.isEmpty())
            open[0]->close(); // Ok
        refreshAndSettle();
        refreshAndSettle();
        EXPECT_TRUE(openAlerts().isEmpty());
        EXPECT_EQ(lateSounds(), 2);
        frmATENCAO->close();
        done = true;
    });
    ASSERT_TRUE(waitUntil([&] { return done; }, 120000));
    closer.reset();
    closer = std::make_unique<ModalCloser>();
    EXPECT_TRUE(inFront);
    EXPECT_EQ(alerts, QStringList{sentText(o.orderId, sentAt)});
    FbConnection c;
    ASSERT_TRUE(dm::openSuiteDatabase(c));
    FbStatement s(c);
    s.prepare(QStringLiteral("SELECT CIENTE_POR FROM ZORU_CANCELAMENTOS WHERE ORDER_ID = :O"));
    s.setText(QStringLiteral("O"), o.orderId);
    s.execute();
    ASSERT_FALSE(s.eof());
    EXPECT_EQ(s.asString(QStringLiteral("CIENTE_POR")).trimmed(), ConfigEstacao);
}

// The diagnostic log follows each cancellation at this counter: shown here (once, not at each
// refresh that repeats it), escalated from another counter's note that nobody acknowledged in
// time, each person's acknowledgement with the station written as CIENTE_POR, and an
// acknowledgement the database could not take (once, while it stays due, until it is written).
TEST_F(LateCancelWindow, TheLogSaysWhereEachCancellationWasShownAndWhoAcknowledgedIt)
{
    std::atomic<qint64> now{1'000'000'000'000};
    DbHealth::setClockForTests([&now] { return now.load(); });
    TcpProxy proxy(3050);
    pointAt(fbtest::database(), QStringLiteral("127.0.0.1/%1").arg(proxy.port()));
    const postest::Order sent = postest::pedidoPadrao(postest::uniqueOrderId());
    handOffNow(sent);
    // Printed at BALCAO-2, which noted its cancellation two minutes ago; nobody acknowledged it.
    const QString elsewhere = postest::uniqueOrderId();
    {
        FbConnection c;
        ASSERT_TRUE(dm::openSuiteDatabase(c));
        ownschema::ensure(c);
        c.startTransaction();
        FbStatement s(c);
        s.prepare(QStringLiteral(
            "INSERT INTO ZORU_CANCELAMENTOS (ORDER_ID, ZORU_ID, STATUS, ENVIADO, FEITO_EM, MOMENTO, ESTACAO, "
            "BALCAO) VALUES (:O, '9602', 'CANCELED', 'N', CURRENT_TIMESTAMP, DATEADD(SECOND, -120, "
            "CURRENT_TIMESTAMP), 'BALCAO-2', 'id-2')"));
        s.setText(QStringLiteral("O"), elsewhere);
        s.execute();
        c.commit();
    }
    diaglog::open(exe->iniPath(), QStringLiteral("BALCAO 1"));
    // Nobody at the counter: the alerts stay open through two refreshes.
    QList<QPointer<TfrmATENCAO>> alerts;
    dialogwait::setAnswerer([&](QDialog& d) {
        if (d.objectName() == QLatin1String("frmCANCELADO"))
            alerts << qobject_cast<TfrmATENCAO*>(&d);
        else
            d.close();
    });
    setFeed({entry(9601, sent.orderId, "CANCELED"), entry(9602, elsewhere, "CANCELED")});
    refreshAndSettle();
    refreshAndSettle();
    ASSERT_EQ(alerts.size(), 2);
    EXPECT_EQ(lateSounds(), 4);

    // Ok pressed on both with the database gone: kept, tried at each refresh, logged once.
    proxy.cut();
    for (const QPointer<TfrmATENCAO>& a : alerts)
        if (a)
            a->close();
    refreshAndSettle();
    refreshAndSettle();
    now += 60000;
    refreshAndSettle();
    // The database back: both written.
    pointAt(fbtest::database());
    now += 60000;
    refreshAndSettle();
    refreshAndSettle();
    DbHealth::setClockForTests({});
    closer.reset();
    closer = std::make_unique<ModalCloser>();
    ASSERT_TRUE(diaglog::flushForTests());
    diaglog::close();

    QFile f(diaglog::fileFor(exe->iniPath(), QDate::currentDate()));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString log = QString::fromUtf8(f.readAll());
    const QStringList lines = log.split(QStringLiteral("\r\n")).filter(QStringLiteral(" cancelamento: "));
    auto count = [&](const QString& text) { return lines.filter(text).size(); };
    const QString ours = QStringLiteral("BALCAO 1 cancelamento: pedido %1 (entrada 9601").arg(sent.orderId);
    const QString theirs = QStringLiteral("BALCAO 1 cancelamento: pedido %1 (entrada 9602").arg(elsewhere);
    EXPECT_EQ(count(ours + QStringLiteral(", enviado ao PDV): mostrado ao operador deste balcão")), 1)
        << log.toStdString();
    EXPECT_EQ(
        count(theirs + QStringLiteral(", impresso): notado no balcão BALCAO-2 e sem ciente no prazo, "
                                      "escalado a todos os balcões; mostrado ao operador deste balcão")),
        1)
        << log.toStdString();
    const QString acknowledged = QStringLiteral("): ciente gravado, CIENTE_POR = ") + ConfigEstacao;
    EXPECT_EQ(count(ours + acknowledged), 1) << log.toStdString();
    EXPECT_EQ(count(theirs + acknowledged), 1) << log.toStdString();
    // The first write that failed stops the others until the next refresh: one line.
    EXPECT_EQ(count(QStringLiteral("): ciente de %1 não gravado (").arg(ConfigEstacao)), 1)
        << log.toStdString();
    EXPECT_EQ(lines.size(), 5) << log.toStdString();
    EXPECT_EQ(count(QStringLiteral("segue pendente")), 1);
}
