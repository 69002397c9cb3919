#pragma once

#include "pos_fixture.h"

// Makes the order the selected one in the main window, as the list and the details load leave it.
void selectInWindow(const postest::Order& o);
