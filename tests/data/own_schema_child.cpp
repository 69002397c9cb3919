// A workstation's program at its first use of a database, in a process of its own: waits until
// the start file appears (so several start their changes together), brings the program's tables
// up to date and prints what is still missing. Exit 0 when nothing is.
#include "common/errors.h"
#include "data/fb_connection.h"
#include "data/own_schema.h"
#include "support/firebird_env.h"

#include <QCoreApplication>
#include <QFile>
#include <QThread>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3)
        return 2;
    const QString database = QString::fromLocal8Bit(argv[1]);
    const QString start = QString::fromLocal8Bit(argv[2]);
    FbConnection c;
    fbtest::configure(c, database);
    try {
        c.open();
        std::printf("ready\n");
        std::fflush(stdout);
        while (!QFile::exists(start))
            QThread::msleep(2);
        const QStringList missing = ownschema::ensure(c).missing();
        std::printf("missing: %s\n", qPrintable(missing.join(QLatin1Char(' '))));
        return missing.isEmpty() ? 0 : 1;
    } catch (const ZoruError& e) {
        std::printf("error: %s\n", e.what());
        return 1;
    }
}
