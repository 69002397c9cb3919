#include "bench_hub.h"

#include "hub/hub_state.h"

std::unique_ptr<zorusim::Simulator> startBenchHub(int latencyMs)
{
    zorusim::Options o;
    o.ordersDir = ZORU_SOURCE_DIR "/sim/orders";
    o.latencyMs = latencyMs;
    auto sim = std::make_unique<zorusim::Simulator>(o);
    sim->start();
    UrlHomologacao = QString::fromStdString(sim->baseUrl());
    ChaveHomologacao = QString::fromLatin1(o.token.c_str());
    return sim;
}
