/*
 * Sets up a hub and a database for a hand-off, presses the button and then tells where the order
 * ended: in the database, on the hub's feed or in the recovery file. pointAt tells the program
 * which database to use through its ini file, select and handOff act as the operator, and the
 * other helpers only look, apart from insertEarlier, which plants a row. Database checks go
 * through a separate connection, opened at first use and dropped by pointAt.
 */
#include "handoff_fixture.h"
#include "window_selection.h"

#include "app/unt_PRINCIPAL.h"
#include "common/errors.h"
#include "data/fb_connection.h"
#include "data/fb_statement.h"
#include "data/fb_status.h"
#include "data/unt_DM.h"
#include "hub/ZoruUNT.h"
#include "hub/hub_http.h"
#include "pos/handoff.h"
#include "pos/journal.h"
#include "support/firebird_env.h"
#include "support/main_window.h"
#include "widgets/controls.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPushButton>

void HandoffFixture::SetUp()
{
    AppFixture::SetUp();
    ZORU_REQUIRE_FIREBIRD();
    create();
    hub = std::make_unique<TestHub>();
    database = fbtest::database();
    pointAt(database);
}

// These settings are global to the process, so they are reset here even if a test stopped before
// its own restore.
void HandoffFixture::TearDown()
{
    // Seams a test may have set.
    pos::stepForTests = nullptr;
    pos::unreadableForTests = nullptr;
    setFbCallBoundMs(10000);
    hubhttp::setTimeoutMs(30000);
    reader.reset();
    hub.reset();
    AppFixture::TearDown();
}

// An empty server means the test host. A server given here reaches only the program: the reader is
// configured from the database path alone, so it does not go through a test's proxy.
void HandoffFixture::pointAt(const QString& db, const QString& server)
{
    database = db;
    exe->write(QStringLiteral("quentar.ini"), QStringLiteral("[Quentar]\r\nServidor=%1\r\nCaminho=%2\r\n")
                                                  .arg(server.isEmpty() ? fbtest::host() : server, db)
                                                  .toUtf8());
    reader.reset();
}

void HandoffFixture::select(const postest::Order& o)
{
    selectInWindow(o);
}

// Returns the text of the ZoruError thrown, or an empty string. Empty does not mean sent: a
// refusal by the hub also returns normally and shows only in the attention messages.
QString HandoffFixture::handOff()
{
    QString error;
    try {
        frmPRINCIPAL->SpBTN_FaturarClick();
    } catch (const ZoruError& e) {
        error = e.text();
    }
    // Its message comes once it has ended.
    settleAfterOperations();
    return error;
}

namespace {

QList<QVariantMap> rows(FbStatement& s)
{
    QList<QVariantMap> out;
    for (s.first(); !s.eof(); s.next()) {
        QVariantMap m;
        for (const QString& f : s.fieldNames())
            m.insert(f, s.value(f));
        out << m;
    }
    return out;
}

} // namespace

// Also called by the other database helpers just to make sure the reader is open before they
// dereference it.
QList<QVariantMap> HandoffFixture::orderRows(const QString& orderId)
{
    if (!reader) {
        reader = std::make_unique<FbConnection>();
        fbtest::configure(*reader, database);
        reader->open();
    }
    FbStatement s(*reader);
    s.prepare(QStringLiteral("SELECT * FROM PEDIDOSWEB WHERE ORDER_ID = :O ORDER BY CODIGO"));
    s.setText(QStringLiteral("O"), orderId);
    s.execute();
    return rows(s);
}

QList<QVariantMap> HandoffFixture::itemRows(qint64 pedidoWeb)
{
    orderRows(QString()); // opens the reader
    FbStatement s(*reader);
    s.prepare(QStringLiteral("SELECT * FROM PEDIDOSWEBITENS WHERE PEDIDOWEB = :P ORDER BY CODIGO"));
    s.setInt(QStringLiteral("P"), pedidoWeb);
    s.execute();
    return rows(s);
}

// The cast to OCTETS gives the bytes as stored, with no character set conversion. The column name
// is pasted into the SQL because a parameter cannot stand for an identifier; no matching row gives
// an empty array.
QByteArray HandoffFixture::storedBytes(const QString& orderId, const QString& column)
{
    orderRows(QString());
    FbStatement s(*reader);
    s.prepare(QStringLiteral("SELECT CAST(%1 AS VARCHAR(100) CHARACTER SET OCTETS) AS B FROM PEDIDOSWEB "
                             "WHERE ORDER_ID = :O")
                  .arg(column));
    s.setText(QStringLiteral("O"), orderId);
    s.execute();
    return s.eof() ? QByteArray() : s.value(QStringLiteral("B")).toByteArray();
}

// Takes CODIGO from the generator, so later rows numbered by it do not collide. An invalid variant
// stores NULL in CANCELADO.
void HandoffFixture::insertEarlier(const QString& orderId, const QVariant& cancelado)
{
    orderRows(QString());
    FbStatement s(*reader);
    s.prepare(QStringLiteral("INSERT INTO PEDIDOSWEB (CODIGO, ORDER_ID, CLIENTE, CANCELADO) "
                             "VALUES (GEN_ID(GEN_PEDIDOSWEB_ID, 1), :O, 'anterior', :C)"));
    s.setText(QStringLiteral("O"), orderId);
    if (cancelado.isValid())
        s.setText(QStringLiteral("C"), cancelado.toString());
    else
        s.setNull(QStringLiteral("C"));
    s.execute();
}

// Finds item rows by COD_API rather than through their order, so it also counts items left without
// an order row.
int HandoffFixture::itemsStartingWith(const QString& prefix)
{
    orderRows(QString());
    FbStatement s(*reader);
    s.prepare(QStringLiteral("SELECT COUNT(*) AS N FROM PEDIDOSWEBITENS WHERE COD_API STARTING WITH :P"));
    s.setText(QStringLiteral("P"), prefix);
    s.execute();
    return int(s.asInt(QStringLiteral("N")));
}

bool HandoffFixture::onFeed(qint64 zoruId)
{
    // The feed as the hub lists it now.
    TRetornos ret;
    const QString limite = LimiteFeed;
    // Raised for this one call so that the limit does not hide the entry, then restored. The
    // request goes to the program's current hub URL, so a test that redirected it must point it
    // back first.
    LimiteFeed = QStringLiteral("1000");
    HubClient->getFeedPedidos(true, ret);
    LimiteFeed = limite;
    const QJsonArray feed = QJsonDocument::fromJson(JsonRetorno.toUtf8()).array();
    for (const QJsonValue& v : feed)
        if (v.toObject().value(QLatin1String("id")).toInteger() == zoruId)
            return true;
    return false;
}

int HandoffFixture::puts()
{
    int n = 0;
    for (const auto& r : hub->sim().requests())
        n += r.method == "PUT";
    return n;
}

// Reads the journal afresh on each call and keeps duplicates, so an order kept twice shows up
// twice.
QStringList HandoffFixture::kept()
{
    QStringList ids;
    pos::Journal journal;
    for (const pos::JournalEntry& e : journal.load().entries)
        ids << e.orderId();
    return ids;
}

bool HandoffFixture::buttonEnabled()
{
    return mainWindow().SpBTN_Faturar()->isEnabled();
}
