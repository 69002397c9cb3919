// Hand-off of the selected order to the point of sale.
#include "app/unt_PRINCIPAL.h"

void TfrmPRINCIPAL::SpBTN_FaturarClick() {}
