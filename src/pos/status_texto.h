#pragma once

#include <QString>

namespace pos {
// The status text shown for a hub status code (empty for an unknown code), as the order list
// shows it. Stands in for statusText() of ui/status_vocabulary.h until both are built together.
QString statusTexto(const QString& code);
} // namespace pos
