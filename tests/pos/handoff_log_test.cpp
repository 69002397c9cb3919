// The diagnostic log follows a hand-off step by step with the order's number and how it ended, and
// the journal's round that settles it later.
#include "app/unt_PRINCIPAL.h"
#include "common/diag_log.h"
#include "data/fb_connection.h"
#include "handoff_fixture.h"
#include "pos/handoff.h"
#include "support/main_window.h"
#include "widgets/controls.h"

#include <QFile>
#include <QPushButton>

using HandoffLog = HandoffFixture;

// The log is checked as text read back from disk, so the test closes it first and then looks for
// each event in the order it had to happen.
TEST_F(HandoffLog, StepsOutcomeAndTheJournalsRound)
{
    // The station name given here reappears in front of the round's summary, "BALCAO 1 diario:
    // ...". The same ini path later locates the file through fileFor.
    diaglog::open(exe->iniPath(), QStringLiteral("BALCAO 1"));
    const postest::Order o = postest::pedidoPadrao(postest::uniqueOrderId());
    select(o);
    closer->attentionMessages.clear();
    mainWindow().SpBTN_Faturar()->setEnabled(true);
    // The hub answers 503 without acting: the order waits in the journal, then the round after the
    // next refresh writes it.
    hub->sim().setPutStatus(503);
    ASSERT_EQ(handOff(), QString());
    // With the forced status lifted, the round's own hub step gets the 204 quoted in its closing
    // line.
    hub->sim().setPutStatus(0);
    frmPRINCIPAL->ListaPedidos();
    frmPRINCIPAL->resolvePendingHandOffs(true, frmPRINCIPAL->feedJustRead());
    settleAfterOperations();
    ASSERT_EQ(orderRows(o.orderId).size(), 1);
    // Lines still waiting to be written must reach the file before it is read below.
    ASSERT_TRUE(diaglog::flushForTests());
    diaglog::close();

    QFile f(diaglog::fileFor(exe->iniPath(), QDate::currentDate()));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString log = QString::fromUtf8(f.readAll());
    const QString order = QStringLiteral("envio: pedido ") + o.orderId;
    // The click runs lock, check, write, journal and hub; the round repeats only hub and then goes
    // on to commit.
    const QStringList expected{
        order + QStringLiteral(": etapa lock"),
        order + QStringLiteral(": etapa check"),
        order + QStringLiteral(": etapa write"),
        order + QStringLiteral(": etapa journal"),
        order + QStringLiteral(": etapa hub"),
        order + QStringLiteral(
                    " (operador): guardado no diário; Zoru: sem resposta; FALHA AO FALAR COM A ZORU: O "
                    "SERVIDOR RESPONDEU COM O STATUS 503. | URL: "),
        order + QStringLiteral(": etapa hub"),
        order + QStringLiteral(": etapa commit"),
        order + QStringLiteral(" (diário): gravado no PDV, código ") +
            orderRows(o.orderId).value(0)[QStringLiteral("CODIGO")].toString() +
            QStringLiteral("; Zoru: 204\r\n"),
        QStringLiteral("BALCAO 1 diario: 1 gravado(s), 0 já no PDV, 0 de volta à lista, 0 aguardando\r\n"),
    };
    // The search resumes after the previous match, so the second "etapa hub" cannot be satisfied
    // by the first. Unrelated lines in between are tolerated.
    qsizetype at = 0;
    for (const QString& event : expected) {
        const qsizetype found = log.indexOf(event, at);
        ASSERT_GE(found, 0) << "missing, in this order: " << event.toStdString() << "\n" << log.toStdString();
        at = found + event.size();
    }
}
