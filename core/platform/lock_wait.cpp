/*
 * Polls a non-blocking lock attempt until it succeeds or the time limit passes and the handler
 * declines another round. The limit is atomic and the handler sits behind a mutex, so both can be
 * changed from other threads while a wait runs.
 */
#include "core/platform/lock_wait.h"

#include <QThread>

#include <QElapsedTimer>
#include <atomic>
#include <mutex>

namespace vatrix::platform {

namespace {
std::atomic<int> g_waitMs{10000};
std::mutex g_handlerMutex;
LockTimeoutHandler g_handler;
}  // namespace

int LockWaitMilliseconds()
{
    return g_waitMs.load();
}

void SetLockWaitMilliseconds(int milliseconds)
{
    g_waitMs.store(milliseconds < 0 ? 0 : milliseconds);
}

void SetLockTimeoutHandler(LockTimeoutHandler handler)
{
    std::lock_guard<std::mutex> guard(g_handlerMutex);
    g_handler = std::move(handler);
}

bool WaitForLock(const std::function<bool()> &tryLock, const QString &resource)
{
    for (;;) {
        QElapsedTimer timer;
        timer.start();
        int pauseMs = 1;
        const int limit = LockWaitMilliseconds();
        for (;;) {
            if (tryLock())
                return true;
            // Checked after the attempt, so a limit of 0 still gives one try.
            if (timer.elapsed() >= limit)
                break;
            QThread::msleep(static_cast<unsigned long>(pauseMs));
            // Pauses run 1, 2, 4, 8, 16, 32, 64 and then 50 ms.
            pauseMs = pauseMs < 50 ? pauseMs * 2 : 50;
        }
        // The copy lets the handler run outside the mutex, so it may itself call
        // SetLockTimeoutHandler without a deadlock.
        LockTimeoutHandler handler;
        {
            std::lock_guard<std::mutex> guard(g_handlerMutex);
            handler = g_handler;
        }
        if (!handler || !handler(resource))
            return false;
    }
}

QString LockTimeoutQuestion(const QString &resource)
{
    // Rounds the limit up to whole seconds: 1500 ms reads as 2.
    return QStringLiteral("\r%1 este folosit de alt utilizator (poate de pe alt calculator) de mai mult de %2 secunde."
                          "\rMai astept?")
        .arg(resource)
        .arg((LockWaitMilliseconds() + 999) / 1000);
}

QString LockTimeoutError(const QString &resource)
{
    return QStringLiteral("%1 este folosit de alt utilizator. Operatia nu a fost facuta; incercati mai tarziu.")
        .arg(resource);
}

}  // namespace vatrix::platform
