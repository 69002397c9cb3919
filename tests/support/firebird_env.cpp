/*
 * Sets up what the tests need on a Firebird server named by environment variables: connection
 * parameters, fresh databases, a restricted login and order rows. The free configure only fills a
 * connection's parameter list, so whoever calls it opens the connection afterwards.
 * createFreshDatabase and DmlOnlyUser both start from it, the latter then swapping in its own
 * login. insertHandOffs and countOrderRows run their SQL on the connection they are handed.
 */
#include "support/firebird_env.h"

#include "common/net.h"
#include "data/fb_connection.h"
#include "data/fb_statement.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fbtest {

bool configured()
{
    // A variable that is set but empty counts as not configured, the same as an unset one.
    return !qEnvironmentVariableIsEmpty("ZORU_TEST_FB_HOST");
}

bool reachable()
{
    return tcpReachable(host(), 3050, 3000);
}

QString host()
{
    return qEnvironmentVariable("ZORU_TEST_FB_HOST");
}

QString password()
{
    // The default applies only while the variable is unset; one set to an empty value gives an
    // empty password.
    return qEnvironmentVariable("ZORU_TEST_FB_PASSWORD", QStringLiteral("plovendri"));
}

QString database()
{
    return qEnvironmentVariable("ZORU_TEST_FB_DB");
}

QString databaseNone()
{
    return qEnvironmentVariable("ZORU_TEST_FB_DB_NONE");
}

void configure(FbConnection& c, const QString& db, const QString& server, const QString& pass)
{
    // Replaces the whole list, so parameters set earlier are lost. DmlOnlyUser::configure finds
    // its two entries by the "User_Name=" and "Password=" prefixes, which must stay as they are
    // here.
    c.params() = QStringList{QStringLiteral("DriverID=FB"),      QStringLiteral("Protocol=TCPIP"),
                             QStringLiteral("Server=") + server, QStringLiteral("DataBase=") + db,
                             QStringLiteral("User_Name=SYSDBA"), QStringLiteral("Password=") + pass,
                             QStringLiteral("CharSet=ISO8859_1")};
}

bool makeServerWritable(const QString& dir)
{
    const passwd* pw = getpwnam("firebird");
    // Without a local account of that name there is nobody to hand the folder to.
    if (!pw)
        return false;
    const QByteArray path = dir.toLocal8Bit();
    // Giving a folder to another user normally takes root rights; when chown fails, chmod is not
    // tried and the result is false.
    return chown(path.constData(), pw->pw_uid, pw->pw_gid) == 0 && chmod(path.constData(), 0777) == 0;
}

void createFreshDatabase(const QString& path, const QString& server, const QString& pass)
{
    FbConnection::createDatabase(server, path, QStringLiteral("SYSDBA"), pass);
    FbConnection c;
    configure(c, path, server, pass);
    c.open();
    // The schema file: comments, then statements ended by ";" (its COMMIT is implied here).
    QFile f(QStringLiteral(ZORU_SOURCE_DIR "/db/schema.sql"));
    f.open(QIODevice::ReadOnly);
    QString schema = QString::fromUtf8(f.readAll());
    schema.remove(
        QRegularExpression(QStringLiteral("/\\*.*?\\*/"), QRegularExpression::DotMatchesEverythingOption));
    // Every semicolon ends a statement here, so the schema cannot hold one inside a literal or a
    // procedure body.
    for (const QString& part : schema.split(QLatin1Char(';'))) {
        const QString sql = part.trimmed();
        // The text after the last semicolon is usually blank, and it is skipped like COMMIT.
        if (sql.isEmpty() || sql.compare(QLatin1String("COMMIT"), Qt::CaseInsensitive) == 0)
            continue;
        FbStatement st(c);
        st.execute(sql);
    }
    c.close();
}

// uniqueMarker yields only capitals and digits, so the name works as an unquoted identifier and
// the password needs no escaping between its quotes.
DmlOnlyUser::DmlOnlyUser(const QString& database)
    : m_database(database), m_name(QStringLiteral("ZDML_") + uniqueMarker(8)), m_password(uniqueMarker(8))
{
    FbConnection c;
    fbtest::configure(c, database);
    c.open();
    FbStatement s(c);
    s.execute(QStringLiteral("CREATE USER %1 PASSWORD '%2'").arg(m_name, m_password));
    s.execute(
        QStringLiteral("SELECT TRIM(RDB$RELATION_NAME) AS T FROM RDB$RELATIONS WHERE RDB$SYSTEM_FLAG = 0"));
    // The names are collected first because the GRANTs run on the same statement object that is
    // holding the query's rows.
    QStringList tables;
    for (s.first(); !s.eof(); s.next())
        tables << s.asString(QStringLiteral("T"));
    for (const QString& t : tables)
        s.execute(QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON %1 TO %2").arg(t, m_name));
    s.execute(
        QStringLiteral("SELECT TRIM(RDB$GENERATOR_NAME) AS G FROM RDB$GENERATORS WHERE RDB$SYSTEM_FLAG = 0"));
    QStringList generators;
    for (s.first(); !s.eof(); s.next())
        generators << s.asString(QStringLiteral("G"));
    // Inserting needs this too: insertHandOffs draws CODIGO from a generator with GEN_ID.
    for (const QString& g : generators)
        s.execute(QStringLiteral("GRANT USAGE ON SEQUENCE %1 TO %2").arg(g, m_name));
}

DmlOnlyUser::~DmlOnlyUser()
{
    // An exception leaving a destructor would end the test program, so a failed connection or DROP
    // is swallowed.
    try {
        FbConnection c;
        fbtest::configure(c, m_database);
        c.open();
        FbStatement s(c);
        s.execute(QStringLiteral("DROP USER %1").arg(m_name));
    } catch (...) {
        // A user left behind is harmless: its name is never used again.
    }
}

void DmlOnlyUser::configure(FbConnection& c) const
{
    // Starts from the administrator's parameters and rewrites two of the seven entries in place;
    // server, database and character set stay the same.
    fbtest::configure(c, m_database);
    for (QString& p : c.params()) {
        if (p.startsWith(QLatin1String("User_Name="), Qt::CaseInsensitive))
            p = QStringLiteral("User_Name=") + m_name;
        if (p.startsWith(QLatin1String("Password="), Qt::CaseInsensitive))
            p = QStringLiteral("Password=") + m_password;
    }
}

QString uniqueMarker(int length)
{
    static const char digits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    QString s;
    // bounded(36) gives 0 to 35, exactly the indexes of the 36 digits and letters. Eight
    // characters allow about 2.8 million million markers.
    for (int i = 0; i < length; ++i)
        s += QLatin1Char(digits[QRandomGenerator::global()->bounded(36)]);
    return s;
}

void insertHandOffs(FbConnection& c, const std::vector<HandOffRow>& rows)
{
    // One prepared statement serves all rows. Every parameter is set on each pass, in both
    // branches where NULL is possible, so no row depends on the values of the one before.
    FbStatement s(c);
    s.prepare(QStringLiteral("INSERT INTO PEDIDOSWEB (CODIGO, ID, ORDER_ID, CLIENTE, NOME, VALORTOTAL, "
                             "CIRADO_EM, CANCELADO, WEBAPP) VALUES (GEN_ID(GEN_PEDIDOSWEB_ID, 1), :ID, "
                             ":ORDERID, :CLIENTE, :NOME, :TOTAL, :CIRADO, :CANCELADO, 1)"));
    // In the order given, so CODIGO grows with it.
    for (const HandOffRow& r : rows) {
        s.setText(QStringLiteral("ID"), r.hubCode);
        s.setText(QStringLiteral("ORDERID"), r.orderId);
        if (r.cliente.isEmpty())
            s.setNull(QStringLiteral("CLIENTE"));
        else
            s.setText(QStringLiteral("CLIENTE"), r.cliente);
        // With both names empty this writes an empty string, while CLIENTE becomes NULL.
        s.setText(QStringLiteral("NOME"), r.nome.isEmpty() ? r.cliente : r.nome);
        s.setCurrency(QStringLiteral("TOTAL"), r.total);
        s.setText(QStringLiteral("CIRADO"), r.ciradoEm);
        if (r.cancelado)
            s.setText(QStringLiteral("CANCELADO"), QLatin1String(r.cancelado));
        else
            s.setNull(QStringLiteral("CANCELADO"));
        s.execute();
    }
}

int countOrderRows(FbConnection& c, const QString& orderId)
{
    FbStatement s(c);
    s.prepare(QStringLiteral("SELECT COUNT(*) AS N FROM PEDIDOSWEB WHERE ORDER_ID = :ID"));
    s.setText(QStringLiteral("ID"), orderId);
    s.execute();
    // COUNT(*) returns one row even when nothing matches, so an unknown order id gives 0.
    return int(s.asInt(QStringLiteral("N")));
}

} // namespace fbtest
