#pragma once

#include <QStringList>

// The status entries the filter drop-down offers for each stage of the stage radio group
// (0 "Iniciados", 1 "Em processo", 2 "Finalizados"). "Todos" is offered only in the first stage
// as the window starts and after it comes back from the tray.
namespace stages {
QStringList names();
QStringList entries(int stage, bool withTodos = false);
} // namespace stages
