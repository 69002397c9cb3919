#pragma once

class TfrmPRINCIPAL;

// Empties the details panel: no order header, the amount lines with their bare titles.
void resetDetailsPanel(TfrmPRINCIPAL& f);

// Makes the item list paint its rows from the item table through the window's row template.
void prepareItemRows(TfrmPRINCIPAL& f);
