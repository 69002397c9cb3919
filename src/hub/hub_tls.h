#pragma once

#include <QSslConfiguration>

// The TLS configuration of the hub's requests: the system's CA store plus the extra CA certificate
// of CertificadoExtra. Reading the system store takes a good part of a second's frame budget (some
// hundred certificates parsed), so it is read once per run on a worker thread; the configuration
// is built again only when CertificadoExtra or its file changes.
namespace hubtls {

// Starts reading the system's store in the background, if not started yet.
void preload();

// The configuration for the next request. The first call of a run may wait for the store, without
// freezing the window. Raises HubNotSentError when the extra certificate cannot be read. When the
// trust list has changed since the last call, `trustChanged` is set (kept-alive connections were
// verified against the old list).
QSslConfiguration configuration(bool* trustChanged = nullptr);

// How many times the system's store has been read in this run (benchmarks and tests check it stays 1).
int systemStoreReads();

} // namespace hubtls
