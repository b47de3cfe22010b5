// Pages that send their headers and the start of their body, then nothing until the test ends:
// loads that never finish. Declared after the server it is added to, so it is released first.
#pragma once
#include "support/Gate.h"
#include <atomic>
#include <httplib.h>
#include <string>

struct StallingPages {
    Gate gate;
    std::atomic<int> asked{0};
    void addTo(httplib::Server &s, const std::string &pattern)
    {
        s.Get(pattern, [this](const httplib::Request &, httplib::Response &res) {
            ++asked;
            res.set_chunked_content_provider("text/html", [this](size_t offset, httplib::DataSink &sink) {
                if (offset == 0) {
                    const std::string head = "<html><head><title>stalled</title></head><body><p>begun";
                    sink.write(head.data(), head.size());
                    return true;
                }
                gate.waitOpen();
                sink.done();
                return true;
            });
        });
    }
};
