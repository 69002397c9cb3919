// Orders kept in this workstation's journal, written to the point of sale without a click: after
// the first paint and after every refresh while any wait.
#include "app/unt_PRINCIPAL.h"
#include "common/busy.h"
#include "common/errors.h"
#include "data/fb_library.h"
#include "data/own_schema.h"
#include "data/unt_DM.h"
#include "hub/hub_state.h"
#include "pos/commit_deadline.h"
#include "pos/handoff.h"
#include "pos/journal.h"
#include "pos/journal_lane.h"
#include "pos/pos_writer.h"
#include "settings/settings.h"
#include "widgets/unt_ATENCAO.h"

#include <QApplication>
#include <QPointer>

// Hands the last refresh to a resolution as evidence. A refresh that brought no list gives the
// default view, which tells nothing, so a failed read is never taken for an empty page.
pos::FeedView TfrmPRINCIPAL::feedJustRead() const
{
    return m_lastRefresh.gotList() ? pos::FeedView::fromEntries(m_lastRefresh.feed, m_lastRefresh.pageSize)
                                   : pos::FeedView();
}

// Runs a round without feed evidence: the default view answers CannotTell for every entry.
void TfrmPRINCIPAL::resolvePendingHandOffs(bool always)
{
    resolvePendingHandOffs(always, pos::FeedView());
}

void TfrmPRINCIPAL::resolvePendingHandOffs(bool always, const pos::FeedView& feed)
{
    // Whether anything waits is looked at on the lane too: the folder may be on a slow share.
    if (!m_journalLane)
        m_journalLane = std::make_unique<pos::JournalLane>();
    // The mode and the station are read here, when the round is asked for, and travel with it
    // together with the feed view.
    pos::ResolutionRound round;
    round.always = always;
    round.feed = feed;
    round.production = ModoProducao != 0;
    round.station = ConfigEstacao;
    // The report comes back through a callback and the window may be gone by then; the QPointer
    // turns null in that case and the report is dropped.
    QPointer<TfrmPRINCIPAL> self(this);
    m_journalLane->resolve(this, std::move(round), [self](const pos::ResolutionReport& report) {
        // A report whose round did not run is passed over whole, so the remembered message stays
        // as it was.
        if (self && report.ran)
            self->tellResolution(report);
    });
}

// Builds one text from the round's result, one part per kind of news, then decides whether it
// differs enough from the last one to interrupt the operator.
void TfrmPRINCIPAL::tellResolution(const pos::ResolutionReport& report)
{
    const bool always = report.always;
    const pos::ResolutionResult& r = report.result;
    const QString& noDatabase = report.noDatabase;

    QStringList lines;
    // Ids 12 and 15 become "Nº 12, Nº 15".
    auto numbers = [](const QStringList& ids) {
        QStringList out;
        for (const QString& id : ids)
            out << QStringLiteral("Nº ") + id;
        return out.join(QStringLiteral(", "));
    };
    if (r.written > 0)
        lines << QStringLiteral("GUARDADO(S) NESTA ESTAÇÃO E GRAVADO(S)\rAGORA NO PDV: %1.")
                     .arg(numbers(r.writtenIds));
    if (!r.leftOnFeed.isEmpty())
        lines << QStringLiteral(
                     "A ZORU NÃO TIROU DA LISTA: %1.\rNADA FOI GRAVADO NO PDV;\rELE(S) CONTINUA(M) "
                     "NA LISTA DA ZORU!!!")
                     .arg(numbers(r.leftOnFeed));
    for (const QString& file : r.unreadable)
        lines << QStringLiteral(
                     "UM ARQUIVO DE PEDIDO GUARDADO NÃO PODE\rSER LIDO AGORA (FICA ONDE ESTÁ):\r%1")
                     .arg(file);
    for (const QString& aside : r.setAside)
        lines << QStringLiteral("UM ARQUIVO DE PEDIDO GUARDADO ESTAVA DANIFICADO E FOI SEPARADO EM:\r%1")
                     .arg(aside);
    if (r.left > 0) {
        lines << QStringLiteral("%1 PEDIDO(S) AGUARDANDO GRAVAÇÃO NO PDV NESTA ESTAÇÃO:").arg(r.left);
        lines << r.failures;
        if (!noDatabase.isEmpty())
            lines << noDatabase;
        lines << QStringLiteral("NOVA TENTATIVA A CADA ATUALIZAÇÃO DA LISTA!!!");
    }
    // Told once per change, not at every refresh while the same orders wait for the same reason.
    const QString message = lines.join(QLatin1Char('\r'));
    // The old text is taken before it is replaced. The new one is remembered only while orders
    // wait; with none left the memory is cleared, so a later wait is told even in the same words.
    const QString shown = m_pendingShown;
    m_pendingShown = r.left > 0 ? message : QString();
    // A database that would not take the program's tables: told once, with whatever else is new.
    const QString schemaNotice = ownschema::takeNotice();
    if (!schemaNotice.isEmpty())
        showAttention(schemaNotice);
    // An empty message is never shown, even with `always`. Otherwise a repeated text is held back
    // only if nothing was written, set aside or left on the feed in this round, since those are
    // events and not a continuing wait.
    if (message.isEmpty() ||
        (!always && message == shown && r.written == 0 && r.setAside.isEmpty() && r.leftOnFeed.isEmpty()))
        return;
    showAttention(message);
}

// Settles one kept order on the operator's word: dropped, or sent again. Each path only fills
// `message`, shown once at the end.
void TfrmPRINCIPAL::settleKeptByHand(const QString& orderId, bool sendAgain)
{
    // While other work is under way the call is put off and repeated later with the same
    // arguments, provided the window still exists.
    if (BusyGuard::deferIfBusy(QStringLiteral("settle-by-hand"),
                               [self = QPointer<TfrmPRINCIPAL>(this), orderId, sendAgain] {
                                   if (self)
                                       self->settleKeptByHand(orderId, sendAgain);
                               }))
        return;
    pos::Journal journal;
    QString message;
    {
        // The guard and the journal turn live in this block only, so both are released before the
        // history is refreshed and the message shown.
        BusyGuard busy;
        // The turn comes before any change to the journal. If it is not obtained within the bound,
        // nothing is touched and the operator is told that a round is under way.
        const pos::JournalTurn turn = pos::JournalTurn::takeWaiting(QDeadlineTimer(pos::kJournalTurnWaitMs));
        if (!turn.held()) {
            message = pos::roundUnderWayText(orderId);
        } else if (!sendAgain) {
            // Dropping needs no database, so it is decided before a connection is opened; `why` is
            // the message when it fails.
            QString why;
            message =
                pos::dropKept(journal, orderId, why)
                    ? QStringLiteral("O ENVIO GUARDADO DO PEDIDO Nº %1 FOI DESCARTADO.\rNADA FOI GRAVADO "
                                     "NO PDV; O PEDIDO FICA NA LISTA DA ZORU, SE ELA AINDA O TIVER.")
                          .arg(orderId)
                    : why;
        } else if (!dm_Velcarion_Zoru->openConnection()) {
            // A problem with the Firebird client explains more than the general text, which is
            // used only when there is none.
            message = fbClientProblem();
            if (message.isEmpty())
                message = QStringLiteral("O BANCO DE DADOS DO PDV NÃO PÔDE SER ABERTO.");
        } else {
            try {
                pos::PosWriter writer(*dm_Velcarion_Zoru->ConexaoBanco, ConfigEstacao);
                const pos::HandOffResult r =
                    pos::sendKeptAgain(writer, journal, orderId, pos::hubCommit(ModoProducao != 0));
                // An outcome other than Sent or LeftOnFeed is told apart by its error: empty means
                // the rows were already there, otherwise the order waits on for that reason. The
                // two-argument arg() fills both places at once, so a percent sign in the error
                // stays as it is.
                message =
                    r.outcome == pos::HandOffOutcome::Sent
                        ? QStringLiteral("O PEDIDO Nº %1 FOI GRAVADO NO PDV.").arg(orderId)
                    : r.outcome == pos::HandOffOutcome::LeftOnFeed
                        ? QStringLiteral("A ZORU NÃO TIROU O PEDIDO Nº %1 DA LISTA.\rNADA FOI GRAVADO "
                                         "NO PDV; PODE SER ENVIADO DE NOVO.")
                              .arg(orderId)
                    : r.error.isEmpty()
                        ? QStringLiteral("O PEDIDO Nº %1 JÁ ESTAVA NO PDV.").arg(orderId)
                        : QStringLiteral("O PEDIDO Nº %1 CONTINUA AGUARDANDO:\r%2").arg(orderId, r.error);
            } catch (const ZoruError& e) {
                message = e.text();
            }
        }
    }
    refreshOpenHistory();
    showAttention(message);
}
