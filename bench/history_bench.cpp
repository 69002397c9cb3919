// Prints how long "Histórico de envios" takes to open on a day of 500 hand-offs, in a database of
// its own on the local Firebird server that also holds the hand-offs of many other days (a
// pharmacy's table after months of use): as the program opens it (a fresh connection, the
// read-only query, the table filled, laid out and painted), and the query alone on a kept
// connection.
//   history_bench [hand-offs a day (500)] [other days (60)] [runs (30)]
//   (server and password: the ZORU_TEST_FB_* variables; the server's user must be "firebird")
#include "common/paths.h"
#include "data/fb_connection.h"
#include "data/fb_statement.h"
#include "data/unt_DM.h"
#include "history/history.h"
#include "history/history_window.h"
#include "support/firebird_env.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLocale>
#include <QTableView>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Today, so the window opens on it as the operator opens it.
const QDate kDay = QDate::currentDate();

struct Figures {
    double median, p90;
};

Figures figures(std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms[ms.size() * 9 / 10]};
}

// `perDay` hand-offs on kDay and on each of `otherDays` days before it, with an order document
// of about 2 KB each, as the hand-off writes them.
void fill(const QString& host, const QString& path, const QString& pass, int perDay, int otherDays)
{
    FbConnection c;
    fbtest::configure(c, path, host, pass);
    c.open();
    c.startTransaction();
    FbStatement s(c);
    s.prepare(QStringLiteral(
        "INSERT INTO PEDIDOSWEB (CODIGO, ID, ORDER_ID, CLIENTE, NOME, EMAIL, CIDADE, ESTADO, STATUS, DATA, "
        "HORA, VALORTOTAL, CIRADO_EM, WEBAPP, OBS, JSON, CANCELADO) VALUES (GEN_ID(GEN_PEDIDOSWEB_ID, 1), "
        ":ID, :ORDERID, :CLIENTE, :CLIENTE, 'cliente@example.com', 'São Paulo', 'SP', 'PAYMENT_APPROVED', "
        ":DATA, :HORA, :TOTAL, :CIRADO, 1, 'PEDIDO FATURADO', :JSON, :CANCELADO)"));
    const QString json = QStringLiteral("{\"items\":[%1]}").arg(QString(2000, QLatin1Char('x')));
    int n = 0;
    for (int d = otherDays; d >= 0; --d) {
        const QDate day = kDay.addDays(-d);
        for (int i = 0; i < perDay; ++i, ++n) {
            const QTime at = QTime(8, 0).addSecs(i * 43200 / perDay);
            const QString orderId = QString::number(1000000 + n);
            s.setText(QStringLiteral("ID"), QStringLiteral("ZR-") + orderId);
            s.setText(QStringLiteral("ORDERID"), orderId);
            s.setText(QStringLiteral("CLIENTE"), QStringLiteral("Cliente da Farmácia %1").arg(n));
            s.setText(QStringLiteral("DATA"), day.toString(QStringLiteral("MM-dd-yyyy")));
            s.setText(QStringLiteral("HORA"), at.toString(QStringLiteral("HH:mm:ss")));
            s.setCurrency(QStringLiteral("TOTAL"), 12.5 + (n % 997) * 3.17);
            s.setText(QStringLiteral("CIRADO"),
                      QDateTime(day, at).toString(QStringLiteral("MM-dd-yyyy  HH:mm:ss")));
            s.setBlobText(QStringLiteral("JSON"), json);
            s.setText(QStringLiteral("CANCELADO"), n % 50 == 0 ? QStringLiteral("Y") : QStringLiteral("N"));
            s.execute();
        }
    }
    c.commit();
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The offscreen platform's notes about raising windows would bury the figures.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    const int perDay = argc > 1 ? std::max(1, atoi(argv[1])) : 500;
    const int otherDays = argc > 2 ? std::max(0, atoi(argv[2])) : 60;
    const int runs = argc > 3 ? std::max(3, atoi(argv[3])) : 30;
    const QString host = qEnvironmentVariable("ZORU_TEST_FB_HOST", QStringLiteral("127.0.0.1"));
    const QString pass = qEnvironmentVariable("ZORU_TEST_FB_PASSWORD", QStringLiteral("plovendri"));

    QTemporaryDir folder;
    const passwd* fb = getpwnam("firebird");
    if (!fb || chown(QFile::encodeName(folder.path()).constData(), fb->pw_uid, fb->pw_gid) != 0) {
        std::fprintf(stderr, "history_bench: cannot give the folder to the server's user \"firebird\"\n");
        return 2;
    }
    const QString path = folder.filePath(QStringLiteral("HISTORICO.FDB"));
    QElapsedTimer setup;
    setup.start();
    try {
        fbtest::createFreshDatabase(path, host, pass);
        fill(host, path, pass, perDay, otherDays);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "history_bench: %s\n", e.what());
        return 1;
    }
    std::printf("database: %d hand-offs a day over %d days (%d rows), made in %.1f s\n", perDay,
                otherDays + 1, perDay * (otherDays + 1), setup.elapsed() / 1000.0);

    // The program's folder: quentar.ini names the database, the settings file its password.
    setExecutablePathForTests(folder.filePath(QStringLiteral("velcarion-zoru")));
    QFile quentar(folder.filePath(QStringLiteral("quentar.ini")));
    quentar.open(QIODevice::WriteOnly);
    quentar.write(QStringLiteral("[Quentar]\nServidor=%1\nCaminho=%2\n").arg(host, path).toUtf8());
    quentar.close();
    QFile settings(folder.filePath(QStringLiteral("velcarion-zoru.ini")));
    settings.open(QIODevice::WriteOnly);
    settings.write(QStringLiteral("[banco]\nsenha=%1\n").arg(pass).toUtf8());
    settings.close();
    dm_Velcarion_Zoru = new Tdm_Velcarion_Zoru;

    HistoryWindow window;
    std::vector<double> opening, query;
    size_t rows = 0;
    for (int i = 0; i < runs + 3; ++i) {
        QElapsedTimer t;
        t.start();
        window.open(); // shown on today, read: connection, query, table
        window.repaint();
        QCoreApplication::processEvents();
        const double ms = t.nsecsElapsed() / 1e6;
        rows = window.rows().size();
        window.hide();
        if (i >= 3) // warm-up
            opening.push_back(ms);
    }
    std::vector<double> login;
    for (int i = 0; i < runs + 3; ++i) {
        QElapsedTimer t;
        t.start();
        dm_Velcarion_Zoru->openConnection();
        if (i >= 3)
            login.push_back(t.nsecsElapsed() / 1e6);
    }
    FbConnection kept;
    fbtest::configure(kept, path, host, pass);
    kept.open();
    for (int i = 0; i < runs + 3; ++i) {
        QElapsedTimer t;
        t.start();
        rows = std::max(rows, pos::readHandOffs(kept, kDay).size());
        if (i >= 3)
            query.push_back(t.nsecsElapsed() / 1e6);
    }
    const Figures o = figures(opening), q = figures(query), l = figures(login);
    std::printf("opening on a day of %zu hand-offs (fresh connection, read-only query, table filled and "
                "painted): median %.1f ms, p90 %.1f ms (%d runs)\n",
                rows, o.median, o.p90, runs);
    std::printf("of which the connection as the program opens it (quentar.ini, login): median %.1f ms, p90 "
                "%.1f ms\n",
                l.median, l.p90);
    std::printf("and the query alone on a kept connection: median %.1f ms, p90 %.1f ms (%d runs)\n", q.median,
                q.p90, runs);
    delete dm_Velcarion_Zoru;
    dm_Velcarion_Zoru = nullptr;
    return 0;
}
