/*
 * Runs the hub simulator as a console program. The command line is turned into a zorusim::Options,
 * from which one Simulator is built and started; the main thread then only waits for SIGINT or
 * SIGTERM and stops it. Errors go to stderr, and the exit code tells the stage: 2 for a bad option
 * value, 1 for a failed start, 0 after a stop by signal.
 */
#include "zoru_sim.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <stdexcept>

namespace {

// The one thing the signal handlers touch: a volatile sig_atomic_t is a type that a handler may
// portably write.
volatile std::sig_atomic_t g_stop = 0;

// Gives the fallback only when the option is absent from the command line. A value that is not a
// whole number, or is below zero, throws with the option's name: "--latency abc" ends the program
// instead of running with 0.
int intOption(const QCommandLineParser& p, const char* name, int fallback)
{
    if (!p.isSet(QLatin1String(name)))
        return fallback;
    bool ok = false;
    const int v = p.value(QLatin1String(name)).toInt(&ok);
    if (!ok || v < 0)
        throw std::runtime_error(std::string("valor inválido para --") + name);
    return v;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral("zoru-sim: hub Zoru local (API de pedidos em /v2/orders/)"));
    p.addHelpOption();
    p.addOptions({
        {"port", "Porta (padrão 8080; 0: qualquer porta livre).", "n", "8080"},
        {"bind", "Endereço (padrão 127.0.0.1).", "endereço", "127.0.0.1"},
        {"tls-cert", "Certificado do servidor (PEM): liga HTTPS.", "arquivo"},
        {"tls-key", "Chave privada do certificado (PEM).", "arquivo"},
        {"token", "integration-token aceito (ou a variável ZORU_SIM_TOKEN).", "chave"},
        {"orders", "Pasta dos pedidos (um JSON por pedido).", "pasta", ZORU_SIM_ORDERS_DIR},
        {"latency", "Atraso por requisição, em ms.", "ms"},
        {"feed-status", "Status forçado no feed (403, 404, 500, 503...).", "status"},
        {"order-status", "Status forçado na consulta de pedido.", "status"},
        {"put-status", "Status forçado nos PUT (commit, rastreio, entrega, fatura).", "status"},
        {"after-commit-status", "O commit age no feed e responde este status (-1: nunca responde).",
         "status"},
        {"repeated-commit-status", "Resposta a um commit de entradas que já saíram do feed (padrão 204).",
         "status"},
        {"garbage", "Feed e consulta respondem um corpo que não é JSON."},
        {"arrival-every", "Um novo pedido chega a cada N segundos.", "s"},
        {"fixed-dates", "Os pedidos mantêm as datas dos arquivos (sem isso, o mais novo chegou há poucos "
                        "minutos)."},
    });
    // Handles --help and unknown options by itself, ending the process there, so the code below
    // sees only known options.
    p.process(app);

    zorusim::Options o;
    try {
        // A default declared with addOptions does not make isSet() true, so without --port it is
        // this 8080 that counts; keep it equal to the one shown in the help.
        o.port = intOption(p, "port", 8080);
        o.bind = p.value(QStringLiteral("bind")).toStdString();
        o.certFile = p.value(QStringLiteral("tls-cert")).toStdString();
        o.keyFile = p.value(QStringLiteral("tls-key")).toStdString();
        // The command line wins over the environment variable; with neither, the token that
        // Options starts with stays.
        if (p.isSet(QStringLiteral("token")))
            o.token = p.value(QStringLiteral("token")).toStdString();
        else if (qEnvironmentVariableIsSet("ZORU_SIM_TOKEN"))
            o.token = qEnvironmentVariable("ZORU_SIM_TOKEN").toStdString();
        o.ordersDir = p.value(QStringLiteral("orders")).toStdString();
        o.latencyMs = intOption(p, "latency", 0);
        o.feedStatus = intOption(p, "feed-status", 0);
        o.orderStatus = intOption(p, "order-status", 0);
        o.putStatus = intOption(p, "put-status", 0);
        // -1 is a valid choice here but intOption refuses negatives, so it is recognised by its
        // text first. Any other value, such as 500, takes the usual path.
        o.afterCommitStatus = p.value(QStringLiteral("after-commit-status")) == QLatin1String("-1")
                                  ? -1
                                  : intOption(p, "after-commit-status", 0);
        o.repeatedCommitStatus = intOption(p, "repeated-commit-status", 0);
        o.garbage = p.isSet(QStringLiteral("garbage"));
        o.arrivalSeconds = intOption(p, "arrival-every", 0);
        o.fixedDates = p.isSet(QStringLiteral("fixed-dates"));
    } catch (const std::exception& e) {
        std::cerr << "zoru-sim: " << e.what() << "\n";
        return 2;
    }
    // Static, so the callback can use it without a capture. It keeps lines logged from different
    // threads from mixing.
    static std::mutex out;
    o.onLog = [](const std::string& line) {
        std::lock_guard lock(out);
        std::cout << line << std::endl;
    };

    zorusim::Simulator sim(o);
    try {
        sim.start();
    } catch (const std::exception& e) {
        std::cerr << "zoru-sim: " << e.what() << "\n";
        return 1;
    }
    std::cout << "zoru-sim ouvindo em " << sim.baseUrl() << " (" << sim.feedSize() << " eventos no feed)"
              << std::endl;
    // The handlers only set the flag; the stop itself runs on the main thread, since little else
    // is allowed inside a signal handler.
    std::signal(SIGINT, [](int) { g_stop = 1; });
    std::signal(SIGTERM, [](int) { g_stop = 1; });
    // The flag is looked at every 100 ms, so a signal may take about that long to be acted on.
    while (!g_stop)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    sim.stop();
    return 0;
}
