// The conference printout of the selected order.
#include "app/unt_PRINCIPAL.h"

void TfrmPRINCIPAL::SpBTN_ImprimirClick() {}
