#include "bench_hub.h"

#include "hub/hub_state.h"

#include <QFile>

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

long residentKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}
