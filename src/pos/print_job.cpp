/*
 * Runs a printout with a time limit and words the notice for one that outlasts it. The limit is a
 * single process-wide value, shared by the wait and the message.
 */
#include "pos/print_job.h"

#include "common/platform.h"
#include "common/wait.h"

#include <atomic>

namespace pos {

namespace {
std::atomic<long long> g_boundMs{30000};
}

std::chrono::milliseconds printBound()
{
    return std::chrono::milliseconds(g_boundMs.load());
}

void setPrintBound(std::chrono::milliseconds bound)
{
    g_boundMs.store(bound.count());
}

PrintEnd printWithinBound(const QStringList& lines)
{
    Platform* p = &platform();
    // The job captures the lines by value because it may still be printing after this call has
    // returned and the caller's list is gone.
    return runOrLeaveRunning([p, lines] { p->printLines(lines); }, int(g_boundMs.load()))
               ? PrintEnd::Printed
               : PrintEnd::LeftRunning;
}

QString printerSilentMessage(const QString& orderId)
{
    const QString which =
        orderId.isEmpty() ? QStringLiteral("DO PEDIDO") : QStringLiteral("DO PEDIDO Nº %1").arg(orderId);
    // Whole seconds by integer division: 30000 ms reads as 30, 1500 ms as 1.
    return QStringLiteral(
               "A IMPRESSÃO %1\rNÃO TERMINOU EM %2 SEGUNDOS.\rELA SEGUE SOZINHA: CONFIRA\rSE SAIU NA "
               "IMPRESSORA!!!")
        .arg(which)
        .arg(printBound().count() / 1000);
}

} // namespace pos
