// Loading the selected order into the details panel and the item list.
#include "app/unt_PRINCIPAL.h"

void TfrmPRINCIPAL::cl_PedidosClick() {}

void TfrmPRINCIPAL::cl_PedidosKeyUp(int) {}
