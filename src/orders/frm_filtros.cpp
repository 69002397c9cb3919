// The status stage and status filter controls.
#include "app/controls.h"
#include "app/unt_PRINCIPAL.h"
#include "orders/stage_entries.h"
#include "ui/frm_detalhes.h"

#include <QComboBox>
#include <QCoreApplication>

namespace {

// Lets the emptied lists repaint before the rebuild reads the hub.
void repaintPending()
{
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

} // namespace

void TfrmPRINCIPAL::rg_FILTROClick()
{
    // The rebuild waits for the hub: never inside another operation's wait.
    if (deferWhileBusy(QStringLiteral("filter"), &TfrmPRINCIPAL::rg_FILTROClick))
        return;
    const QString before = cb_Filtro->currentText();
    cb_Filtro->clear();
    cb_Filtro->addItems(stages::entries(rg_FILTRO->itemIndex()));
    cb_Filtro->setCurrentIndex(0);
    // Same selection as before: the list already shows it.
    if (cb_Filtro->currentText() == before)
        return;
    cl_Pedidos->setItemCount(0);
    repaintPending();
    ListaPedidos();
}

void TfrmPRINCIPAL::cb_FiltroChange()
{
    if (deferWhileBusy(QStringLiteral("filter"), &TfrmPRINCIPAL::cb_FiltroChange))
        return;
    cl_Pedidos->setItemCount(0);
    cl_Itens->setItemCount(0);
    resetDetailsPanel(*this);
    repaintPending();
    ListaPedidos();
}
