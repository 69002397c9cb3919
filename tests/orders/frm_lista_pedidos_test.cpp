/*
 * Refreshes the order list against a simulated hub and compares the table rows, the status line,
 * the timer, the light, the messages and the stored feed text. The order reads for the details
 * columns go on after ListaPedidos has returned, so a test that looks at those columns has to wait
 * for them first. The settings, the hub's address, OrderIdAtual and PedidoAtual are globals shared
 * with the window: what a refresh depends on is set before it starts, and what it leaves there is
 * part of the result.
 */
#include "support/list_fixture.h"

#include "app/unt_PRINCIPAL.h"
#include "common/errors.h"
#include "common/text.h"
#include "data/unt_DM.h"
#include "hub/RootUnit.h"
#include "hub/ZoruUNT.h"
#include "hub/hub_http.h"
#include "hub/hub_state.h"
#include "settings/settings.h"
#include "support/condition_wait.h"
#include "support/main_window.h"
#include "widgets/controls.h"

#include <QComboBox>
#include <QLabel>
#include <QRegularExpression>
#include <QTimer>

namespace {

// Entry id 50 is not in the hub's own feed, whose ids start at 9100, so a row left over from this
// feed can be told from a new one for the same order 7005.
const QString kBaseline =
    QStringLiteral(R"([{"id":50,"order_id":7005,"date":"2024-01-01T08:00:00.000Z","status":"CREATED"}])");
// A row is eight fields joined by "|": entry id, order id, date, time, status, code, total and
// marketplace. The last three stay empty without details, hence the three bars at the end.
const QString kBaselineRow = QStringLiteral("50|7005|2024-01-01|08:00:00|CREATED|||");
// Colour numbers in the Windows layout, red in the lowest byte and blue in the third: 255 is full
// red, and 255 * 65536 = 16711680 is full blue.
constexpr int kGreen = 7003136;
constexpr int kRed = 255;
constexpr int kUnchanged = 16711680; // blue, set before each case

const QString kKeyMessage = QStringLiteral(
    "PARAMETROS INCORRETOS \rCHAVE DA API INVÁVLIDA,\r POR FAVOR VERIFIQUE\r NAS CONFIGURAÇÕES!!!");
const QString k503Message = QStringLiteral(
    "SERVIDOR ZORU MOMENTANAMENTE\r FORA, VERIFIQUE OS PARAMETROS\r FECHE E ABRA NOVAMENTE\r MAIS TARDE!!!");

// One refresh: what the hub answers, the settings it runs under and the state expected afterwards.
// The defaults are those of an answered refresh with details off, so a case names just what
// differs. Designated initializers have to follow the order of declaration, so moving a field here
// breaks the cases that name it.
struct FeedCase {
    const char* name;
    QString feed{};     // served instead of the hub's own feed; empty: the hub's feed
    int feedStatus = 0; // forced status of the feed read
    bool offline = false;
    zorusim::Cut cut = zorusim::Cut::None; // the feed's answer cut off half-way
    const char* details = "0";
    const char* combo = "Todos";
    QStringList rows{}; // {kBaselineRow}: the tables are left as they were
    int cancelled = 0;
    QString pendentes{};
    bool timerOn = true;
    int light = kGreen;
    QString message{};
    // Each case starts the counter at 5. A 403, a 503 or no usable answer takes it to 6; a 404
    // leaves it at 5.
    int counterAdded = 0;
    QString retorno{}; // RetornoFeed afterwards ("=" : the feed as served)
};

// The two ids go in without quotes, so 8812 becomes a JSON number; for a text id the caller passes
// the quotes along, as in "\"A-1\"". The date and the status are quoted here.
QString entry(const char* id, const char* order, const char* date, const char* status)
{
    return QStringLiteral(R"({"id":%1,"order_id":%2,"date":"%3","status":"%4"})")
        .arg(QLatin1String(id), QLatin1String(order), QLatin1String(date), QLatin1String(status));
}

QString feed(const QStringList& entries)
{
    return QLatin1Char('[') + entries.join(QLatin1Char(',')) + QLatin1Char(']');
}

} // namespace

using ListaPedidosTest = ListFixture;

TEST_F(ListaPedidosTest, FeedAnswersBecomeTheListAsTheOperatorExpects)
{
    // The hub's own five orders as they look with details on. Amounts have two decimals, a decimal
    // comma and a point for thousands, as in R$ 1.234,50.
    const QString storeFeedDetails[] = {
        "9100|7001|2024-03-01|10:30:00|CREATED|ZR-7001|R$ 879,50|Loja Própria",
        "9101|7002|2024-03-02|11:30:00|CREATED|ZR-7002|R$ 12,30|iFood Farmácia",
        "9102|7003|2024-03-03|12:30:00|CREATED|ZR-7003|R$ 1.234,50|Rappi",
        "9103|7004|2024-03-04|13:30:00|CREATED|ZR-7004|R$ 45,00|Mercado Livre",
        "9104|7005|2024-03-05|14:30:00|CREATED|ZR-7005|R$ 99,99|Vupt Market",
    };
    // The failures differ in what they leave behind. A 403 or 503 puts its number in RetornoFeed,
    // shows a message and does not touch the light. A 404 empties RetornoFeed, changes the status
    // line and still turns the light green, without a message. No usable answer keeps the previous
    // feed text and turns the light red. In all of them the rows stay and the timer is not
    // started.
    const FeedCase cases[] = {
        {.name = "empty array",
         .feed = "[]",
         .rows = {},
         .pendentes = "Quantidade na Lista: 0",
         .retorno = "="},
        {.name = "date and time cuts",
         .feed = feed({entry("1", "7001", "2024-03-05T14:30:00.000Z", "CREATED"),
                       entry("2", "7002", "2024-03-05", "CREATED"), entry("3", "7003", "", "CREATED")}),
         .rows = {"1|7001|2024-03-05|14:30:00|CREATED|||", "2|7002|2024-03-05||CREATED|||",
                  "3|7003|||CREATED|||"},
         .pendentes = "Quantidade na Lista: 3",
         .retorno = "="},
        {.name = "numeric and text ids",
         .feed = feed({entry("8812", "5531", "2024-03-05T14:30:00Z", "CREATED"),
                       entry("\"A-1\"", "\"x9\"", "2024-03-05T14:30:00Z", "CREATED")}),
         .rows = {"8812|5531|2024-03-05|14:30:00|CREATED|||", "A-1|x9|2024-03-05|14:30:00|CREATED|||"},
         .pendentes = "Quantidade na Lista: 2",
         .retorno = "="},
        {.name = "cancelled trio",
         .feed = feed({entry("1", "5531", "2024-03-05T10:00:00Z", "CREATED"),
                       entry("2", "5531", "2024-03-05T11:00:00Z", "CANCELED"),
                       entry("3", "7000", "2024-03-05T12:00:00Z", "CREATED")}),
         .rows = {"2|5531|2024-03-05|11:00:00|CANCELED|||", "3|7000|2024-03-05|12:00:00|CREATED|||"},
         .cancelled = 1,
         .pendentes = "Quantidade na Lista: 2",
         .retorno = "="},
        {.name = "lone cancelled and lower-case canceled",
         .feed = feed({entry("1", "7001", "2024-03-05T10:00:00Z", "CREATED"),
                       entry("2", "7001", "2024-03-05T11:00:00Z", "canceled"),
                       entry("3", "7002", "2024-03-05T12:00:00Z", "CANCELED")}),
         .rows = {"1|7001|2024-03-05|10:00:00|CREATED|||", "2|7001|2024-03-05|11:00:00|canceled|||",
                  "3|7002|2024-03-05|12:00:00|CANCELED|||"},
         .cancelled = 1,
         .pendentes = "Quantidade na Lista: 3",
         .retorno = "="},
        {.name = "status filter Pendentes",
         .feed = feed({entry("1", "7001", "d", "CREATED"), entry("2", "7002", "d", "SHIPMENT"),
                       entry("3", "7003", "d", "payment_approved"), entry("4", "7004", "d", "CONFIRMED")}),
         .combo = "Pendentes",
         .rows = {"1|7001|d||CREATED|||", "3|7003|d||payment_approved|||", "4|7004|d||CONFIRMED|||"},
         .pendentes = "Quantidade na Lista: 3",
         .retorno = "="},
        {.name = "details off reads no order",
         .rows = {"9100|7001|2024-03-01|10:30:00|CREATED|||", "9101|7002|2024-03-02|11:30:00|CREATED|||",
                  "9102|7003|2024-03-03|12:30:00|CREATED|||", "9103|7004|2024-03-04|13:30:00|CREATED|||",
                  "9104|7005|2024-03-05|14:30:00|CREATED|||"},
         .pendentes = "Quantidade na Lista: 5"},
        {.name = "details on with the 879.5 total",
         .details = "1",
         .rows = {storeFeedDetails[0], storeFeedDetails[1], storeFeedDetails[2], storeFeedDetails[3],
                  storeFeedDetails[4]},
         .pendentes = "Quantidade na Lista: 5"},
        {.name = "403",
         .feedStatus = 403,
         .rows = {kBaselineRow},
         .pendentes = "Quantidade na Lista: 1",
         .timerOn = false,
         .light = kUnchanged,
         .message = kKeyMessage,
         .counterAdded = 1,
         .retorno = "403"},
        {.name = "503",
         .feedStatus = 503,
         .rows = {kBaselineRow},
         .pendentes = "Quantidade na Lista: 1",
         .timerOn = false,
         .light = kUnchanged,
         .message = k503Message,
         .counterAdded = 1,
         .retorno = "503"},
        {.name = "404",
         .feedStatus = 404,
         .rows = {kBaselineRow},
         .pendentes = "Aguarde novos pedidos...",
         .timerOn = false,
         .retorno = ""},
        {.name = "no connection",
         .offline = true,
         .rows = {kBaselineRow},
         .pendentes = "Quantidade na Lista: 1",
         .timerOn = false,
         .light = kRed,
         .counterAdded = 1,
         .retorno = kBaseline},
        {.name = "answer beyond the size limit, as no answer",
         .feed = QLatin1Char('[') + QString(hubhttp::kMaxAnswerBytes, QLatin1Char(' ')) + QLatin1Char(']'),
         .rows = {kBaselineRow},
         .pendentes = "Quantidade na Lista: 1",
         .timerOn = false,
         .light = kRed,
         .counterAdded = 1,
         .retorno = kBaseline},
        // 200 with the whole Content-Length but half the body: no answer, never an empty feed.
        {.name = "answer cut off half-way",
         .cut = zorusim::Cut::Close,
         .rows = {kBaselineRow},
         .pendentes = "Quantidade na Lista: 1",
         .timerOn = false,
         .light = kRed,
         .counterAdded = 1,
         .retorno = kBaseline},
    };

    // The cases share one window and one hub, so each begins by loading the baseline; otherwise
    // the rows and settings of one case could pass for the result of the next.
    for (const FeedCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Start from a known list.
        const QString hubUrl = hub->baseUrl();
        // Takes back the dead address and the forced status of the case before, without which the
        // baseline could not be loaded.
        UrlHomologacao = hubUrl;
        hub->sim().setFeedStatus(0);
        ConfigDetails = "0";
        mainWindow().cb_Filtro()->setCurrentText("Todos");
        serveFeed(kBaseline);
        refreshWithDetails();
        // The failure cases expect this very row to be kept, which proves something only if it was
        // there before.
        ASSERT_EQ(rows(), QStringList{kBaselineRow});

        // From here to the cleared messages the window gets values that a refresh would change: a
        // stopped timer, a blue light, a count of 5 and "antes". A value found unchanged
        // afterwards was left alone by the refresh.
        mainWindow().Timer()->stop();
        mainWindow().circle_StatusApi()->setBrushColor(winColor(kUnchanged));
        mainWindow().ContadorSegundos() = 5;
        mainWindow().lb_PedidoRealizadoEM()->setText("antes");
        closer->attentionMessages.clear();
        serveFeed(c.feed);
        hub->sim().setFeedStatus(c.feedStatus);
        if (c.offline)
            UrlHomologacao = deadHubUrl();
        hub->sim().setCut(c.cut);
        ConfigDetails = c.details;
        mainWindow().cb_Filtro()->setCurrentText(c.combo);
        // If the combo is not editable, setCurrentText ignores a text that matches no entry, and
        // the case would run under the old filter.
        ASSERT_EQ(mainWindow().cb_Filtro()->currentText(), c.combo);

        refreshWithDetails();
        // Lifted at once because the start of the loop does not reset it: the next baseline would
        // be cut off as well.
        hub->sim().setCut(zorusim::Cut::None);

        // The date is cut as text, not parsed: "2024-03-05T14:30:00.000Z" gives 2024-03-05 and
        // 14:30:00, "2024-03-05" gives an empty time, and a bare "d" goes into the date column as
        // it is.
        EXPECT_EQ(rows(), c.rows);
        EXPECT_EQ(mainWindow().cl_Pedidos()->itemCount(), c.rows.size());
        // The oversized answer is not counted here. Its cancelled table is therefore still
        // compared, with the 0 that the baseline left.
        const bool noAnswer = c.offline || c.cut != zorusim::Cut::None;
        if (c.feedStatus == 0 && !noAnswer) {
            EXPECT_EQ(cancelledRows(), c.cancelled);
        }
        EXPECT_EQ(listStatusLine(), c.pendentes);
        EXPECT_EQ(mainWindow().Timer()->isActive(), c.timerOn);
        EXPECT_EQ(winColorValue(mainWindow().circle_StatusApi()->brushColor()), c.light);
        // A message comes once the refresh has ended, never inside it.
        EXPECT_TRUE(closer->attentionMessages.isEmpty());
        // Lets the queued message through; until the event loop runs, the list of messages stays
        // empty.
        QCoreApplication::processEvents();
        EXPECT_EQ(closer->attentionMessages, c.message.isEmpty() ? QStringList() : QStringList{c.message});
        EXPECT_EQ(mainWindow().ContadorSegundos(), 5 + c.counterAdded);
        // Three ways to check the stored text: "=" compares it with the feed as served, the hub's
        // own feed is recognised by its first id, 9100, and a failed refresh has its exact text in
        // the case.
        if (c.retorno == "=") {
            EXPECT_EQ(mainWindow().RetornoFeed(), c.feed);
        } else if (c.feed.isEmpty() && c.feedStatus == 0 && !noAnswer) {
            EXPECT_TRUE(mainWindow().RetornoFeed().contains("\"id\":9100,"));
        } else {
            EXPECT_EQ(mainWindow().RetornoFeed(), c.retorno);
        }
        // The red cases have to show a time as well, although no rows came; just the 403 and 503
        // cases, which leave the light blue, are not held to it.
        if (c.light != kUnchanged) {
            EXPECT_TRUE(QRegularExpression("^Última atualização as: \\d\\d:\\d\\d:\\d\\d$")
                            .match(mainWindow().lb_UltimaAtualizacao()->text())
                            .hasMatch())
                << mainWindow().lb_UltimaAtualizacao()->text().toStdString();
        }
        if (c.light == kRed) {
            EXPECT_EQ(mainWindow().lb_PedidoRealizadoEM()->text(), "Servidor Zoru Offline no momento.");
        } else {
            EXPECT_EQ(mainWindow().lb_PedidoRealizadoEM()->text(), "antes");
        }
    }
}

TEST_F(ListaPedidosTest, DetailsSettingReadsEveryOrderAndLeavesTheLastId)
{
    ConfigDetails = "1";
    mainWindow().cb_Filtro()->setCurrentText("Todos");
    refreshWithDetails();
    EXPECT_EQ(orderReads(), 5);
    // The order of the last row, as if the orders had been read one by one down the list.
    EXPECT_EQ(OrderIdAtual, "7005");
    // The reads end beside whatever the operator does next, an order load among them: they leave
    // its shared document as the rebuild began it.
    EXPECT_EQ(PedidoAtual->Code(), "");
    // The money column keeps amounts longer than its width whole.
    EXPECT_EQ(rows().at(2).section('|', 6, 6), "R$ 1.234,50");

    // An order listed once per status is read once; each of its rows gets its values.
    serveFeed(feed({entry("1", "7001", "d", "CREATED"), entry("2", "7002", "d", "CREATED"),
                    entry("3", "7001", "d", "PAYMENT_APPROVED")}));
    // The number of reads is a running total, so the next refresh is measured as a difference.
    const int before = orderReads();
    refreshWithDetails();
    EXPECT_EQ(orderReads(), before + 2);
    EXPECT_EQ(rows(), (QStringList{"1|7001|d||CREATED|ZR-7001|R$ 879,50|Loja Própria",
                                   "2|7002|d||CREATED|ZR-7002|R$ 12,30|iFood Farmácia",
                                   "3|7001|d||PAYMENT_APPROVED|ZR-7001|R$ 879,50|Loja Própria"}));
    // The id follows the rows, not the reads: the last row belongs to 7001, although 7002 is the
    // last of the two different orders to appear.
    EXPECT_EQ(OrderIdAtual, "7001");
}

TEST_F(ListaPedidosTest, AFeedThatIsNoListRaisesAndKeepsWhatWasWritten)
{
    mainWindow().cb_Filtro()->setCurrentText("Todos");
    refreshWithDetails();
    ASSERT_EQ(mainWindow().cl_Pedidos()->itemCount(), 5);
    // The rows are the entries ahead of the bad element, since the table is filled while the feed
    // is read. In the last case order 7001 keeps its CREATED row beside the CANCELED one:
    // superseded entries are taken out after a complete read, and this one broke off at the null.
    const struct {
        QString feed;
        QStringList rows;
    } cases[] = {
        {"{\"pedidos\":[]}", {}},
        {"[1]", {}},
        {"\"texto\"", {}},
        {feed({entry("1", "7001", "2024-03-05T10:00:00Z", "CREATED"),
               "{\"id\":2,\"order_id\":7002,\"date\":\"d\"}",
               entry("3", "7003", "2024-03-05T12:00:00Z", "CREATED")}),
         {"1|7001|2024-03-05|10:00:00|CREATED|||"}},
        {feed({entry("1", "7001", "d", "CANCELED"), entry("2", "7001", "d", "CREATED"), "null"}),
         {"1|7001|d||CANCELED|||", "2|7001|d||CREATED|||"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.feed.toStdString());
        mainWindow().Timer()->stop();
        serveFeed(c.feed);
        // The exception comes after the table was emptied and partly filled but before the list
        // control is updated and the timer started, so the control still counts 5 while the table
        // holds fewer rows. RetornoFeed already has the new text by then.
        EXPECT_THROW(frmPRINCIPAL->ListaPedidos(), ConversionError);
        EXPECT_EQ(rows(), c.rows);
        EXPECT_EQ(mainWindow().cl_Pedidos()->itemCount(), 5); // not updated
        EXPECT_FALSE(mainWindow().Timer()->isActive());
        EXPECT_EQ(mainWindow().RetornoFeed(), c.feed);
    }
}

TEST_F(ListaPedidosTest, AFiveMegabyteFeedOfTenThousandEntriesIsListed)
{
    const QString filler(420, QLatin1Char('x'));
    QStringList entries;
    // Dividing i by 2 gives neighbours the same order: 0 and 1 both get 200000, the first CREATED
    // and the second CANCELED. An entry is about 515 characters long with its filler, so 10000 of
    // them come to a little over 5 million.
    for (int i = 0; i < 10000; ++i)
        entries
            << QStringLiteral(
                   R"({"id":%1,"order_id":%2,"date":"2024-03-05T14:30:00.000Z","status":"%3","nota":"%4"})")
                   .arg(100000 + i)
                   .arg(200000 + i / 2)
                   .arg(i % 2 ? "CANCELED" : "CREATED", filler);
    const QString big = feed(entries);
    ASSERT_GE(big.size(), 5 * 1000 * 1000);
    serveFeed(big);
    mainWindow().cb_Filtro()->setCurrentText("Todos");
    frmPRINCIPAL->ListaPedidos();
    // Every order has its CANCELED entry: only those stay.
    EXPECT_EQ(mainWindow().cl_Pedidos()->itemCount(), 5000);
    EXPECT_EQ(cancelledRows(), 5000);
    EXPECT_EQ(listStatusLine(), "Quantidade na Lista: 5000");
}

namespace {

// What the rows get when the orders are read one after the other, each into its own document:
// nothing for an order whose read failed.
QStringList sequentialDetails(const QStringList& orderIds)
{
    QStringList out;
    for (const QString& id : orderIds) {
        // The request has no parameter for the order: it takes it from OrderIdAtual, and the
        // answer is picked up from JsonRetorno. These reads therefore have to run one at a time,
        // with no refresh under way.
        OrderIdAtual = id;
        // Three empty columns, which remain for a status other than 200 and for a ZoruError. The
        // row is assigned once the whole text is built, so an error halfway through a document
        // leaves no partial values.
        QString row = QStringLiteral("||");
        try {
            TRetornos r;
            HubClient->getConsultaPedidoID(false, r);
            if (r.cod_retorno == 200) {
                TRootDTO own;
                own.SetAsJson(JsonRetorno);
                row =
                    QStringList{own.Code(), moneyText(own.ValuesAmount()->Total()), own.ChannelOut()->Name()}
                        .join('|');
            }
        } catch (const ZoruError&) {
        }
        out << row;
    }
    return out;
}

QStringList detailColumns(const QStringList& rows)
{
    QStringList out;
    // Sections count from 0, so 5 to 7 are the code, the total and the marketplace.
    for (const QString& r : rows)
        out << r.section('|', 5, 7);
    return out;
}

} // namespace

TEST_F(ListaPedidosTest, ConcurrentOrderReadsGiveTheRowsOfReadsOneAfterAnother)
{
    const QStringList ids{"7001", "7002", "7003", "7004", "7005"};
    const struct {
        const char* name;
        const char* failing; // order whose read fails
        int status;
        QStringList expected;
    } cases[] = {
        {"all answer",
         "",
         0,
         {"ZR-7001|R$ 879,50|Loja Própria", "ZR-7002|R$ 12,30|iFood Farmácia", "ZR-7003|R$ 1.234,50|Rappi",
          "ZR-7004|R$ 45,00|Mercado Livre", "ZR-7005|R$ 99,99|Vupt Market"}},
        // A row whose read failed is empty: never the values of the order read before it.
        {"3rd answers 500",
         "7003",
         500,
         {"ZR-7001|R$ 879,50|Loja Própria", "ZR-7002|R$ 12,30|iFood Farmácia", "||",
          "ZR-7004|R$ 45,00|Mercado Livre", "ZR-7005|R$ 99,99|Vupt Market"}},
        {"1st answers 500",
         "7001",
         500,
         {"||", "ZR-7002|R$ 12,30|iFood Farmácia", "ZR-7003|R$ 1.234,50|Rappi",
          "ZR-7004|R$ 45,00|Mercado Livre", "ZR-7005|R$ 99,99|Vupt Market"}},
        {"4th answers 404",
         "7004",
         404,
         {"ZR-7001|R$ 879,50|Loja Própria", "ZR-7002|R$ 12,30|iFood Farmácia", "ZR-7003|R$ 1.234,50|Rappi",
          "||", "ZR-7005|R$ 99,99|Vupt Market"}},
    };
    ConfigDetails = "1";
    // Every order read at every refresh: a failed read then leaves its row empty.
    ConfigDetalhesMaxIdade = "0";
    mainWindow().cb_Filtro()->setCurrentText("Todos");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        hub->sim().setOrderStatusFor("7001", 0);
        hub->sim().setOrderStatusFor(c.failing, c.status);
        refreshWithDetails();
        const QStringList concurrent = detailColumns(rows());
        // Compared twice on purpose: the reads one after another meet the same forced failure, and
        // the fixed rows catch a mistake that both ways of reading share. The failure is lifted
        // only after both comparisons, because sequentialDetails needs it too.
        EXPECT_EQ(concurrent, sequentialDetails(ids));
        EXPECT_EQ(concurrent, c.expected);
        hub->sim().setOrderStatusFor(c.failing, 0);
    }
}

// The operator's order load runs beside the details reads of a refresh and is not held by them;
// when they end after it, the loaded order's shared document and id stay the load's.
TEST_F(ListaPedidosTest, AnOrderLoadRunsBesideTheDetailsReadsAndKeepsItsOrder)
{
    ConfigDetails = "1";
    ConfigDetalhesMaxIdade = "0"; // every order read at every refresh
    mainWindow().cb_Filtro()->setCurrentText("Todos");
    refreshWithDetails();
    hub->sim().setLatencyMs(2000);
    // The refresh above has already had reads in flight; without the reset its maximum could end
    // the wait below before the new reads have arrived.
    hub->sim().resetMaxInFlight();
    // Called directly, since refreshWithDetails would return only when the reads are over.
    frmPRINCIPAL->ListaPedidos();
    ASSERT_TRUE(mainWindow().listDetailsReading());
    // All five reads are at the hub, waiting out their 2 s; the load's read is answered at once.
    ASSERT_TRUE(waitUntil([&] { return hub->sim().maxInFlight() >= 5; }, 10000));
    hub->sim().setLatencyMs(0);
    // Row 2, counted from 0, is order 7003. It is not the last row, so its id can be told from the
    // 7005 that a refresh leaves in OrderIdAtual.
    mainWindow().cl_Pedidos()->setItemIndex(2);
    frmPRINCIPAL->cl_PedidosClick();
    EXPECT_EQ(mainWindow().loadedOrderId(), "7003");
    EXPECT_EQ(PedidoAtual->Code(), "ZR-7003");
    // Shows that the load finished while the reads were still waiting; had they ended first, the
    // checks below would say nothing about which of the two wins.
    EXPECT_TRUE(mainWindow().listDetailsReading());

    ASSERT_TRUE(waitForListDetails());
    EXPECT_EQ(PedidoAtual->Code(), "ZR-7003");
    EXPECT_EQ(OrderIdAtual, "7003");
    // The reads were not dropped in favour of the load: their values still reach the rows, and the
    // selection stays where the operator put it.
    EXPECT_EQ(rows().at(4).section('|', 5, 7), "ZR-7005|R$ 99,99|Vupt Market");
    EXPECT_EQ(mainWindow().cl_Pedidos()->itemIndex(), 2);
}
