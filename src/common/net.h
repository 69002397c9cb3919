#pragma once

#include <QString>

// Tries a real TCP connection to `address` (an http URL, or host[:port]) within `timeoutMs`,
// waiting in a local event loop so the window keeps painting. `defaultPort` applies when the
// address names none.
bool tcpReachable(const QString& address, int defaultPort, int timeoutMs);
