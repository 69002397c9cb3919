// Prints how long a hand-off of a 20-item order takes into the local Firebird server with the
// local hub answering at once: the rows in one transaction, statements prepared once per
// connection, the hub commit in between.
//   handoff_bench [database path] [host] [password]   (defaults: the ZORU_TEST_FB_* variables)
#include "bench_hub.h"
#include "data/fb_connection.h"
#include "hub/ZoruUNT.h"
#include "pos/handoff.h"
#include "pos/journal.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

namespace {

// Builds an order whose content is the same in every run except for the order id, which also goes
// into the id and the item codes. Timings therefore compare hand-offs of equal size.
pos::PosOrder pedido20(const QString& orderId)
{
    pos::PosOrder p;
    p.id = QStringLiteral("ZR-") + orderId;
    p.orderId = orderId;
    p.cliente = QStringLiteral("Maria da Conceição");
    p.email = QStringLiteral("maria@example.com");
    p.cpf = QStringLiteral("123.456.789-00");
    p.endereco = QStringLiteral("Rua das Flores");
    p.numero = QStringLiteral("120");
    p.bairro = QStringLiteral("Centro");
    p.cidade = QStringLiteral("São Paulo");
    p.cep = QStringLiteral("01001-000");
    p.estado = QStringLiteral("SP");
    p.status = QStringLiteral("PAYMENT_APPROVED");
    p.data = QStringLiteral("03-05-2024");
    p.hora = QStringLiteral("14:30:00");
    p.ciradoEm = QStringLiteral("03-25-2024  14:07:09");
    p.obs = QStringLiteral("PEDIDO FATURADO (DATA HORA DO DISPOSITIVO) EM: 25/03/2024 AS: 14:07:09");
    // Filler that gives the row a document of realistic bulk; it is not valid JSON.
    p.json = QString(4000, QLatin1Char('x'));
    p.valorTotal = 1234.56;
    for (int i = 0; i < 20; ++i) {
        pos::PosItem it;
        it.codApi = QStringLiteral("%1-%2").arg(orderId).arg(i);
        // The index is padded to five digits, so item 7 gets 7891000000007, always 13 digits long.
        it.sku = it.ean = QStringLiteral("78910000%1").arg(i, 5, 10, QLatin1Char('0'));
        it.descricao = QStringLiteral("Produto %1").arg(i);
        it.imagem = QStringLiteral("https://img.example/%1.png").arg(i);
        it.valorUnitario = it.subtotal = it.totalItem = 12.5 + i;
        it.quantidade = 1;
        p.itens.push_back(it);
    }
    return p;
}

} // namespace

// Times the same hand-off over each road, first with a new database connection per order and then
// with one kept open. Arguments win over the environment variables, and the database path is the
// one setting without a fallback, so its absence ends the run with exit code 2.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString db = argc > 1 ? QString::fromLocal8Bit(argv[1]) : qEnvironmentVariable("ZORU_TEST_FB_DB");
    const QString host = argc > 2 ? QString::fromLocal8Bit(argv[2])
                                  : qEnvironmentVariable("ZORU_TEST_FB_HOST", QStringLiteral("127.0.0.1"));
    const QString pass = argc > 3
                             ? QString::fromLocal8Bit(argv[3])
                             : qEnvironmentVariable("ZORU_TEST_FB_PASSWORD", QStringLiteral("plovendri"));
    if (db.isEmpty()) {
        std::fprintf(stderr, "usage: handoff_bench <database path> [host] [password]\n");
        return 2;
    }

    HubClient = std::make_unique<TZoru>();
    // The same id is given to Journal::newEntry below; keep the two equal.
    ZoruIdAtual = QStringLiteral("8812");
    QTemporaryDir dir;
    // The journal's file and folder syncs are part of every hand-off's cost.
    pos::Journal journal(dir.filePath(QStringLiteral("diario")));
    const pos::HubCommit hubCommit = pos::hubCommit(false);
    // Six random digits start every order id of this run, so that repeated runs on one database
    // are unlikely to collide. With 482913, the eighth order becomes 4829130007.
    const QString prefixo = QString::number(QRandomGenerator::global()->bounded(100000, 999999));

    auto connect = [&](FbConnection& c) {
        c.params() = QStringList{QStringLiteral("Server=") + host, QStringLiteral("DataBase=") + db,
                                 QStringLiteral("User_Name=SYSDBA"), QStringLiteral("Password=") + pass,
                                 QStringLiteral("CharSet=ISO8859_1")};
        c.open();
    };

    constexpr int kRodadas = 30;
    // Counts on across roads and modes, so no id repeats within a run: 3 roads x 2 modes x 33
    // orders make 198, well within the four digits.
    int n = 0;
    for (const Road road : {Road::Http, Road::Https, Road::Http2}) {
        // Lives for one pass of the loop: each road gets a new hub, and building it redirects the
        // client's global URL, key and CA.
        const auto hub = startBenchHub(0, road);
        for (const bool reconecta : {true, false}) {
            std::vector<double> ms;
            FbConnection kept;
            connect(kept);
            // Opened and built before any timing starts, so the kept mode pays no login inside its
            // figures. The writer is declared after the connection it uses and is therefore
            // destroyed before it.
            std::unique_ptr<pos::PosWriter> keptWriter = std::make_unique<pos::PosWriter>(kept);
            for (int i = 0; i < kRodadas + 3; ++i) {
                const pos::PosOrder p =
                    pedido20(prefixo + QStringLiteral("%1").arg(n++, 4, 10, QLatin1Char('0')));
                // Building the order and setting the current order id stay outside the measured
                // time.
                OrderIdAtual = p.orderId;
                QElapsedTimer t;
                t.start();
                // The clock is read after this block closes, so login, the new writer and the
                // teardown of both are part of the figure.
                if (reconecta) {
                    // As the program does it: a fresh connection per hand-off.
                    FbConnection c;
                    connect(c);
                    pos::PosWriter g(c);
                    pos::JournalEntry e = pos::Journal::newEntry(QStringLiteral("8812"), p);
                    pos::handOffToPos(g, journal, e, hubCommit);
                } else {
                    pos::JournalEntry e = pos::Journal::newEntry(QStringLiteral("8812"), p);
                    pos::handOffToPos(*keptWriter, journal, e, hubCommit);
                }
                // Of the 33 hand-offs, the first three are dropped and 30 are kept, matching the
                // run count printed below.
                if (i >= 3) // warm-up
                    ms.push_back(t.nsecsElapsed() / 1e6);
            }
            // Sorting lets the percentiles be read by position: with 30 values, the median is
            // index 15, the upper of the two middle ones, and p90 is index 27.
            std::sort(ms.begin(), ms.end());
            double sum = 0;
            for (double v : ms)
                sum += v;
            std::printf(
                "hand-off of a 20-item order, hub latency 0 ms, commit over %s, %s: mean %.1f ms, median "
                "%.1f ms, p90 %.1f ms (%d runs)\n",
                roadName(road), reconecta ? "connection opened per hand-off" : "connection kept",
                sum / ms.size(), ms[ms.size() / 2], ms[ms.size() * 9 / 10], kRodadas);
        }
    }
    return 0;
}
