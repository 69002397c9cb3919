// The hand-off's commit on the hub, told apart by what the hub may have done.
#include "common/errors.h"
#include "hub/ZoruUNT.h"
#include "pos/handoff.h"
#include "pos/journal.h"

namespace pos {

CommitNoHub commitNoHub(bool producao)
{
    return [producao](const JournalEntry& e) {
        ResultadoCommit r;
        // The shared state the commit reads, set right before it from the entry's own values.
        ZoruIdAtual = e.zoruId;
        OrderIdAtual = e.orderId();
        TRetornos ret;
        try {
            HubClient->putCommitFeed(producao, ret);
            r.status = ret.cod_retorno;
        } catch (const HubNotSentError& err) {
            r.tipo = ResultadoCommit::Tipo::NaoEnviado;
            r.erro = err.text();
        } catch (const HubError& err) {
            r.tipo = ResultadoCommit::Tipo::TalvezEnviado;
            r.erro = err.text();
        }
        return r;
    };
}

} // namespace pos
