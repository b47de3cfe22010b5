// Pages that send their headers and the start of their body, then nothing until the test ends:
// loads that never finish. Declared after the server it is added to, so it is released first:
// its end lets every stalled answer go and waits till each has left it.
#pragma once
#include "support/Gate.h"
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <httplib.h>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

struct StallingPages {
    Gate gate;
    std::atomic<int> asked{0};
    // What each page sends before it stalls; a page of links stalls with its links shown.
    std::string start = "<html><head><title>stalled</title></head><body><p>begun";
    // What each page sends when the gate opens, before it ends: a page that was only slow.
    std::string end;
    StallingPages() = default;
    StallingPages(const StallingPages &) = delete;
    StallingPages &operator=(const StallingPages &) = delete;
    ~StallingPages()
    {
        gate.release();
        // An answer let go still reads this object (its gate, its end) on the server's thread.
        std::unique_lock<std::mutex> l(mu_);
        answersEnded_.wait_for(l, std::chrono::seconds(30), [this] { return answers_ == 0; });
    }
    void addTo(httplib::Server &s, const std::string &pattern)
    {
        s.Get(pattern, [this](const httplib::Request &req, httplib::Response &res) {
            {
                std::lock_guard<std::mutex> l(mu_);
                log_.emplace_back(req.path, std::chrono::system_clock::now());
                ++answers_;
            }
            ++asked;
            // Held by the answer's writer: it goes when the server has done with the answer.
            std::shared_ptr<void> answering(nullptr, [this](void *) {
                std::lock_guard<std::mutex> l(mu_);
                --answers_;
                answersEnded_.notify_all();
            });
            // The type in capitals: the server compresses "text/..." (matching its case) and would
            // hold the start back in its compressor until the end, which never comes.
            res.set_chunked_content_provider("Text/HTML", [this, answering](size_t offset, httplib::DataSink &sink) {
                if (offset == 0) {
                    sink.write(start.data(), start.size());
                    return true;
                }
                gate.waitOpen();
                if (!end.empty()) sink.write(end.data(), end.size());
                sink.done();
                return true;
            });
        });
    }
    // When Path was first asked for, on the wall clock that a page's Date.now() reads; the
    // clock's epoch when it was not.
    std::chrono::system_clock::time_point askedAt(const std::string &path)
    {
        std::lock_guard<std::mutex> l(mu_);
        for (const auto &[p, at] : log_)
            if (p == path) return at;
        return {};
    }

private:
    std::mutex mu_;
    std::condition_variable answersEnded_;
    int answers_ = 0;
    std::vector<std::pair<std::string, std::chrono::system_clock::time_point>> log_;
};
