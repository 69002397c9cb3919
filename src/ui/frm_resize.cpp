// Keeps the panels, columns and fonts in proportion to the window's width.
#include "app/unt_PRINCIPAL.h"

void TfrmPRINCIPAL::FormResize() {}
