#pragma once

#include "tls_front.h"
#include "zoru_sim.h"

#include <QString>
#include <QTemporaryDir>
#include <memory>

// How the program reaches the test hub.
enum class HubRoad {
    Http,       // plain HTTP, straight to the simulator
    Https,      // TLS straight to the simulator, which offers no HTTP/2: HTTP/1.1
    Http2,      // nginx in front: TLS with HTTP/2 offered beside HTTP/1.1
    Http1Front, // nginx in front offering HTTP/1.1 alone
};

// A zoru-sim on a free loopback port, serving the sample orders (sim/orders), wired into the hub
// client state: both endpoint pairs point at it with its key. Straight to the simulator the extra CA
// is cleared (a test decides the trust); through the nginx front it is the simulator's CA.
class TestHub {
public:
    explicit TestHub(bool tls = false, zorusim::Options options = {})
        : TestHub(tls ? HubRoad::Https : HubRoad::Http, std::move(options))
    {
    }
    explicit TestHub(HubRoad road, zorusim::Options options = {});
    ~TestHub();

    zorusim::Simulator& sim() { return *m_sim; }
    QString baseUrl() const;
    // Stops the front (the hub's address then refuses connections); the simulator goes on.
    void stopFront();

private:
    std::unique_ptr<zorusim::Simulator> m_sim;
    std::unique_ptr<QTemporaryDir> m_frontDir;
    std::unique_ptr<zorusim::TlsFront> m_front;
    int m_frontPort = 0;
};

// The name of a road, for test traces.
const char* roadName(HubRoad road);

// A CA and a server certificate for 127.0.0.1 made once per test run by scripts/sim-cert; the
// folder holds ca.pem, server.pem and server-key.pem, and the refused certificates with the same
// key: expired.pem, not-yet-valid.pem, other-host.pem.
QString simCertDir();
