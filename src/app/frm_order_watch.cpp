// After an order load: this counter's record of it in the pharmacy's tables, and the line over the
// item list about the other counters (who else has it open, who sent it).
#include "app/unt_PRINCIPAL.h"
#include "common/busy.h"
#include "data/unt_DM.h"
#include "pharmacy/counter_lane.h"
#include "settings/settings.h"
#include "widgets/controls.h"
#include "widgets/edge_line.h"

void TfrmPRINCIPAL::showWhoElseHasOrder()
{
    // Asked for by the load, which is still under way: the record waits for its end.
    if (BusyGuard::deferIfBusy(this, QStringLiteral("order watch"), &TfrmPRINCIPAL::showWhoElseHasOrder))
        return;
    // The order as the load left it, taken before the wait.
    const QString orderId = loadedOrderId;
    if (orderId.isEmpty() || !dm_Velcarion_Zoru || cl_Itens->itemCount() == 0)
        return;
    // On the pharmacy's lane; the same look says whether "Imprimir Pedido" prints a second copy,
    // so the button never waits on the database.
    counterLane().orderOpened(this, ConfigEstacao, orderId,
                              [this, orderId](const pos::CounterLane::Opened& o) {
                                  // Another order loaded (or the panel emptied) meanwhile: this is not about
                                  // it.
                                  if (loadedOrderId != orderId || cl_Itens->itemCount() == 0)
                                      return;
                                  m_secondCopyFor = orderId;
                                  m_secondCopyLine = o.printedBefore && o.printedBefore->printed
                                                         ? pos::secondCopyLine(*o.printedBefore)
                                                         : QString();
                                  m_watchLine->showText(o.watchLine);
                              });
}
