#pragma once

#include "common/wait.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <functional>
#include <memory>

// A synthetic click on the window: posted to the window's thread now, it is handled only once that
// thread is back in its own event loop, neither busy nor inside a wait that holds the operator's
// input (where a real click would wait too). `handler` runs then, with the milliseconds the click
// waited.
inline void postClick(std::function<void(qint64 waitedMs)> handler)
{
    auto since = std::make_shared<QElapsedTimer>();
    since->start();
    auto attempt = std::make_shared<std::function<void()>>();
    *attempt = [since, handler, weak = std::weak_ptr<std::function<void()>>(attempt)] {
        if (inputHeld()) {
            // Held: looked at again as soon as the wait lets events through.
            if (auto again = weak.lock())
                QTimer::singleShot(1, [again] { (*again)(); });
            return;
        }
        handler(since->elapsed());
    };
    QTimer::singleShot(0, [attempt] { (*attempt)(); });
}
