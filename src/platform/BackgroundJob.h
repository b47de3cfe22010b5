// One piece of work off the window thread at a time for a page: the work runs on the pool of
// platform/OffWindowThread.h, and its result comes back to the owner on the window thread. The
// owner waits for a running job when it goes away.
#pragma once
#include "platform/OffWindowThread.h"
#include <QObject>
#include <functional>

class BackgroundJob {
public:
    explicit BackgroundJob(QObject *owner) : owner_(owner) {}
    ~BackgroundJob() { running_.waitForFinished(); }
    BackgroundJob(const BackgroundJob &) = delete;
    BackgroundJob &operator=(const BackgroundJob &) = delete;

    bool running() const { return busy_; }

    // False (nothing started) while another job runs.
    template <class R>
    bool start(std::function<R()> work, std::function<void(const R &)> done)
    {
        if (busy_) return false;
        busy_ = true;
        running_ = platform::OffWindowStart(owner_, std::move(work), [this, done = std::move(done)](R r) {
            busy_ = false;
            done(r);
        });
        return true;
    }

private:
    QObject *owner_;
    QFuture<void> running_;
    bool busy_ = false;
};
