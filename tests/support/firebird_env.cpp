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
    c.params() = QStringList{QStringLiteral("DriverID=FB"),      QStringLiteral("Protocol=TCPIP"),
                             QStringLiteral("Server=") + server, QStringLiteral("DataBase=") + db,
                             QStringLiteral("User_Name=SYSDBA"), QStringLiteral("Password=") + pass,
                             QStringLiteral("CharSet=ISO8859_1")};
}

bool makeServerWritable(const QString& dir)
{
    const passwd* pw = getpwnam("firebird");
    if (!pw)
        return false;
    const QByteArray path = dir.toLocal8Bit();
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
    for (const QString& part : schema.split(QLatin1Char(';'))) {
        const QString sql = part.trimmed();
        if (sql.isEmpty() || sql.compare(QLatin1String("COMMIT"), Qt::CaseInsensitive) == 0)
            continue;
        FbStatement st(c);
        st.execute(sql);
    }
    c.close();
}

QString uniqueMarker(int length)
{
    static const char digits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    QString s;
    for (int i = 0; i < length; ++i)
        s += QLatin1Char(digits[QRandomGenerator::global()->bounded(36)]);
    return s;
}

void insertHandOffs(FbConnection& c, const std::vector<HandOffRow>& rows)
{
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
    return int(s.asInt(QStringLiteral("N")));
}

} // namespace fbtest
