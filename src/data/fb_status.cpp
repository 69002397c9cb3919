/*
 * Turns the client library's error reports into exceptions and puts a time limit on calls that use
 * an attachment. FbStatus owns one status vector, and check() converts its content into a DbError.
 * fbRun() chooses by thread how to wait: the application's main thread goes through
 * runWithoutFreezing(), others call directly or under a watch thread. When the limit passes, the
 * attachment is aborted, so the caller gets kFbCallTimedOut and the connection is no longer
 * usable.
 */
#include "data/fb_status.h"

#include "common/errors.h"
#include "common/wait.h"
#include "data/fb_library.h"

#include <QCoreApplication>
#include <QThread>
#include <condition_variable>
#include <mutex>
#include <thread>

using namespace Firebird;

IMaster* fbMaster()
{
    return fbLoadMaster();
}

IUtil* fbUtil()
{
    return fbMaster()->getUtilInterface();
}

// Loads the library if needed, so creating a status can itself throw.
FbStatus::FbStatus() : m_status(fbMaster()->getStatus()), m_wrapper(m_status)
{
}

FbStatus::~FbStatus()
{
    m_status->dispose();
}

// Warnings alone do not count as a failure.
bool FbStatus::failed() const
{
    return (m_wrapper.getState() & IStatus::STATE_ERRORS) != 0;
}

QString FbStatus::message() const
{
    char buffer[2048] = {};
    fbUtil()->formatStatus(buffer, sizeof(buffer) - 1, &m_wrapper);
    // The server speaks the attachment's character set, ISO8859_1.
    return QString::fromLatin1(buffer, static_cast<int>(qstrnlen(buffer, sizeof(buffer)))).trimmed();
}

void FbStatus::check()
{
    if (!failed())
        return;
    const QString text = message();
    std::vector<long> codes;
    // The vector holds (argument kind, value) pairs; the error codes follow isc_arg_gds.
    for (const ISC_STATUS* v = m_wrapper.getErrors(); v && *v != isc_arg_end; v += 2)
        if (v[0] == isc_arg_gds)
            codes.push_back(long(v[1]));
    // Text and codes were copied out first, since this empties the vector.
    m_wrapper.init();
    throw DbError(text, codes);
}

namespace {
int g_callBoundMs = 10000;
}

void setFbCallBoundMs(int ms)
{
    g_callBoundMs = ms;
}

int fbCallBoundMs()
{
    return g_callBoundMs;
}

namespace {

// Closes the client's side of the connection: the waiting call returns with an error.
void abortAttachment(Firebird::IAttachment* attachment)
{
    FbStatus st;
    attachment->cancelOperation(&st, fb_cancel_abort);
}

// A worker's call, bounded as the window's are: a watch beside it aborts the attachment once the
// bound has passed. True when it did.
bool runWatched(const std::function<void()>& work, Firebird::IAttachment* attachment, int boundMs)
{
    std::mutex m;
    std::condition_variable cv;
    bool ended = false;
    bool aborted = false;
    std::thread watch([&] {
        std::unique_lock lock(m);
        // The condition also covers work that ended before the wait began: the watch then returns
        // at once.
        if (!cv.wait_for(lock, std::chrono::milliseconds(boundMs), [&] { return ended; })) {
            aborted = true;
            abortAttachment(attachment);
        }
    });
    auto stopWatch = [&] {
        {
            std::lock_guard lock(m);
            ended = true;
        }
        cv.notify_all();
        // The watch uses this function's local variables, so it must finish before they go.
        watch.join();
    };
    try {
        work();
    } catch (...) {
        stopWatch();
        // The error is just the effect of the abort; returning true lets fbRun() report the
        // timeout in its place.
        if (aborted)
            return true;
        throw;
    }
    stopWatch();
    return aborted;
}

} // namespace

void fbRun(const std::function<void()>& work, Firebird::IAttachment* attachment)
{
    QCoreApplication* app = QCoreApplication::instance();
    // With no attachment there is nothing to abort, so the call runs without a limit.
    if (!attachment) {
        fbRun(work);
        return;
    }
    const bool onWindowThread = app && QThread::currentThread() == app->thread();
    const bool overrun = onWindowThread ? runWithoutFreezing(work, g_callBoundMs,
                                                             [attachment] { abortAttachment(attachment); })
                                        : runWatched(work, attachment, g_callBoundMs);
    // Raised even if the work finished just as the limit passed, because the attachment has been
    // cut off. The seconds are whole: 2500 ms shows as 2.
    if (overrun)
        throw DbError(
            QStringLiteral("O BANCO DE DADOS NÃO RESPONDEU EM %1 SEGUNDOS.").arg(g_callBoundMs / 1000),
            {kFbCallTimedOut});
}

void fbRun(const std::function<void()>& work)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (app && QThread::currentThread() == app->thread())
        runWithoutFreezing(work);
    else
        work();
}
