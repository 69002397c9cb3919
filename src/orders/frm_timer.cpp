// The one-second polling tick.
#include "app/unt_PRINCIPAL.h"

void TfrmPRINCIPAL::TimerTimer() {}
