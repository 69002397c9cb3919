// The status stage and status filter controls.
#include "app/unt_PRINCIPAL.h"

void TfrmPRINCIPAL::rg_FILTROClick() {}

void TfrmPRINCIPAL::cb_FiltroChange() {}
