#include "common/busy.h"

#include <QTimer>
#include <vector>

namespace {
int g_depth = 0;
std::vector<std::function<void()>> g_pending;
}  // namespace

BusyGuard::BusyGuard() { ++g_depth; }

BusyGuard::~BusyGuard()
{
    if (--g_depth == 0 && !g_pending.empty()) {
        // Run after the current handler has unwound, never inside the guarded operation.
        QTimer::singleShot(0, [] {
            if (g_depth != 0)
                return;
            auto pending = std::move(g_pending);
            g_pending.clear();
            for (auto& fn : pending)
                fn();
        });
    }
}

bool BusyGuard::active() { return g_depth > 0; }

void BusyGuard::whenIdle(std::function<void()> fn)
{
    if (g_depth == 0)
        fn();
    else
        g_pending.push_back(std::move(fn));
}
