// The order list rebuild from the hub's feed.
#include "app/unt_PRINCIPAL.h"

void TfrmPRINCIPAL::ListaPedidos() {}
