// What the window benchmarks measure the window thread by: its CPU time in each pass of the
// event loop, and a wait in a real event loop (the code measured runs nested loops of its own).
#pragma once
#include <QAbstractEventDispatcher>
#include <QEventLoop>
#include <QObject>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>

inline double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

inline double wallMs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Asks every few milliseconds, so that the poll adds little to a short time.
inline bool waitFor(const std::function<bool()> &done, int timeoutMs)
{
    if (done()) return true;
    QEventLoop loop;
    QTimer poll, bound;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done()) loop.quit();
    });
    QObject::connect(&bound, &QTimer::timeout, &loop, &QEventLoop::quit);
    bound.setSingleShot(true);
    poll.start(2);
    bound.start(timeoutMs);
    loop.exec();
    return done();
}

// The longest pass of the window thread's event loop while it is on: the thread's CPU time
// between two of the dispatcher's marks (it wakes, it is about to block). Blocked, the thread
// spends no CPU time, so a pass's time is its own work, and nested loops (the program's waits
// for the engine) end a pass where they block. The wall time of a pass, from waking to
// blocking, is kept beside it. Verbose, every pass over 50 ms is printed with its end's time
// since the start.
class PassWatch {
public:
    explicit PassWatch(bool verbose = false) : verbose_(verbose)
    {
        QAbstractEventDispatcher *d = QAbstractEventDispatcher::instance();
        QObject::connect(d, &QAbstractEventDispatcher::awake, d, [this] { mark(true); }, Qt::DirectConnection);
        QObject::connect(d, &QAbstractEventDispatcher::aboutToBlock, d, [this] { mark(false); }, Qt::DirectConnection);
    }
    void start()
    {
        on_ = true;
        maxCpu_ = maxWall_ = 0;
        lastCpu_ = threadCpuMs();
        lastWall_ = t0_ = wallMs();
        awake_ = true;
    }
    struct Result {
        double cpuMs, wallMs;
    };
    Result stop()
    {
        mark(false);
        on_ = false;
        return {maxCpu_, maxWall_};
    }

private:
    void mark(bool awake)
    {
        if (!on_) return;
        const double c = threadCpuMs(), w = wallMs();
        if (verbose_ && c - lastCpu_ > 50) std::printf("    pass of %.0f ms CPU ending at %.0f ms\n", c - lastCpu_, w - t0_);
        maxCpu_ = std::max(maxCpu_, c - lastCpu_);
        if (awake_) maxWall_ = std::max(maxWall_, w - lastWall_);
        lastCpu_ = c;
        lastWall_ = w;
        awake_ = awake;
    }
    bool verbose_, on_ = false, awake_ = false;
    double lastCpu_ = 0, lastWall_ = 0, t0_ = 0, maxCpu_ = 0, maxWall_ = 0;
};
