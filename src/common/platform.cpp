#include "common/platform.h"

#include "common/errors.h"
#include "common/net.h"

#include <QDebug>

Platform::~Platform() = default;

namespace {

// Used until the program or a test installs its own: does what can be done without windows.
class HeadlessPlatform : public Platform {
public:
    void playSound(const QString&) override {}
    bool isConnected(const QString& address) override { return tcpReachable(address, 80, 5000); }
    void messageBox(const QString& text) override { qWarning().noquote() << text; }
    void printLines(const QStringList&) override
    {
        throw PrintError(QStringLiteral("Nenhuma impressora disponível."));
    }
    void setBusy(bool) override {}
};

HeadlessPlatform g_headless;
Platform* g_platform = &g_headless;

} // namespace

Platform& platform()
{
    return *g_platform;
}

Platform* setPlatform(Platform* p)
{
    Platform* old = g_platform;
    g_platform = p ? p : &g_headless;
    return old;
}
