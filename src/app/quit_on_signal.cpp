#include "app/quit_on_signal.h"

#include "app/unt_PRINCIPAL.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSocketNotifier>
#include <atomic>

#ifndef Q_OS_WIN
#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace quitsignal {

#ifndef Q_OS_WIN
namespace {

int g_pipe[2] = {-1, -1};
std::atomic<bool> g_installed{false};
QSocketNotifier* g_notifier = nullptr;

// Only what a signal handler may do: one byte to the window's thread.
extern "C" void onQuitSignal(int)
{
    const int saved = errno;
    const char b = 1;
    [[maybe_unused]] const auto n = ::write(g_pipe[1], &b, 1);
    errno = saved;
}

void setHandlers()
{
    struct sigaction sa = {};
    sa.sa_handler = onQuitSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &sa, nullptr);
    ::sigaction(SIGTERM, &sa, nullptr);
}

} // namespace

void install()
{
    if (g_installed.load())
        return;
    if (::pipe(g_pipe) != 0)
        return;
    for (int fd : g_pipe) {
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
    g_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read);
    QObject::connect(g_notifier, &QSocketNotifier::activated, [] {
        char buffer[16];
        while (::read(g_pipe[0], buffer, sizeof buffer) > 0) {
        }
        // As the tray menu's "Sair": the main window closes and the program ends.
        if (frmPRINCIPAL)
            frmPRINCIPAL->SairClick();
        else
            QCoreApplication::quit();
    });
    g_installed.store(true);
    setHandlers();
}

void reinstall()
{
    if (g_installed.load())
        setHandlers();
}

void uninstall()
{
    if (!g_installed.exchange(false))
        return;
    ::signal(SIGINT, SIG_DFL);
    ::signal(SIGTERM, SIG_DFL);
    delete g_notifier;
    g_notifier = nullptr;
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
}
#else
// Windows: the end of the session reaches Qt as a message, and Qt closes the application.
void install()
{
}
void reinstall()
{
}
void uninstall()
{
}
#endif

} // namespace quitsignal
