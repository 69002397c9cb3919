// Orders kept in this workstation's journal, written to the point of sale without a click: after
// the first paint and after every refresh while any wait.
#include "app/unt_ATENCAO.h"
#include "app/unt_PRINCIPAL.h"
#include "common/busy.h"
#include "common/errors.h"
#include "data/unt_DM.h"
#include "pos/handoff.h"
#include "pos/journal.h"
#include "settings/settings.h"

#include <QApplication>
#include <QFile>

void TfrmPRINCIPAL::resolvePendingHandOffs(bool always)
{
    pos::Journal journal;
    // Cheap enough for every refresh: a look at one folder.
    if (journal.count() == 0 && !QFile::exists(pos::legacyRecoveryFile()))
        return;
    BusyGuard busy;
    const bool producao = ModoProducao != 0;
    Tdm_Velcarion_Zoru& dm = *dm_Velcarion_Zoru;

    pos::ResultadoResolucao r;
    QString semBanco;
    // A fresh connection, as each hand-off takes: the last one may have died with the fault that
    // left these orders waiting.
    if (!dm.abrirConexao()) {
        semBanco = QStringLiteral("O BANCO DE DADOS DO PDV NÃO PÔDE SER ABERTO.");
        r.pendentes = journal.count();
    } else {
        try {
            pos::GravadorPdv gravador(*dm.ConexaoBanco);
            r = pos::resolverPendentes(gravador, journal, pos::commitNoHub(producao));
        } catch (const ZoruError& e) {
            semBanco = e.text();
            r.pendentes = journal.count();
        }
    }
    if (QCoreApplication::closingDown())
        return;

    QStringList lines;
    if (r.gravados > 0)
        lines << QStringLiteral("%1 PEDIDO(S) GUARDADO(S) NESTA ESTAÇÃO FORAM GRAVADOS NO PDV.")
                     .arg(r.gravados);
    for (const QString& aside : r.separados)
        lines << QStringLiteral("UM ARQUIVO DE PEDIDO GUARDADO ESTAVA DANIFICADO E FOI SEPARADO EM:\r%1")
                     .arg(aside);
    if (r.pendentes > 0) {
        lines << QStringLiteral("%1 PEDIDO(S) AGUARDANDO GRAVAÇÃO NO PDV NESTA ESTAÇÃO:").arg(r.pendentes);
        lines << r.falhas;
        if (!semBanco.isEmpty())
            lines << semBanco;
        lines << QStringLiteral("NOVA TENTATIVA A CADA ATUALIZAÇÃO DA LISTA!!!");
    }
    // Told once per change, not at every refresh while the same orders wait for the same reason.
    const QString message = lines.join(QLatin1Char('\r'));
    const QString shown = m_pendingShown;
    m_pendingShown = r.pendentes > 0 ? message : QString();
    if (message.isEmpty() || (!always && message == shown && r.gravados == 0 && r.separados.isEmpty()))
        return;
    showAttention(message);
}
