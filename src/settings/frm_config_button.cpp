// The main window's settings button.
#include "app/unt_PRINCIPAL.h"
#include "settings/unt_CONFIG.h"
#include "widgets/controls.h"

#include <QTimer>

void TfrmPRINCIPAL::spBTNConfigClick()
{
    // No refresh reads the settings while they change.
    if (Timer->isActive())
        Timer->stop();
    setStayOnTop(this, false);
    if (frmConfiguracoes) {
        // What the settings file holds, never the built-in values: closing saves what shows.
        frmConfiguracoes->fillFromSettings();
        setStayOnTop(frmConfiguracoes, true);
        frmConfiguracoes->exec();
    }
}
