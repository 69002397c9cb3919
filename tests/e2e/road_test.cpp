// The road of one order through the real program, driven as the counter staff drive it: the real
// executable in an X window with a window manager and a tray host, the hub simulator over HTTPS,
// the Firebird server with a database of this run's own and the PDF printer. Every step is done
// with real pointer input and checked where its effect lands: the window's own account of what it
// shows, the screen's pixels, the recorded sound, the printed PDF, the database rows and the
// simulator's request log.
#include "desktop.h"
#include "orders/status_vocabulary.h"
#include "road_parts.h"
#include "support/firebird_env.h"

#include "widgets/controls.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <gtest/gtest.h>

using e2e::rectOf;

namespace {

const QString kToken = QStringLiteral("e2eRoadToken0123456789");

QString dump(const QJsonObject& s)
{
    return QString::fromUtf8(QJsonDocument(s).toJson(QJsonDocument::Compact));
}

// A sample order as the simulator serves it.
QJsonObject sampleOrder(const QString& orderId)
{
    QFile f(QStringLiteral(ZORU_SOURCE_DIR "/sim/orders/pedido-%1.json").arg(orderId));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(f.readAll()).object().value(QLatin1String("order")).toObject();
}

// The text of a new PDF in the folder that holds all the markers, within the time given.
QString newPdfText(const QString& folder, const QSet<QString>& before, const QStringList& markers,
                   int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < timeoutMs) {
        for (const QFileInfo& f :
             QDir(folder).entryInfoList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Time)) {
            if (before.contains(f.fileName()))
                continue;
            QProcess p;
            p.start(QStringLiteral("pdftotext"),
                    {QStringLiteral("-layout"), f.filePath(), QStringLiteral("-")});
            p.waitForFinished(10000);
            const QString text = QString::fromUtf8(p.readAllStandardOutput()).simplified();
            bool all = !text.isEmpty();
            for (const QString& m : markers)
                all = all && text.contains(m.simplified());
            if (all)
                return text;
        }
        QThread::msleep(300);
    }
    return {};
}

QSet<QString> pdfNames(const QString& folder)
{
    const QStringList names = QDir(folder).entryList({QStringLiteral("*.pdf")}, QDir::Files);
    return QSet<QString>(names.begin(), names.end());
}

bool near(const QColor& a, const QColor& b)
{
    return std::abs(a.red() - b.red()) <= 12 && std::abs(a.green() - b.green()) <= 12 &&
           std::abs(a.blue() - b.blue()) <= 12;
}

} // namespace

class RoadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!fbtest::configured() || qEnvironmentVariableIsEmpty("ZORU_TEST_PDF_DIR"))
            GTEST_SKIP() << "needs the test services (scripts/test): Firebird and the PDF printer";
        ASSERT_TRUE(work.isValid());
        desktop = std::make_unique<Desktop>(work.path());
        hub = std::make_unique<e2e::HubProcess>(work.path());
        program = std::make_unique<e2e::ProgramRun>(work.path());
        ASSERT_TRUE(desktop->start()) << qPrintable(desktop->error());
        ASSERT_TRUE(hub->start(kToken)) << qPrintable(hub->error());

        // A database of this run's own: the sample order ids are the same in every run.
        ASSERT_TRUE(dbDir.isValid() && fbtest::makeServerWritable(dbDir.path()));
        dbPath = dbDir.filePath(QStringLiteral("ROAD.FDB"));
        QString error;
        ASSERT_TRUE(e2e::createFreshDatabase(fbtest::host(), dbPath, fbtest::password(), &error))
            << qPrintable(error);

        ASSERT_TRUE(program->install(*hub, kToken, fbtest::host(), dbPath, fbtest::password()));
        pdfsAtStart = pdfNames(qEnvironmentVariable("ZORU_TEST_PDF_DIR"));
        ASSERT_TRUE(program->start(desktop->environment()));
    }

    void TearDown() override
    {
        if (HasFailure() && desktop) {
            const QString artefacts = QStringLiteral(ZORU_BUILD_DIR "/e2e-artifacts");
            QDir().mkpath(artefacts);
            desktop->saveScreenshot(artefacts + QStringLiteral("/at-failure.png"));
            for (const QFileInfo& f :
                 QDir(work.path())
                     .entryInfoList({QStringLiteral("*.png"), QStringLiteral("*.log")}, QDir::Files)) {
                QFile::remove(artefacts + QLatin1Char('/') + f.fileName());
                QFile::copy(f.filePath(), artefacts + QLatin1Char('/') + f.fileName());
            }
        }
        if (program) {
            program->stop();
            // The program's diagnostic log: with the artefacts on failure, and beside the screenshots.
            QStringList keepIn{qEnvironmentVariable("ZORU_E2E_SCREENSHOTS")};
            if (HasFailure())
                keepIn << QStringLiteral(ZORU_BUILD_DIR "/e2e-artifacts");
            for (const QFileInfo& f :
                 QDir(program->folder())
                     .entryInfoList({QStringLiteral("velcarion-zoru-*.log")}, QDir::Files)) {
                for (const QString& folder : keepIn) {
                    if (folder.isEmpty() || !QDir().mkpath(folder))
                        continue;
                    QFile::remove(folder + QLatin1Char('/') + f.fileName());
                    QFile::copy(f.filePath(), folder + QLatin1Char('/') + f.fileName());
                }
            }
        }
        if (hub)
            hub->stop();
        if (desktop)
            desktop->stop();
    }

    // A screenshot of the step, kept with the artefacts on failure, and in ZORU_E2E_SCREENSHOTS
    // when that names a folder.
    QImage shot(const QString& name)
    {
        const QImage image = desktop->screenshot();
        image.save(work.filePath(name + QStringLiteral(".png")));
        const QString keep = qEnvironmentVariable("ZORU_E2E_SCREENSHOTS");
        if (!keep.isEmpty() && QDir().mkpath(keep))
            image.save(keep + QLatin1Char('/') + name + QStringLiteral(".png"));
        return image;
    }

    bool waitFor(const std::function<bool(const QJsonObject&)>& condition, int timeoutMs)
    {
        return program->waitFor(condition, timeoutMs, &s);
    }

    // Clicks and waits for the effect; a second click when the first fell on a list that a
    // refresh had disabled for a moment.
    bool clickUntil(QPoint at, const std::function<bool(const QJsonObject&)>& effect, int timeoutMs)
    {
        for (int attempt = 0; attempt < 2; ++attempt) {
            waitFor([](const QJsonObject& st) { return st.value(QLatin1String("pedidosEnabled")).toBool(); },
                    timeoutMs / 2);
            desktop->click(at);
            if (waitFor(effect, timeoutMs / 2))
                return true;
        }
        return false;
    }

    QTemporaryDir work{QDir::tempPath() + QStringLiteral("/zoru-e2e-XXXXXX")};
    // The database's folder, which the server's own user must reach.
    QTemporaryDir dbDir{QDir::tempPath() + QStringLiteral("/zoru-e2e-db-XXXXXX")};
    std::unique_ptr<Desktop> desktop;
    std::unique_ptr<e2e::HubProcess> hub;
    std::unique_ptr<e2e::ProgramRun> program;
    QString dbPath;
    QJsonObject s; // the last state read
    QSet<QString> pdfsAtStart;
};

TEST_F(RoadTest, OneOrderFromTheFeedToThePointOfSale)
{
    // 1. The sample feed appears in the list, each row with its status colour, and the count.
    ASSERT_TRUE(waitFor(
        [](const QJsonObject& st) {
            const int n = st.value(QLatin1String("pedidosCount")).toInt();
            // With the rows' codes, channels and totals read.
            return st.value(QLatin1String("mainVisible")).toBool() && n > 0 &&
                   st.value(QLatin1String("pedidosEnabled")).toBool() &&
                   !st.value(QLatin1String("pedidosDetailsReading")).toBool() &&
                   st.value(QLatin1String("lb_Pendentes")).toString() ==
                       QStringLiteral("Quantidade na Lista: %1").arg(n);
        },
        30000))
        << qPrintable(dump(s)) << qPrintable(program->output());
    QThread::msleep(500); // the rows' first paint
    {
        const QImage screen = shot(QStringLiteral("1-list"));
        const QJsonArray rows = s.value(QLatin1String("pedidosRows")).toArray();
        ASSERT_EQ(rows.size(), s.value(QLatin1String("pedidosCount")).toInt());
        QSet<QString> colours;
        int checked = 0;
        for (const QJsonValue& v : rows) {
            const QJsonObject row = v.toObject();
            const QString id = row.value(QLatin1String("orderId")).toString();
            const QString code = row.value(QLatin1String("status")).toString();
            EXPECT_FALSE(sampleOrder(id).isEmpty()) << "not a sample order: " << qPrintable(id);
            EXPECT_FALSE(statusText(code).isEmpty()) << qPrintable(code);
            const QRect shape = rectOf(row, QStringLiteral("statusRect"));
            if (shape.isNull() || shape.bottom() >= rectOf(s, QStringLiteral("pedidosRect")).bottom())
                continue;
            // Above the status text, in the middle of the shape.
            const QColor seen = screen.pixelColor(shape.center().x(), shape.top() + 3);
            EXPECT_TRUE(near(seen, winColor(statusColor(code))))
                << qPrintable(id) << " " << qPrintable(code) << " painted " << qPrintable(seen.name());
            colours << seen.name();
            ++checked;
        }
        EXPECT_GE(checked, 3);
        EXPECT_GE(colours.size(), 2);
    }

    // Each pending order of the list prints by itself, once: one PDF each, with its customer.
    QStringList pendingClients;
    QSet<QString> pendingIds;
    int pendingRows = 0;
    for (const QJsonValue& v : s.value(QLatin1String("pedidosRows")).toArray()) {
        const QString id = v.toObject().value(QLatin1String("orderId")).toString();
        const QString code = v.toObject().value(QLatin1String("status")).toString().toUpper();
        if ((code == QLatin1String("CREATED") || code == QLatin1String("PAYMENT_APPROVED") ||
             code == QLatin1String("CONFIRMED")) &&
            ++pendingRows && !pendingIds.contains(id)) {
            pendingIds << id;
            pendingClients << sampleOrder(id)
                                  .value(QLatin1String("customer"))
                                  .toObject()
                                  .value(QLatin1String("name"))
                                  .toString();
        }
    }
    ASSERT_FALSE(pendingIds.isEmpty());
    {
        const QString pdfDir = qEnvironmentVariable("ZORU_TEST_PDF_DIR");
        QStringList printed;
        QElapsedTimer t;
        t.start();
        while (printed.size() < pendingIds.size() && t.elapsed() < 90000) {
            printed.clear();
            for (const QString& f : pdfNames(pdfDir) - pdfsAtStart) {
                QProcess p;
                p.start(QStringLiteral("pdftotext"),
                        {QStringLiteral("-layout"), QDir(pdfDir).filePath(f), QStringLiteral("-")});
                p.waitForFinished(10000);
                const QString text = QString::fromUtf8(p.readAllStandardOutput()).simplified();
                // Another test prints the same sample orders with a marker of its own for a clock.
                const auto ours = [&](const QString& client) { return text.contains(client.simplified()); };
                if (text.contains(QStringLiteral("TORVA SYSTEM | ZORU")) &&
                    !text.contains(QStringLiteral("AUTO1")) &&
                    std::any_of(pendingClients.begin(), pendingClients.end(), ours))
                    printed << text;
            }
            QThread::msleep(500);
        }
        ASSERT_EQ(printed.size(), pendingIds.size()) << "auto-printed PDFs";
        for (const QString& client : pendingClients) {
            const auto holds = [&](const QString& text) { return text.contains(client.simplified()); };
            EXPECT_TRUE(std::any_of(printed.begin(), printed.end(), holds)) << qPrintable(client);
        }
    }

    // 2. Minimized, the window goes to the tray; the next refresh brings up the popup at the lower
    // right with the count, and its sound plays.
    EXPECT_TRUE(s.value(QLatin1String("trayAvailable")).toBool());
    desktop->startRecording();
    ASSERT_TRUE(desktop->minimize(QStringLiteral("^Velcarion - e-Commerce")));
    ASSERT_TRUE(
        waitFor([](const QJsonObject& st) { return !st.value(QLatin1String("mainVisible")).toBool(); }, 5000))
        << qPrintable(dump(s));
    EXPECT_TRUE(s.value(QLatin1String("trayIconVisible")).toBool());
    // The tray icon carries the count of pending orders: a red badge, and the tooltip. The sample
    // orders came hours before the hub's start, so it gives the oldest one's wait in hours and
    // minutes; it also counts the pharmacy's counters watching (this one alone) once a round with
    // the database has.
    const QRegularExpression toolTip(QStringLiteral("^Velcarion Zoru - %1 pedido\\(s\\) aguardando - o mais "
                                                    "antigo há (\\d+ h( \\d\\d min)?|\\d+ min) "
                                                    "\\(1 estação ativa\\)$")
                                         .arg(pendingRows));
    EXPECT_TRUE(waitFor(
        [&](const QJsonObject& st) {
            return toolTip.match(st.value(QLatin1String("trayToolTip")).toString()).hasMatch();
        },
        40000))
        << qPrintable(dump(s));
    {
        const QRect tray = rectOf(s, QStringLiteral("trayIconRect"));
        const QImage screen = shot(QStringLiteral("2-tray"));
        ASSERT_FALSE(tray.isEmpty()) << qPrintable(dump(s));
        int red = 0;
        for (int y = tray.top(); y <= tray.bottom(); ++y)
            for (int x = tray.left(); x <= tray.right(); ++x) {
                const QColor c = screen.pixelColor(x, y);
                red += c.red() > 170 && c.green() < 90 && c.blue() < 90;
            }
        // The tray host draws the icon at its own size within the slot: a badge is a dozen red pixels
        // or more at the smallest, none without one.
        EXPECT_GE(red, 12) << "no badge on the tray icon";
        // The tray and the popup's corner, for the README.
        const QRect around = tray.adjusted(-48, -8, 8, 8).intersected(screen.rect());
        screen.copy(around).scaled(around.size() * 3).save(work.filePath(QStringLiteral("tray-badge.png")));
        if (const QString keep = qEnvironmentVariable("ZORU_E2E_SCREENSHOTS"); !keep.isEmpty())
            screen.copy(around).scaled(around.size() * 3).save(keep + QStringLiteral("/tray-badge.png"));
    }
    // Refreshes come every 35 ticks, plus the time each takes.
    ASSERT_TRUE(waitFor(
        [](const QJsonObject& st) { return st.value(QLatin1String("popupVisible")).toBool(); }, 50000))
        << qPrintable(dump(s));
    const int pendentes = s.value(QLatin1String("pedidosCount")).toInt();
    ASSERT_GT(pendentes, 0);
    EXPECT_EQ(s.value(QLatin1String("popupText")).toString(),
              QStringLiteral("Novos Pedidos na fila:%1").arg(pendentes));
    const QSize screen = desktop->screenSize();
    EXPECT_EQ(rectOf(s, QStringLiteral("popupRect")),
              QRect(screen.width() - 320 - 3, screen.height() - 165, 320, 118));
    QElapsedTimer sound;
    sound.start();
    while (desktop->recordedPeak() < 2000 && sound.elapsed() < 8000)
        QThread::msleep(200);
    EXPECT_GE(desktop->recordedPeak(), 2000) << "zoru2.wav was not heard";
    shot(QStringLiteral("2-popup"));

    // 3. A click on the popup brings the window back.
    ASSERT_TRUE(clickUntil(
        rectOf(s, QStringLiteral("popupClickRect")).center(),
        [](const QJsonObject& st) {
            return st.value(QLatin1String("mainVisible")).toBool() &&
                   !st.value(QLatin1String("popupVisible")).toBool() &&
                   st.value(QLatin1String("pedidosEnabled")).toBool() &&
                   st.value(QLatin1String("pedidosCount")).toInt() > 0;
        },
        10000))
        << qPrintable(dump(s));

    // 4. A click on the first order loads its details and items.
    const QJsonObject first = s.value(QLatin1String("pedidosRows")).toArray().first().toObject();
    const QString orderId = first.value(QLatin1String("orderId")).toString();
    const QJsonObject order = sampleOrder(orderId);
    const QString cliente =
        order.value(QLatin1String("customer")).toObject().value(QLatin1String("name")).toString();
    const QJsonArray items = order.value(QLatin1String("items")).toArray();
    const QRect list = rectOf(s, QStringLiteral("pedidosRect"));
    ASSERT_TRUE(clickUntil(
        QPoint(list.left() + 60, list.top() + s.value(QLatin1String("pedidosRowHeight")).toInt() / 2),
        [&](const QJsonObject& st) {
            return st.value(QLatin1String("itensCount")).toInt() == items.size() &&
                   st.value(QLatin1String("lb_Nome")).toString() == cliente;
        },
        15000))
        << qPrintable(orderId) << " " << qPrintable(dump(s));
    EXPECT_EQ(s.value(QLatin1String("pedidosSelected")).toInt(), 0);
    EXPECT_EQ(
        s.value(QLatin1String("lb_PEDIDO")).toString(),
        order.value(QLatin1String("code")).toString() + QStringLiteral(" | ") +
            order.value(QLatin1String("channel_out")).toObject().value(QLatin1String("name")).toString());
    shot(QStringLiteral("4-details"));

    // 5. "Imprimir Pedido" prints the conference printout on the PDF printer.
    const QString pdfDir = qEnvironmentVariable("ZORU_TEST_PDF_DIR");
    const QSet<QString> before = pdfNames(pdfDir);
    const QString total = s.value(QLatin1String("lb_TOTAL")).toString();
    QStringList markers{QStringLiteral("------------- TORVA SYSTEM | ZORU------------"), cliente,
                        QStringLiteral("= TOTAL PEDIDO: ") + total.mid(total.indexOf(QLatin1String("R$")))};
    for (const QJsonValue& item : items)
        markers << item.toObject().value(QLatin1String("name")).toString().left(43);
    desktop->click(rectOf(s, QStringLiteral("imprimirRect")));
    const QString printed = newPdfText(pdfDir, before, markers, 60000);
    EXPECT_FALSE(printed.isEmpty()) << "no PDF with the order in " << qPrintable(pdfDir) << ": "
                                    << qPrintable(markers.join(QLatin1Char('|')));
    ASSERT_TRUE(program->waitFor([](const QJsonObject&) { return true; }, 1000, &s));
    EXPECT_FALSE(s.value(QLatin1String("attentionVisible")).toBool()) << qPrintable(dump(s));
    EXPECT_TRUE(s.value(QLatin1String("messageBoxes")).toArray().isEmpty()) << qPrintable(dump(s));

    // 6. "Enviar para o PDV" commits the order on the hub, writes it into the database, the list
    // loses it and the confirmation shows.
    ASSERT_TRUE(s.value(QLatin1String("faturarEnabled")).toBool());
    desktop->click(rectOf(s, QStringLiteral("faturarRect")));
    ASSERT_TRUE(waitFor(
        [](const QJsonObject& st) {
            return st.value(QLatin1String("attentionVisible")).toBool() ||
                   !st.value(QLatin1String("messageBoxes")).toArray().isEmpty();
        },
        30000))
        << qPrintable(dump(s));
    EXPECT_EQ(s.value(QLatin1String("attentionMessage")).toString(),
              QStringLiteral("O PEDIDO FOI ENVIADO PARA O PDV\r\n FATURE O PEDIDO NO DIZIVEZO!!!"))
        << qPrintable(dump(s));
    shot(QStringLiteral("6-sent"));
    for (const QJsonValue& v : s.value(QLatin1String("pedidosRows")).toArray())
        EXPECT_NE(v.toObject().value(QLatin1String("orderId")).toString(), orderId) << "still listed";
    EXPECT_TRUE(s.value(QLatin1String("lb_Nome")).toString().isEmpty());
    EXPECT_EQ(s.value(QLatin1String("itensCount")).toInt(), 0);
    const QStringList commits = hub->log().filter(QStringLiteral("PUT /v2/orders/feed/commit -> 204"));
    EXPECT_EQ(commits.size(), 1) << qPrintable(hub->log().join(QLatin1Char('\n')));

    const QList<QStringList> orderRows = e2e::queryRows(
        fbtest::host(), dbPath, fbtest::password(),
        QStringLiteral("SELECT ID, CLIENTE, NOME, MARKETPLACE FROM PEDIDOSWEB WHERE ORDER_ID = :ORDERID"),
        {QStringLiteral("ID"), QStringLiteral("CLIENTE"), QStringLiteral("NOME"),
         QStringLiteral("MARKETPLACE")},
        orderId);
    ASSERT_EQ(orderRows.size(), 1);
    EXPECT_EQ(orderRows[0][0], order.value(QLatin1String("code")).toString());
    EXPECT_EQ(orderRows[0][1], cliente);
    EXPECT_EQ(orderRows[0][2], cliente);
    const QList<QStringList> itemRows = e2e::queryRows(
        fbtest::host(), dbPath, fbtest::password(),
        QStringLiteral("SELECT I.DESCRICAO, I.QUANTIDADE FROM PEDIDOSWEBITENS I JOIN PEDIDOSWEB P ON "
                       "P.CODIGO = I.PEDIDOWEB WHERE P.ORDER_ID = :ORDERID ORDER BY I.CODIGO"),
        {QStringLiteral("DESCRICAO"), QStringLiteral("QUANTIDADE")}, orderId);
    QList<QStringList> expected;
    for (const QJsonValue& v : items) {
        const QJsonObject item = v.toObject();
        if (item.value(QLatin1String("quantity")).toDouble() >= 1)
            expected << QStringList{item.value(QLatin1String("name")).toString(),
                                    QString::number(item.value(QLatin1String("quantity")).toDouble())};
    }
    EXPECT_EQ(itemRows, expected);

    // The confirmation's Ok closes it.
    desktop->click(rectOf(s, QStringLiteral("attentionOkRect")));
    EXPECT_TRUE(waitFor(
        [](const QJsonObject& st) { return !st.value(QLatin1String("attentionVisible")).toBool(); }, 5000))
        << qPrintable(dump(s));
}
