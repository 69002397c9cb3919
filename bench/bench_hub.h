#pragma once

#include "zoru_sim.h"

#include <memory>

// Starts the simulator with the sample orders on a free loopback port and points the hub client's
// homologation pair (URL and key) at it.
std::unique_ptr<zorusim::Simulator> startBenchHub(int latencyMs);

// The process's resident memory in kB, from /proc/self/status (-1 when it cannot be read).
long residentKb();
