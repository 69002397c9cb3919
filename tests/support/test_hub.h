#pragma once

#include "zoru_sim.h"

#include <QString>
#include <memory>

// A zoru-sim on a free loopback port, serving the sample orders (sim/orders), wired into the hub
// client state: both endpoint pairs point at it with its key, the extra CA is cleared.
class TestHub {
public:
    explicit TestHub(bool tls = false, zorusim::Options options = {});
    ~TestHub();

    zorusim::Simulator& sim() { return *m_sim; }
    QString baseUrl() const;

private:
    std::unique_ptr<zorusim::Simulator> m_sim;
};

// A CA and a server certificate for 127.0.0.1 made once per test run by scripts/sim-cert; the
// folder holds ca.pem, server.pem and server-key.pem.
QString simCertDir();
