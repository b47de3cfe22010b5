/*
 * Sends one ICMP echo request per Ping and fills Reply from the answer that matches it: an echo
 * reply, a time-exceeded report or an unreachable report. Open chooses a datagram ICMP socket
 * where the system grants one, else a raw one, and records the kind; readAnswers and
 * readDatagramErrors parse what arrives according to that kind. Ping builds and sends the packet,
 * then polls once, and runs an EngineWait woken by a socket notifier only if nothing matched yet.
 * Sending and matching share id_ and seq_, and sentAt_ is the base of every round-trip time.
 */
#include "nettools/IcmpEcho.h"

#include "nettools/IpLookup.h"
#include "platform/EngineWait.h"

#include <QSocketNotifier>

#include <algorithm>

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <linux/errqueue.h>
#include <netinet/in.h>
#include <netinet/ip.h>
#include <netinet/ip_icmp.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Bytes of fixed pattern after the ICMP header; the packet is the header plus these, checksummed
// as one.
constexpr std::size_t kPayload = 56;

// A steady clock, so round-trip times and the remaining wait are not thrown off by wall-clock
// changes.
long long nowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Internet checksum: big-endian 16-bit words are summed, an odd last byte is padded with zero,
// carries are folded back in and the sum is complemented. For bytes 08 00 00 01 the sum is 0x0801
// and the result is 0xF7FE, which htons turns back into wire order.
std::uint16_t checksum(const unsigned char *p, std::size_t n)
{
    std::uint32_t sum = 0;
    for (; n > 1; p += 2, n -= 2) sum += std::uint32_t(p[0]) << 8 | p[1];
    if (n) sum += std::uint32_t(p[0]) << 8;
    while (sum >> 16) sum = (sum & 0xffff) + (sum >> 16);
    return htons(std::uint16_t(~sum));
}

// netAddr is in network order, as s_addr holds it; if inet_ntop fails, the zeroed buffer yields
// "".
std::string dotted(std::uint32_t netAddr)
{
    in_addr a{};
    a.s_addr = netAddr;
    char buf[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &a, buf, sizeof buf);
    return buf;
}

// Time exceeded gives 4 only with code 0 (in transit). Any unreachable code gives 3, and every
// other type, including time exceeded with another code, gives 1.
int statusOf(int type, int code)
{
    if (type == ICMP_ECHOREPLY) return 0;
    if (type == ICMP_TIME_EXCEEDED && code == 0) return 4;
    if (type == ICMP_DEST_UNREACH) return 3;
    return 1;
}

// Non-blocking, so each recvmsg returns at once and the wait can poll; close-on-exec keeps the
// socket out of child processes.
int openSocket(int type)
{
    int fd = ::socket(AF_INET, type | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_ICMP);
    return fd;
}

} // namespace

// Cancel stops a wait still in progress before the descriptor is closed.
TIcmpEcho::~TIcmpEcho()
{
    Cancel();
    close();
}

// Resetting kind_ lets a later Open make the choice of socket again.
void TIcmpEcho::close()
{
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    kind_ = Kind::None;
}

bool TIcmpEcho::Open()
{
    if (fd_ >= 0) return true;
    // The datagram kind first: it needs no privilege where the group range allows it.
    if ((fd_ = openSocket(SOCK_DGRAM)) >= 0) {
        kind_ = Kind::Datagram;
        // IP_RECVERR puts ICMP reports about our sends on the error queue, and IP_RECVTTL attaches
        // each packet's time-to-live as ancillary data; both are read back in readDatagramErrors
        // and readAnswers.
        const int on = 1;
        ::setsockopt(fd_, SOL_IP, IP_RECVERR, &on, sizeof on);
        ::setsockopt(fd_, SOL_IP, IP_RECVTTL, &on, sizeof on);
    } else if ((fd_ = openSocket(SOCK_RAW)) >= 0) {
        kind_ = Kind::Raw;
    } else {
        // fd_ already holds -1 from the failed socket call.
        kind_ = Kind::None;
        return false;
    }
    // A raw socket sees every ICMP packet of the host: the identifier tells ours apart.
    id_ = std::uint16_t((::getpid() ^ reinterpret_cast<std::uintptr_t>(this)) & 0xffff);
    return true;
}

void TIcmpEcho::Cancel()
{
    cancelled_ = true;
    if (wait_) wait_->stop();
}

void TIcmpEcho::Ping()
{
    Reply = TIcmpReply{};
    cancelled_ = false;
    if (!Open()) throw EIcmpError("ICMP echo is not permitted here");
    in_addr dst{};
    if (::inet_pton(AF_INET, Host.c_str(), &dst) != 1) throw EIcmpError("not a dotted address: " + Host);
    // Set on every call, as the trace changes TTL between probes.
    const int ttl = TTL;
    if (::setsockopt(fd_, SOL_IP, IP_TTL, &ttl, sizeof ttl) != 0)
        throw EIcmpError(std::string("IP_TTL: ") + std::strerror(errno));

    // Reports left over from earlier probes would otherwise fail this send.
    if (kind_ == Kind::Datagram) readDatagramErrors(0);

    // Pre-increment makes the first sequence 1; readDatagramErrors takes 0 to mean "drain only".
    const std::uint16_t seq = ++seq_;
    unsigned char packet[sizeof(icmphdr) + kPayload] = {};
    auto *h = reinterpret_cast<icmphdr *>(packet);
    h->type = ICMP_ECHO;
    h->code = 0;
    h->un.echo.id = htons(id_);
    h->un.echo.sequence = htons(seq);
    for (std::size_t i = 0; i < kPayload; ++i) packet[sizeof(icmphdr) + i] = static_cast<unsigned char>(0x10 + i);
    // The checksum is computed while its own field is still zero.
    h->checksum = checksum(packet, sizeof packet);

    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr = dst;
    // Taken just before sendto, so the send itself counts in the round trip.
    sentAt_ = nowMs();
    if (::sendto(fd_, packet, sizeof packet, 0, reinterpret_cast<sockaddr *>(&to), sizeof to) < 0)
        throw EIcmpError(std::string("sendto: ") + std::strerror(errno));

    // A first poll without waiting: an answer already queued is taken without running the event
    // loop.
    if (!readAnswers(seq, dst.s_addr)) {
        // An answer from the network: the user's input is taken, so that the trace's stop stays
        // in reach (the trace refuses to begin again meanwhile).
        const long long left = sentAt_ + ReceiveTimeout - nowMs();
        // If the send took longer than the time-out, left is negative; it is clamped to 0.
        platform::EngineWait wait(platform::Input::Taken, int(std::max(0LL, left)));
        QSocketNotifier notifier(fd_, QSocketNotifier::Read);
        wait.wakeOn(&notifier, &QSocketNotifier::activated);
        bool answered = false;
        // Exposes the wait to Cancel and Waiting for as long as it runs.
        wait_ = &wait;
        // The predicate short-circuits on answered, so after a match the socket is not read again.
        if (!cancelled_)
            wait.run([&] { return answered || (answered = readAnswers(seq, dst.s_addr)); }, [this] { return cancelled_; });
        wait_ = nullptr;
        // Time-out or Cancel: status 2 with the elapsed time.
        if (!answered) {
            Reply = TIcmpReply{};
            Reply.RoundTripTime = int(nowMs() - sentAt_);
            Reply.Status = 2;
        }
    }
}

// Reads the error queue one report at a time until recvmsg fails on the empty queue. With seq 0
// every report is discarded. Otherwise it returns at the first ICMP report about our echo with
// that sequence, and reports about other sequences are consumed and lost.
bool TIcmpEcho::readDatagramErrors(std::uint16_t seq)
{
    for (;;) {
        unsigned char data[512];
        unsigned char control[512];
        sockaddr_in from{};
        iovec iov{data, sizeof data};
        msghdr msg{};
        msg.msg_name = &from;
        msg.msg_namelen = sizeof from;
        msg.msg_iov = &iov;
        msg.msg_iovlen = 1;
        msg.msg_control = control;
        msg.msg_controllen = sizeof control;
        const ssize_t n = ::recvmsg(fd_, &msg, MSG_ERRQUEUE | MSG_DONTWAIT);
        if (n < 0) return false;
        const sock_extended_err *ee = nullptr;
        int ttl = 0;
        for (cmsghdr *c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
            if (c->cmsg_level != SOL_IP) continue;
            // ee points into control, which stays valid only inside this pass of the loop.
            if (c->cmsg_type == IP_RECVERR) ee = reinterpret_cast<const sock_extended_err *>(CMSG_DATA(c));
            else if (c->cmsg_type == IP_TTL) std::memcpy(&ttl, CMSG_DATA(c), sizeof ttl);
        }
        if (!seq || !ee || ee->ee_origin != SO_EE_ORIGIN_ICMP) continue;
        // The error carries the request it reports on: our own echo with its sequence.
        if (std::size_t(n) < sizeof(icmphdr)) continue;
        const auto *sent = reinterpret_cast<const icmphdr *>(data);
        if (sent->type != ICMP_ECHO || ntohs(sent->un.echo.sequence) != seq) continue;
        // The offender is the host that sent the report, such as the router where the time-to-live
        // ran out.
        const auto *offender = reinterpret_cast<const sockaddr_in *>(SO_EE_OFFENDER(ee));
        Reply.Address = offender->sin_family == AF_INET ? dotted(offender->sin_addr.s_addr) : "0.0.0.0";
        Reply.RoundTripTime = int(nowMs() - sentAt_);
        // ttl stays 0 when no IP_TTL message came with the report.
        Reply.TTL = ttl;
        Reply.Status = statusOf(ee->ee_type, ee->ee_code);
        return true;
    }
}

// Checks the error queue before the ordinary queue, then reads until a match or until the queue is
// empty; every packet that does not match is dropped.
bool TIcmpEcho::readAnswers(std::uint16_t seq, std::uint32_t dst)
{
    if (kind_ == Kind::Datagram && readDatagramErrors(seq)) return true;
    for (;;) {
        unsigned char data[1500];
        unsigned char control[256];
        sockaddr_in from{};
        iovec iov{data, sizeof data};
        msghdr msg{};
        msg.msg_name = &from;
        msg.msg_namelen = sizeof from;
        msg.msg_iov = &iov;
        msg.msg_iovlen = 1;
        msg.msg_control = control;
        msg.msg_controllen = sizeof control;
        const ssize_t n = ::recvmsg(fd_, &msg, MSG_DONTWAIT);
        if (n < 0) return false;
        if (kind_ == Kind::Datagram) {
            // The kernel hands this socket only the echo replies to its own identifier.
            if (std::size_t(n) < sizeof(icmphdr)) continue;
            const auto *h = reinterpret_cast<const icmphdr *>(data);
            // A datagram socket delivers the ICMP message without its IP header.
            if (h->type != ICMP_ECHOREPLY || ntohs(h->un.echo.sequence) != seq) continue;
            int ttl = 0;
            for (cmsghdr *c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c))
                if (c->cmsg_level == SOL_IP && c->cmsg_type == IP_TTL) std::memcpy(&ttl, CMSG_DATA(c), sizeof ttl);
            Reply.Address = dotted(from.sin_addr.s_addr);
            Reply.RoundTripTime = int(nowMs() - sentAt_);
            Reply.TTL = ttl;
            Reply.Status = 0;
            return true;
        }
        // Raw: an IP header, then the ICMP message.
        if (std::size_t(n) < sizeof(iphdr)) continue;
        const auto *ip = reinterpret_cast<const iphdr *>(data);
        // ihl counts 32-bit words: 5 gives a 20-byte header.
        const std::size_t hl = std::size_t(ip->ihl) * 4;
        if (std::size_t(n) < hl + sizeof(icmphdr)) continue;
        const auto *h = reinterpret_cast<const icmphdr *>(data + hl);
        bool ours = false;
        // A reply must carry our identifier and sequence and come from dst. ICMP_ECHO is skipped
        // because a raw socket can also see echo requests.
        if (h->type == ICMP_ECHOREPLY) {
            ours = ntohs(h->un.echo.id) == id_ && ntohs(h->un.echo.sequence) == seq && ip->saddr == dst;
        } else if (h->type != ICMP_ECHO) {
            // A report quotes the datagram it is about: its IP header and its first 8 bytes.
            const std::size_t inner = hl + sizeof(icmphdr);
            if (std::size_t(n) < inner + sizeof(iphdr)) continue;
            const auto *qip = reinterpret_cast<const iphdr *>(data + inner);
            const std::size_t qhl = std::size_t(qip->ihl) * 4;
            // The 8 quoted bytes are enough to hold the quoted echo's identifier and sequence.
            if (qip->protocol != IPPROTO_ICMP || std::size_t(n) < inner + qhl + 8) continue;
            const auto *q = reinterpret_cast<const icmphdr *>(data + inner + qhl);
            // The quoted request must have been ours and addressed to dst.
            ours = q->type == ICMP_ECHO && ntohs(q->un.echo.id) == id_ && ntohs(q->un.echo.sequence) == seq &&
                   qip->daddr == dst;
        }
        if (!ours) continue;
        Reply.Address = dotted(ip->saddr);
        Reply.RoundTripTime = int(nowMs() - sentAt_);
        // The time-to-live comes from the answer's own IP header.
        Reply.TTL = ip->ttl;
        Reply.Status = statusOf(h->type, h->code);
        return true;
    }
}

// Blocks in GetIPFromHostName, which waits with the window still taking events; an empty result
// becomes an exception.
std::string TIcmpEcho::HostNameToAddress(const std::string &Name)
{
    std::string ip;
    GetIPFromHostName(Name, ip);
    if (ip.empty()) throw EIcmpError("no address for " + Name);
    return ip;
}

// Same as above for the reverse lookup; a name that cannot be resolved raises EIcmpError.
std::string TIcmpEcho::AddressToHostName(const std::string &Address)
{
    std::string name;
    GetHostNameFromIP(Address, name);
    if (name.empty()) throw EIcmpError("no host name for " + Address);
    return name;
}
