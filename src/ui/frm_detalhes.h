#pragma once

class TfrmPRINCIPAL;

// Empties the details panel: no order header, the amount lines with their bare titles.
void resetDetailsPanel(TfrmPRINCIPAL& f);
