#include "support/firebird_env.h"

#include "common/net.h"
#include "data/fb_connection.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QRandomGenerator>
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

QString uniqueMarker(int length)
{
    static const char digits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    QString s;
    for (int i = 0; i < length; ++i)
        s += QLatin1Char(digits[QRandomGenerator::global()->bounded(36)]);
    return s;
}

} // namespace fbtest
