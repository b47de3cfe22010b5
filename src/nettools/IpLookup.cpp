#include "nettools/IpLookup.h"
#include "platform/OffWindowThread.h"

#include <arpa/inet.h>
#include <functional>
#include <netdb.h>

namespace {

constexpr int kLookupWaitMs = 15000;

// The resolver cannot be interrupted: a lookup that outlives the wait finishes into nothing, and
// the program's end does not wait for it. The wait is on the outside, so the window takes input
// meanwhile.
std::string waitFor(std::function<std::string()> Work)
{
    return platform::OffWindowLookup(kLookupWaitMs, std::move(Work)).value_or(std::string());
}

} // namespace

void GetIPFromHostName(const std::string &Name, std::string &IP)
{
    IP.clear();
    if (Name.empty()) return;
    IP = waitFor([Name] {
        addrinfo hints{};
        hints.ai_family = AF_INET; // no AI_ADDRCONFIG: with only loopback up it fails hosts-file names
        hints.ai_socktype = SOCK_STREAM;
        addrinfo *res = nullptr;
        if (::getaddrinfo(Name.c_str(), nullptr, &hints, &res) != 0 || !res) return std::string();
        char buf[INET_ADDRSTRLEN] = {};
        ::inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in *>(res->ai_addr)->sin_addr, buf, sizeof buf);
        ::freeaddrinfo(res);
        return std::string(buf);
    });
}

void GetHostNameFromIP(const std::string &IP, std::string &Name)
{
    Name.clear();
    if (IP.empty()) return;
    Name = waitFor([IP] {
        sockaddr_in sin{};
        sin.sin_family = AF_INET;
        if (::inet_pton(AF_INET, IP.c_str(), &sin.sin_addr) != 1) return std::string();
        char host[NI_MAXHOST];
        if (::getnameinfo(reinterpret_cast<sockaddr *>(&sin), sizeof sin, host, sizeof host, nullptr, 0, NI_NAMEREQD) != 0)
            return std::string();
        return std::string(host);
    });
}
