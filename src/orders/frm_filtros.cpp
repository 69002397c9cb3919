// The status stage and status filter controls.
#include "app/unt_PRINCIPAL.h"
#include "common/busy.h"
#include "common/wait.h"
#include "orders/stage_entries.h"
#include "widgets/controls.h"

#include <QComboBox>

void TfrmPRINCIPAL::rg_FILTROClick()
{
    // The rebuild waits for the hub: never inside another operation's wait.
    if (BusyGuard::deferIfBusy(this, QStringLiteral("filter"), &TfrmPRINCIPAL::rg_FILTROClick))
        return;
    const QString before = cb_Filtro->currentText();
    cb_Filtro->clear();
    cb_Filtro->addItems(stages::entries(rg_FILTRO->itemIndex()));
    cb_Filtro->setCurrentIndex(0);
    // Same selection as before: the list already shows it.
    if (cb_Filtro->currentText() == before)
        return;
    cl_Pedidos->setItemCount(0);
    letWindowPaint(); // the emptied lists, before the rebuild reads the hub
    ListaPedidos();
}

void TfrmPRINCIPAL::cb_FiltroChange()
{
    if (BusyGuard::deferIfBusy(this, QStringLiteral("filter"), &TfrmPRINCIPAL::cb_FiltroChange))
        return;
    cl_Pedidos->setItemCount(0);
    cl_Itens->setItemCount(0);
    resetDetailsPanel();
    letWindowPaint(); // the emptied lists, before the rebuild reads the hub
    ListaPedidos();
}
