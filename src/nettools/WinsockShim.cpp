/*
 * Emulates a Winsock-style socket and name-lookup API on POSIX sockets and the Qt event loop. Each
 * socket is an integer handle mapped to a TEntry holding the descriptor and its registration
 * state. wsaAsyncSelect turns on QSocketNotifiers, whose callbacks post TMessageEvents to a
 * TSocketWindow, which passes them to its target's WindowProc. Name lookups run off the calling
 * thread and return as TAnswerEvents to a receiver object owned by the application; the receiver
 * fills the caller's buffer and sends the reply message. A start-up count set by WSAStartup must
 * be positive before the handle and lookup calls work, and Api() holds the replaceable table that
 * GetProcAddress hands out.
 */
#include "nettools/WinsockShim.h"
#include "platform/OffWindowThread.h"

#include <QCoreApplication>
#include <QEvent>
#include <QSocketNotifier>
#include <QTimer>

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <memory>
#include <mutex>
#include <netdb.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace wsock {

namespace {

// ---- messages and the hidden window -------------------------------------------------------------

const QEvent::Type kMessageEvent = QEvent::Type(QEvent::registerEventType());

// Carries a message id and its two parameters across the Qt event queue. fromSelect_ lets
// TSocketWindow::event drop a readiness notice whose handle was closed after the notice was
// posted; PostMessage passes INVALID_SOCKET, so its events are never dropped.
class TMessageEvent : public QEvent {
public:
    TMessageEvent(unsigned msg, std::uintptr_t w, std::intptr_t l, TSocket fromSelect)
        : QEvent(kMessageEvent), msg_(msg), w_(w), l_(l), fromSelect_(fromSelect) {}
    unsigned msg_;
    std::uintptr_t w_;
    std::intptr_t l_;
    TSocket fromSelect_; // a readiness notice for this handle, dropped once the handle is closed
};

// ---- start-up count and last error ---------------------------------------------------------------

int g_startups = 0;
// Each thread reads only the error that its own calls set.
thread_local int t_lastError = 0;
// Milliseconds a stream connect may stay pending before connectDone reports ETIMEDOUT;
// SetConnectTimeout restores 21000 for any value that is not positive.
int g_connectTimeoutMs = 21000;
// Set by the receiver's event filter when the application gets a Quit event; QuitRequested reports
// it.
bool g_quitRequested = false;

void setError(int e) { t_lastError = e; }

// True while WSAStartup calls outnumber WSACleanup calls. Otherwise it sets WSANOTINITIALISED, so
// the caller's WSAGetLastError explains the failed call.
bool started()
{
    if (g_startups > 0) return true;
    setError(WSANOTINITIALISED);
    return false;
}

// ---- handles -------------------------------------------------------------------------------------

struct TEntry {
    int fd = -1;
    bool stream = true;
    // Set the first time wsaAsyncSelect makes the descriptor O_NONBLOCK, and never cleared.
    bool nonBlocking = false;
    // A QPointer goes null when the window is destroyed; postSelect and updateNotifiers then stop
    // posting and watching for this socket.
    QPointer<TSocketWindow> window;
    unsigned msg = 0;
    // The FD_* bits given to wsaAsyncSelect; events outside the mask are never posted.
    long mask = 0;
    // Set by wsConnect on a stream socket until connectDone runs; while it is set, updateNotifiers
    // watches only writability.
    bool connecting = false;
    // Makes updateNotifiers turn both notifiers off, so a failed connect posts its FD_CONNECT
    // error and nothing else.
    bool connectFailed = false;
    bool listening = false;
    bool readArmed = true;   // FD_READ / FD_ACCEPT may be posted
    bool closeSent = false;  // FD_CLOSE posted: the read side is done
    bool writeArmed = false; // a send would block: FD_WRITE when room returns
    // Set by a shutdown of the send side; sendResult passes it to ErrnoToWsa, so EPIPE then reads
    // as WSAESHUTDOWN rather than a reset.
    bool shutWrite = false;
    // Created only when first needed and destroyed in wsClosesocket before the descriptor is
    // closed.
    std::unique_ptr<QSocketNotifier> rd, wr;
    std::unique_ptr<QTimer> connectTimer;
};

// Owns the entry of every open handle; wsClosesocket erases it, and entry() finds nothing for a
// closed handle.
std::map<TSocket, std::unique_ptr<TEntry>> g_handles;
TSocket g_nextHandle = 1000; // never reused within a run, so a stale notice cannot reach a new socket

// Unlike lookupHandle it sets no error and skips the start-up check, so notifier callbacks and
// event filtering can use it quietly.
TEntry *entry(TSocket s)
{
    auto it = g_handles.find(s);
    return it == g_handles.end() ? nullptr : it->second.get();
}

TEntry *lookupHandle(TSocket s)
{
    if (!started()) return nullptr;
    TEntry *e = entry(s);
    if (!e) setError(WSAENOTSOCK);
    return e;
}

// Posts only when the window still exists and the event is in the mask, packing the event and
// error into lParam with MakeLong. The notice arrives on a later pass of the loop and records the
// handle, so the notice is dropped if the handle is closed before then.
void postSelect(TSocket s, TEntry *e, long event, int error)
{
    if (!e->window || !(e->mask & event)) return;
    QCoreApplication::postEvent(e->window, new TMessageEvent(e->msg, std::uintptr_t(s), MakeLong(int(event), error), s));
}

// Reads the socket's pending error through SO_ERROR, for example ECONNREFUSED after a refused
// connect; if getsockopt itself fails, its errno is returned instead.
int soError(int fd)
{
    int err = 0;
    socklen_t len = sizeof err;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0) return errno;
    return err;
}

// Declared ahead because onReadable and onWritable call it and it installs them as notifier
// callbacks.
void updateNotifiers(TSocket s, TEntry *e);

// Ends the connecting phase, whether readiness or the timer called it, and stops the timer so it
// cannot fire later. Success posts FD_CONNECT and then FD_WRITE, so the caller may send at once;
// failure posts only FD_CONNECT with the translated error.
void connectDone(TSocket s, TEntry *e, int err)
{
    e->connecting = false;
    if (e->connectTimer) e->connectTimer->stop();
    if (err != 0) {
        // A failed connect reports itself once and nothing after it.
        e->connectFailed = true;
        postSelect(s, e, FD_CONNECT, ErrnoToWsa(err));
    } else {
        postSelect(s, e, FD_CONNECT, 0);
        postSelect(s, e, FD_WRITE, 0);
    }
    updateNotifiers(s, e);
}

// Chooses what a read-readiness means from the entry's state: a connect error, a pending accept, a
// datagram, stream data, end of stream or a stream error.
void onReadable(TSocket s)
{
    TEntry *e = entry(s);
    if (!e) return;
    // During a connect, readability matters only if an error is pending; a clean connect is
    // reported from writability instead.
    if (e->connecting) {
        int err = soError(e->fd);
        if (err) connectDone(s, e, err);
        return;
    }
    // A readable listener means a connection is waiting. The notifier stays off until wsAccept
    // re-arms it, so one backlog yields one FD_ACCEPT per accept call.
    if (e->listening) {
        postSelect(s, e, FD_ACCEPT, 0);
        e->readArmed = false; // accept re-arms
        updateNotifiers(s, e);
        return;
    }
    // Any readable datagram socket has a datagram or an error to receive, so FD_READ is posted
    // without looking further.
    if (!e->stream) {
        postSelect(s, e, FD_READ, 0);
        e->readArmed = false;
        updateNotifiers(s, e);
        return;
    }
    // Bytes counted as waiting mean FD_READ; the notifier stays off until a recv re-arms it.
    int waiting = 0;
    if (::ioctl(e->fd, FIONREAD, &waiting) == 0 && waiting > 0) {
        postSelect(s, e, FD_READ, 0);
        e->readArmed = false; // recv re-arms
        updateNotifiers(s, e);
        return;
    }
    // No bytes counted, so peek one byte: more than 0 is data, 0 is the peer's end of stream, and
    // a hard error is a close carrying that error. closeSent then stops any further read watching.
    char c;
    ssize_t n = ::recv(e->fd, &c, 1, MSG_PEEK | MSG_DONTWAIT);
    if (n > 0) {
        postSelect(s, e, FD_READ, 0);
        e->readArmed = false;
    } else if (n == 0) {
        postSelect(s, e, FD_CLOSE, 0);
        e->closeSent = true;
    } else if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
        postSelect(s, e, FD_CLOSE, ErrnoToWsa(errno));
        e->closeSent = true;
    } else {
        int err = soError(e->fd);
        if (err) {
            postSelect(s, e, FD_CLOSE, ErrnoToWsa(err));
            e->closeSent = true;
        }
    }
    updateNotifiers(s, e);
}

// While connecting, writability ends the connect, and SO_ERROR gives its result, where 0 is
// success. Otherwise FD_WRITE is posted only when a send was refused for want of room, and
// writeArmed is cleared so each refusal yields one notice.
void onWritable(TSocket s)
{
    TEntry *e = entry(s);
    if (!e) return;
    if (e->connecting) {
        connectDone(s, e, soError(e->fd));
        return;
    }
    if (e->writeArmed) {
        e->writeArmed = false;
        postSelect(s, e, FD_WRITE, 0);
    }
    updateNotifiers(s, e);
}

// Level-triggered readiness would flood the queue: a notifier is on only while its event may be posted.
void updateNotifiers(TSocket s, TEntry *e)
{
    // QSocketNotifier needs an application object; without one no socket is watched.
    if (!QCoreApplication::instance()) return;
    // Without a window, with an empty mask or after a failed connect, both wants stay false and
    // any existing notifiers are disabled.
    bool registered = e->window && e->mask != 0 && !e->connectFailed;
    bool wantRead = false, wantWrite = false;
    if (registered) {
        if (e->connecting) {
            wantWrite = true;
        } else if (e->listening) {
            // A listener watches reads only until FD_ACCEPT is posted; wsAccept sets readArmed
            // again.
            wantRead = e->readArmed && (e->mask & FD_ACCEPT);
        } else {
            // A stream watches reads while FD_READ may be posted, or while FD_CLOSE is in the mask
            // so end of stream can be seen, and never after FD_CLOSE was posted.
            wantRead = !e->closeSent && ((e->readArmed && (e->mask & FD_READ)) || (e->mask & FD_CLOSE));
            // With FD_READ already posted, only a later recv tells whether the peer closed.
            if (!e->readArmed && (e->mask & FD_READ)) wantRead = false;
            wantWrite = e->writeArmed && (e->mask & FD_WRITE);
        }
    }
    // A notifier is made once and afterwards only enabled or disabled. The callbacks capture the
    // handle rather than the entry and look it up again, so a closed handle finds nothing.
    if (wantRead && !e->rd) {
        e->rd = std::make_unique<QSocketNotifier>(e->fd, QSocketNotifier::Read);
        QObject::connect(e->rd.get(), &QSocketNotifier::activated, [s] { onReadable(s); });
    }
    if (e->rd) e->rd->setEnabled(wantRead);
    if (wantWrite && !e->wr) {
        e->wr = std::make_unique<QSocketNotifier>(e->fd, QSocketNotifier::Write);
        QObject::connect(e->wr.get(), &QSocketNotifier::activated, [s] { onWritable(s); });
    }
    if (e->wr) e->wr->setEnabled(wantWrite);
}

// ---- lookups -------------------------------------------------------------------------------------

struct TLookupAnswer {
    int error = 0;
    std::string name;
    std::vector<std::uint32_t> addrs; // network order
};

// One pending asynchronous request. The caller's buffer is written only at delivery, so it must
// stay valid until the reply message arrives or the request is cancelled.
struct TLookup {
    QPointer<TSocketWindow> window;
    unsigned msg = 0;
    char *buf = nullptr;
    int buflen = 0;
};

// A handle leaves the map when it is delivered or cancelled; an answer arriving for a handle no
// longer in the map is dropped.
std::map<THandle, TLookup> g_lookups; // pending, not yet delivered
// Lookup handles start at 1, so startLookup can return 0 to mean failure.
THandle g_nextLookup = 1;
// Guards g_receiver between worker threads posting answers and the receiver's destructor clearing
// it.
std::mutex g_receiverMutex;
QObject *g_receiver = nullptr;

const QEvent::Type kAnswerEvent = QEvent::Type(QEvent::registerEventType());

class TAnswerEvent : public QEvent {
public:
    TAnswerEvent(THandle h, TLookupAnswer a) : QEvent(kAnswerEvent), handle(h), answer(std::move(a)) {}
    THandle handle;
    TLookupAnswer answer;
};

// Writes a host entry into buf and returns the bytes used, or -1 with nothing written when buflen
// is too small. The lone alias pointer and the pointer after the last address stay null from the
// memset, ending both lists.
int fillHostEnt(const TLookupAnswer &a, char *buf, int buflen)
{
    // Entry, alias list (empty), address pointers, addresses, name: all inside the caller's buffer.
    std::size_t n = a.addrs.size();
    // With 8-byte pointers, two addresses and the name "a.b" need sizeof(THostEnt) + 8 + 3*8 + 2*4
    // + 4 bytes, that is the entry plus 44.
    std::size_t need = sizeof(THostEnt) + sizeof(char *) + (n + 1) * sizeof(char *) + n * 4 + a.name.size() + 1;
    if (need > std::size_t(buflen)) return -1;
    std::memset(buf, 0, need);
    auto *he = reinterpret_cast<THostEnt *>(buf);
    char *p = buf + sizeof(THostEnt);
    he->h_aliases = reinterpret_cast<char **>(p);
    p += sizeof(char *);
    he->h_addr_list = reinterpret_cast<char **>(p);
    p += (n + 1) * sizeof(char *);
    for (std::size_t i = 0; i < n; ++i) {
        std::memcpy(p, &a.addrs[i], 4);
        he->h_addr_list[i] = p;
        p += 4;
    }
    std::memcpy(p, a.name.c_str(), a.name.size() + 1);
    he->h_name = p;
    he->h_addrtype = AF_INET_;
    he->h_length = 4;
    return int(need);
}

// Runs on the receiver's thread when an answer event arrives. The request is copied and erased
// before anything else, so it cannot be delivered twice. The reply goes synchronously through
// SendMessage with MakeLong(length, error); for example, a name the resolver cannot find gives
// length 0 with WSAHOST_NOT_FOUND, and a buffer too small gives 0 with WSAENOBUFS.
void deliver(THandle h, const TLookupAnswer &a)
{
    auto it = g_lookups.find(h);
    if (it == g_lookups.end()) return; // cancelled
    TLookup l = it->second;
    g_lookups.erase(it);
    if (!l.window) return;
    int len = 0, err = a.error;
    if (err == 0) {
        len = fillHostEnt(a, l.buf, l.buflen);
        if (len < 0) {
            len = 0;
            err = WSAENOBUFS;
        }
    }
    SendMessage(l.window, l.msg, std::uintptr_t(h), MakeLong(len, err));
}

// One per application, made lazily and parented to the application object so it is destroyed with
// it. Its destructor clears g_receiver under the mutex, so answers finishing afterwards are
// discarded rather than posted to a freed object.
class TLookupReceiver : public QObject {
public:
    ~TLookupReceiver() override
    {
        std::lock_guard<std::mutex> lock(g_receiverMutex);
        g_receiver = nullptr;
    }

protected:
    bool event(QEvent *e) override
    {
        if (e->type() != kAnswerEvent) return QObject::event(e);
        auto *ae = static_cast<TAnswerEvent *>(e);
        deliver(ae->handle, ae->answer);
        return true;
    }
    // Installed on the application object; it records a Quit event and returns false, so the event
    // still goes through.
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (o == QCoreApplication::instance() && e->type() == QEvent::Quit) g_quitRequested = true;
        return false;
    }
};

// Does nothing when the receiver already exists or there is no application object; the mutex keeps
// two callers from making two receivers.
void ensureReceiver()
{
    std::lock_guard<std::mutex> lock(g_receiverMutex);
    if (g_receiver || !QCoreApplication::instance()) return;
    auto *r = new TLookupReceiver;
    r->setParent(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(r);
    g_receiver = r;
}

// Called on the worker thread. Holding the lock keeps the receiver from being destroyed between
// the null check and the post; without a receiver the answer is dropped.
void postAnswer(THandle h, TLookupAnswer a)
{
    std::lock_guard<std::mutex> lock(g_receiverMutex);
    if (g_receiver) QCoreApplication::postEvent(g_receiver, new TAnswerEvent(h, std::move(a)));
}

// Translates getaddrinfo and getnameinfo codes into WSA codes, with unknown codes taken as
// host-not-found. The conditional cases cover codes that only some C libraries define.
int eaiToWsa(int rc)
{
    switch (rc) {
    case EAI_NONAME: return WSAHOST_NOT_FOUND;
    case EAI_AGAIN: return WSATRY_AGAIN;
    case EAI_FAIL: return WSANO_RECOVERY;
#ifdef EAI_NODATA
    case EAI_NODATA: return WSANO_DATA;
#endif
#ifdef EAI_ADDRFAMILY
    case EAI_ADDRFAMILY: return WSANO_DATA;
#endif
    default: return WSAHOST_NOT_FOUND;
    }
}

// Resolves IPv4 addresses only. Duplicates are removed while first-seen order is kept, the queried
// text stands in when the resolver gives no canonical name, and a result without any IPv4 address
// becomes WSANO_DATA.
TLookupAnswer resolveName(const std::string &name)
{
    TLookupAnswer a;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_CANONNAME; // no AI_ADDRCONFIG: with only loopback up it fails hosts-file names
    addrinfo *res = nullptr;
    int rc = ::getaddrinfo(name.c_str(), nullptr, &hints, &res);
    if (rc != 0) {
        a.error = eaiToWsa(rc);
        return a;
    }
    a.name = res->ai_canonname ? res->ai_canonname : name;
    for (addrinfo *p = res; p; p = p->ai_next) {
        if (p->ai_family != AF_INET) continue;
        std::uint32_t addr = reinterpret_cast<sockaddr_in *>(p->ai_addr)->sin_addr.s_addr;
        bool seen = false;
        for (auto x : a.addrs) seen = seen || x == addr;
        if (!seen) a.addrs.push_back(addr);
    }
    ::freeaddrinfo(res);
    if (a.addrs.empty()) a.error = WSANO_DATA;
    return a;
}

// NI_NAMEREQD turns an address that has no name into an error, rather than giving back its numeric
// text.
TLookupAnswer resolveAddr(std::uint32_t addr)
{
    TLookupAnswer a;
    sockaddr_in sin{};
    sin.sin_family = AF_INET;
    sin.sin_addr.s_addr = addr;
    char host[NI_MAXHOST];
    int rc = ::getnameinfo(reinterpret_cast<sockaddr *>(&sin), sizeof sin, host, sizeof host, nullptr, 0, NI_NAMEREQD);
    if (rc != 0) {
        a.error = eaiToWsa(rc);
        return a;
    }
    a.name = host;
    a.addrs.push_back(addr);
    return a;
}

// Checks its arguments, then records the request before the worker starts, so even an immediate
// answer finds its handle. It returns 0, with the error set, when Winsock is not started or the
// window or buffer is missing.
THandle startLookup(HWND w, unsigned msg, char *buf, int buflen, std::function<TLookupAnswer()> work)
{
    if (!started()) return 0;
    if (!w || !buf || buflen <= 0) {
        setError(WSAEINVAL);
        return 0;
    }
    ensureReceiver();
    THandle h = g_nextLookup++;
    g_lookups[h] = TLookup{w, msg, buf, buflen};
    // The resolver cannot be interrupted: the worker is left to finish into a dropped answer, or
    // to the system should the program end first.
    platform::OffWindowLeave([h, work = std::move(work)] { postAnswer(h, work()); });
    return h;
}

// ---- the default entry points ----------------------------------------------------------------------

int loadLibrary() { return 0; }

// Accepts any requested version, echoing it back with 0x0101 as the highest, and counts nested
// start-ups; each one needs a matching WSACleanup.
int wsaStartup(std::uint16_t version, TWSAData *data)
{
    if (data) {
        data->wVersion = version;
        data->wHighVersion = 0x0101;
    }
    ++g_startups;
    return 0;
}

// Only lowers the count; open sockets and pending lookups are left as they are.
int wsaCleanup()
{
    if (!started()) return SOCKET_ERROR;
    --g_startups;
    return 0;
}

void wsaSetLastError(int e) { setError(e); }
int wsaGetLastError() { return t_lastError; }

// Removing the request makes deliver drop the answer when the worker ends; the worker itself runs
// on. An unknown or already delivered handle gives WSAEINVAL.
int wsaCancelAsyncRequest(THandle h)
{
    if (!started()) return SOCKET_ERROR;
    if (g_lookups.erase(h) == 0) {
        setError(WSAEINVAL);
        return SOCKET_ERROR;
    }
    return 0;
}

// A null name is looked up as the empty string.
THandle wsaAsyncGetHostByName(HWND w, unsigned msg, const char *name, char *buf, int buflen)
{
    std::string n = name ? name : "";
    return startLookup(w, msg, buf, buflen, [n] { return resolveName(n); });
}

// Only a 4-byte AF_INET_ address is accepted; anything else gives WSAEINVAL before any work
// starts.
THandle wsaAsyncGetHostByAddr(HWND w, unsigned msg, const char *addr, int len, int type, char *buf, int buflen)
{
    if (!addr || len != 4 || type != AF_INET_) {
        setError(WSAEINVAL);
        return 0;
    }
    std::uint32_t a;
    std::memcpy(&a, addr, 4);
    return startLookup(w, msg, buf, buflen, [a] { return resolveAddr(a); });
}

// The first registration switches the descriptor to non-blocking. Each call replaces the window,
// message and mask, so events 0 turns watching off. writeArmed and connecting are kept as they
// were.
int wsaAsyncSelect(TSocket s, HWND w, unsigned msg, long events)
{
    TEntry *e = lookupHandle(s);
    if (!e) return SOCKET_ERROR;
    if (!e->nonBlocking) {
        int fl = ::fcntl(e->fd, F_GETFL);
        if (fl < 0 || ::fcntl(e->fd, F_SETFL, fl | O_NONBLOCK) < 0) {
            setError(ErrnoToWsa(errno));
            return SOCKET_ERROR;
        }
        e->nonBlocking = true;
    }
    e->window = w;
    e->msg = msg;
    e->mask = events;
    // A new registration reports again what already holds.
    e->readArmed = true;
    e->closeSent = false;
    updateNotifiers(s, e);
    return 0;
}

// Per-thread results of getServByName and getProtoByName; the strings keep the returned char
// pointers valid until that thread's next call overwrites them.
thread_local TServEnt t_serv;
thread_local TProtoEnt t_proto;
thread_local std::string t_servName, t_servProto, t_protoName;
thread_local char *t_noAliases[1] = {nullptr};

// The system database's port is turned to host order and stored back in network order in s_port.
// Without a database entry, only whois over tcp or no protocol resolves, to 43.
TServEnt *getServByName(const char *name, const char *proto)
{
    if (!started()) return nullptr;
    std::string n = name ? name : "";
    std::string p = proto ? proto : "";
    int port = -1;
    if (servent *se = ::getservbyname(n.c_str(), proto ? p.c_str() : nullptr)) {
        port = ntohs(std::uint16_t(se->s_port));
        t_servProto = se->s_proto ? se->s_proto : p;
    } else if (n == "whois" && (p.empty() || p == "tcp")) {
        // Minimal machines have no services database; the one service the program names.
        port = 43;
        t_servProto = "tcp";
    }
    if (port < 0) {
        setError(WSANO_DATA);
        return nullptr;
    }
    t_servName = n;
    t_serv.s_name = t_servName.data();
    t_serv.s_aliases = t_noAliases;
    t_serv.s_port = short(htons(std::uint16_t(port)));
    t_serv.s_proto = t_servProto.data();
    return &t_serv;
}

// Falls back to 6 for "tcp" and 17 for "udp" when the system has no protocol database entry.
TProtoEnt *getProtoByName(const char *name)
{
    if (!started()) return nullptr;
    std::string n = name ? name : "";
    int num = -1;
    if (protoent *pe = ::getprotobyname(n.c_str())) num = pe->p_proto;
    else if (n == "tcp") num = 6;
    else if (n == "udp") num = 17;
    if (num < 0) {
        setError(WSANO_DATA);
        return nullptr;
    }
    t_protoName = n;
    t_proto.p_name = t_protoName.data();
    t_proto.p_aliases = t_noAliases;
    t_proto.p_proto = short(num);
    return &t_proto;
}

// Per-thread buffer of the synchronous getHostByName, overwritten by that thread's next call.
thread_local char t_hostBuf[1025];

// Blocks the calling thread for the whole resolver call, then lays the answer out in the thread's
// buffer.
THostEnt *getHostByName(const char *name)
{
    if (!started()) return nullptr;
    TLookupAnswer a = resolveName(name ? name : "");
    if (a.error) {
        setError(a.error);
        return nullptr;
    }
    if (fillHostEnt(a, t_hostBuf, sizeof t_hostBuf) < 0) {
        setError(WSAENOBUFS);
        return nullptr;
    }
    return reinterpret_cast<THostEnt *>(t_hostBuf);
}

// Only IPv4 stream or datagram sockets are made; when both family and type are wrong, the family's
// code is set. SOCK_CLOEXEC keeps the descriptor from child programs.
TSocket wsSocket(int af, int type, int proto)
{
    if (!started()) return INVALID_SOCKET;
    if (af != AF_INET_ || (type != SOCK_STREAM_ && type != SOCK_DGRAM_)) {
        setError(af != AF_INET_ ? 10047 : 10044);
        return INVALID_SOCKET;
    }
    int fd = ::socket(AF_INET, (type == SOCK_STREAM_ ? SOCK_STREAM : SOCK_DGRAM) | SOCK_CLOEXEC, proto);
    if (fd < 0) {
        setError(ErrnoToWsa(errno));
        return INVALID_SOCKET;
    }
    auto e = std::make_unique<TEntry>();
    e->fd = fd;
    e->stream = type == SOCK_STREAM_;
    TSocket s = g_nextHandle++;
    g_handles[s] = std::move(e);
    return s;
}

// how 0 shuts reading, 1 writing, any other value both; every value except 0 marks the send side
// as shut.
int wsShutdown(TSocket s, int how)
{
    TEntry *e = lookupHandle(s);
    if (!e) return SOCKET_ERROR;
    int h = how == 0 ? SHUT_RD : how == 1 ? SHUT_WR : SHUT_RDWR;
    if (::shutdown(e->fd, h) != 0) {
        setError(ErrnoToWsa(errno));
        return SOCKET_ERROR;
    }
    if (how != 0) e->shutWrite = true;
    return 0;
}

// Translates Winsock option levels and names into POSIX ones; an unknown pair fails with 10042
// before any system call.
int wsSetsockopt(TSocket s, int level, int opt, const char *val, int len)
{
    TEntry *e = lookupHandle(s);
    if (!e) return SOCKET_ERROR;
    if (!val || len < 0) {
        setError(10014);
        return SOCKET_ERROR;
    }
    int rc;
    if (level == SOL_SOCKET_ && opt == SO_LINGER_) {
        if (len < 4) {
            setError(10014);
            return SOCKET_ERROR;
        }
        // The Winsock linger value is two 16-bit numbers, the on/off flag and the seconds.
        std::uint16_t pair[2];
        std::memcpy(pair, val, 4);
        linger l{pair[0] != 0, pair[1]};
        rc = ::setsockopt(e->fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
    } else if (level == IPPROTO_IP_ && opt == IP_ADD_MEMBERSHIP_) {
        if (len < 8) {
            setError(10014);
            return SOCKET_ERROR;
        }
        // The 8 bytes are copied as the multicast group followed by the interface address.
        ip_mreq m{};
        std::memcpy(&m, val, 8);
        rc = ::setsockopt(e->fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &m, sizeof m);
    } else {
        int lvl = -1, name = -1;
        if (level == SOL_SOCKET_) {
            lvl = SOL_SOCKET;
            switch (opt) {
            case SO_REUSEADDR_: name = SO_REUSEADDR; break;
            case SO_KEEPALIVE_: name = SO_KEEPALIVE; break;
            case SO_BROADCAST_: name = SO_BROADCAST; break;
            case SO_SNDBUF_: name = SO_SNDBUF; break;
            case SO_RCVBUF_: name = SO_RCVBUF; break;
            }
        } else if (level == IPPROTO_TCP_ && opt == TCP_NODELAY_) {
            lvl = IPPROTO_TCP;
            name = TCP_NODELAY;
        } else if (level == IPPROTO_IP_ && opt == IP_MULTICAST_TTL_) {
            lvl = IPPROTO_IP;
            name = IP_MULTICAST_TTL;
        }
        if (name < 0) {
            setError(10042);
            return SOCKET_ERROR;
        }
        // At most 4 bytes are copied; a one-byte value is read as an unsigned char, so length 1
        // with byte 1 gives 1 whatever the byte order.
        int v = 0;
        std::memcpy(&v, val, std::min<std::size_t>(std::size_t(len), sizeof v));
        if (len == 1) v = static_cast<unsigned char>(val[0]);
        rc = ::setsockopt(e->fd, lvl, name, &v, sizeof v);
    }
    if (rc != 0) {
        setError(ErrnoToWsa(errno));
        return SOCKET_ERROR;
    }
    return 0;
}

// A short stream write or a refused send sets writeArmed, so FD_WRITE follows once room returns;
// sending 1000 bytes when the kernel takes 600 returns 600 and later posts FD_WRITE.
int sendResult(TSocket s, TEntry *e, ssize_t n, int len)
{
    if (n >= 0) {
        if (n < len && e->stream) {
            // A short count means the buffer is full: the caller waits for FD_WRITE, as after 10035.
            e->writeArmed = true;
            updateNotifiers(s, e);
        }
        return int(n);
    }
    int err = errno;
    if (err == EAGAIN || err == EWOULDBLOCK) {
        // Winsock posts FD_WRITE only after a send was refused for want of room.
        e->writeArmed = true;
        updateNotifiers(s, e);
    }
    setError(ErrnoToWsa(err, e->shutWrite));
    return SOCKET_ERROR;
}

int wsSend(TSocket s, const char *buf, int len, int flags)
{
    TEntry *e = lookupHandle(s);
    if (!e) return SOCKET_ERROR;
    // MSG_NOSIGNAL makes a write on a closed connection fail with EPIPE rather than raise SIGPIPE.
    int f = MSG_NOSIGNAL | ((flags & MSG_OOB_) ? MSG_OOB : 0);
    return sendResult(s, e, ::send(e->fd, buf, std::size_t(std::max(len, 0)), f), len);
}

int wsSendto(TSocket s, const char *buf, int len, int flags, const sockaddr_in *to, int tolen)
{
    TEntry *e = lookupHandle(s);
    if (!e) return SOCKET_ERROR;
    int f = MSG_NOSIGNAL | ((flags & MSG_OOB_) ? MSG_OOB : 0);
    // A null destination sends on the connected peer with plain send.
    ssize_t n = to ? ::sendto(e->fd, buf, std::size_t(std::max(len, 0)), f, reinterpret_cast<const sockaddr *>(to),
                              socklen_t(std::max(tolen, 0)))
                   : ::send(e->fd, buf, std::size_t(std::max(len, 0)), f);
    return sendResult(s, e, n, len);
}

// After a receive, FD_READ may be posted again; notifiers are recomputed only when reads were off.
void rearmRead(TSocket s, TEntry *e)
{
    if (!e->readArmed) {
        e->readArmed = true;
        updateNotifiers(s, e);
    }
}

// Every receive, failed or not, re-arms reading, so the next data produces a new FD_READ.
int wsRecv(TSocket s, char *buf, int len, int flags)
{
    TEntry *e = lookupHandle(s);
    if (!e) return SOCKET_ERROR;
    int f = (flags & MSG_OOB_) ? MSG_OOB : 0;
    ssize_t n;
    if (len == 0 && e->stream) {
        // The zero-length probe: 0 once the peer's end of stream is there, else "would block".
        char c;
        n = ::recv(e->fd, &c, 1, MSG_PEEK | MSG_DONTWAIT);
        // A peek returning 0, end of stream, falls through and returns 0; any other error is
        // reported below.
        if (n > 0 || (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))) {
            setError(WSAEWOULDBLOCK);
            return SOCKET_ERROR;
        }
    } else {
        n = ::recv(e->fd, buf, std::size_t(std::max(len, 0)), f);
    }
    rearmRead(s, e);
    if (n < 0) {
        setError(ErrnoToWsa(errno));
        return SOCKET_ERROR;
    }
    return int(n);
}

int wsRecvfrom(TSocket s, char *buf, int len, int flags, sockaddr_in *from, int *fromlen)
{
    TEntry *e = lookupHandle(s);
    if (!e) return SOCKET_ERROR;
    int f = (flags & MSG_OOB_) ? MSG_OOB : 0;
    // Without from, no address is written and fromlen is left unchanged.
    socklen_t fl = fromlen ? socklen_t(*fromlen) : 0;
    ssize_t n = ::recvfrom(e->fd, buf, std::size_t(std::max(len, 0)), f, reinterpret_cast<sockaddr *>(from),
                           from ? &fl : nullptr);
    rearmRead(s, e);
    if (n < 0) {
        setError(ErrnoToWsa(errno));
        return SOCKET_ERROR;
    }
    if (fromlen) *fromlen = int(fl);
    return int(n);
}

std::uint16_t wsNtohs(std::uint16_t v) { return ntohs(v); }
std::uint16_t wsHtons(std::uint16_t v) { return htons(v); }

// readArmed is set so the listener's first waiting connection posts FD_ACCEPT.
int wsListen(TSocket s, int backlog)
{
    TEntry *e = lookupHandle(s);
    if (!e) return SOCKET_ERROR;
    if (::listen(e->fd, backlog) != 0) {
        setError(ErrnoToWsa(errno));
        return SOCKET_ERROR;
    }
    e->listening = true;
    e->readArmed = true;
    updateNotifiers(s, e);
    return 0;
}

// Supports only FIONREAD_, the count of bytes readable now, with a negative count returned as 0.
int wsIoctlsocket(TSocket s, long cmd, unsigned long *arg)
{
    TEntry *e = lookupHandle(s);
    if (!e) return SOCKET_ERROR;
    if (!arg) {
        setError(10014);
        return SOCKET_ERROR;
    }
    if (cmd != FIONREAD_) {
        setError(WSAEINVAL);
        return SOCKET_ERROR;
    }
    int n = 0;
    if (::ioctl(e->fd, FIONREAD, &n) != 0) {
        setError(ErrnoToWsa(errno));
        return SOCKET_ERROR;
    }
    *arg = (unsigned long)(std::max(n, 0));
    return 0;
}

// Returns the C library's own buffer, which its next call overwrites.
char *wsInetNtoa(in_addr a) { return ::inet_ntoa(a); }
// A null string gives INADDR_NONE_, the same result as unparsable text.
std::uint32_t wsInetAddr(const char *cp) { return cp ? ::inet_addr(cp) : INADDR_NONE_; }

// len is in and out: the buffer size going in, the address size written coming back.
int nameCall(TSocket s, sockaddr_in *name, int *len, bool peer)
{
    TEntry *e = lookupHandle(s);
    if (!e) return SOCKET_ERROR;
    if (!name || !len) {
        setError(10014);
        return SOCKET_ERROR;
    }
    socklen_t l = socklen_t(*len);
    int rc = peer ? ::getpeername(e->fd, reinterpret_cast<sockaddr *>(name), &l)
                  : ::getsockname(e->fd, reinterpret_cast<sockaddr *>(name), &l);
    if (rc != 0) {
        setError(ErrnoToWsa(errno));
        return SOCKET_ERROR;
    }
    *len = int(l);
    return 0;
}

int wsGetsockname(TSocket s, sockaddr_in *n, int *l) { return nameCall(s, n, l, false); }
int wsGetpeername(TSocket s, sockaddr_in *n, int *l) { return nameCall(s, n, l, true); }

// EINPROGRESS counts as a pending connect, and a datagram connect only sets the default peer. A
// stream is marked connecting even when connect finished at once, so FD_CONNECT always comes from
// the loop; a pending connect returns WSAEWOULDBLOCK.
int wsConnect(TSocket s, const sockaddr_in *addr, int len)
{
    TEntry *e = lookupHandle(s);
    if (!e) return SOCKET_ERROR;
    int rc = ::connect(e->fd, reinterpret_cast<const sockaddr *>(addr), socklen_t(std::max(len, 0)));
    if (rc != 0 && errno != EINPROGRESS) {
        setError(ErrnoToWsa(errno));
        return SOCKET_ERROR;
    }
    if (!e->stream) return 0;
    // Completed or pending, the outcome is reported as FD_CONNECT from the loop, as Winsock does.
    e->connecting = true;
    if (QCoreApplication::instance()) {
        e->connectTimer = std::make_unique<QTimer>();
        e->connectTimer->setSingleShot(true);
        // The timer looks the handle up again, so it acts only on a socket still open and still
        // connecting.
        QObject::connect(e->connectTimer.get(), &QTimer::timeout, [s] {
            if (TEntry *x = entry(s); x && x->connecting) connectDone(s, x, ETIMEDOUT);
        });
        e->connectTimer->start(g_connectTimeoutMs);
    }
    updateNotifiers(s, e);
    if (rc != 0) {
        setError(WSAEWOULDBLOCK);
        return SOCKET_ERROR;
    }
    return 0;
}

// The handle leaves the map first, so TMessageEvents still queued for it are dropped. Notifiers
// and the timer are destroyed before close so none watches the descriptor once it is closed.
int wsClosesocket(TSocket s)
{
    if (!started()) return SOCKET_ERROR;
    auto it = g_handles.find(s);
    if (it == g_handles.end()) {
        setError(WSAENOTSOCK);
        return SOCKET_ERROR;
    }
    std::unique_ptr<TEntry> e = std::move(it->second);
    g_handles.erase(it);
    e->rd.reset();
    e->wr.reset();
    e->connectTimer.reset();
    ::close(e->fd);
    return 0;
}

int wsBind(TSocket s, const sockaddr_in *addr, int len)
{
    TEntry *e = lookupHandle(s);
    if (!e) return SOCKET_ERROR;
    if (::bind(e->fd, reinterpret_cast<const sockaddr *>(addr), socklen_t(std::max(len, 0))) != 0) {
        setError(ErrnoToWsa(errno));
        return SOCKET_ERROR;
    }
    return 0;
}

// The listener is re-armed whether or not accept succeeded; errno is saved first because
// updateNotifiers may change it. The new entry keeps the stream default.
TSocket wsAccept(TSocket s, sockaddr_in *addr, int *len)
{
    TEntry *e = lookupHandle(s);
    if (!e) return INVALID_SOCKET;
    socklen_t l = len ? socklen_t(*len) : 0;
    int fd = ::accept4(e->fd, reinterpret_cast<sockaddr *>(addr), addr ? &l : nullptr, SOCK_CLOEXEC);
    int err = errno;
    e->readArmed = true;
    updateNotifiers(s, e);
    if (fd < 0) {
        setError(ErrnoToWsa(err));
        return INVALID_SOCKET;
    }
    if (len) *len = int(l);
    auto ne = std::make_unique<TEntry>();
    ne->fd = fd;
    TSocket ns = g_nextHandle++;
    g_handles[ns] = std::move(ne);
    // The accepted socket inherits the listener's registration.
    if (e->window) wsaAsyncSelect(ns, e->window, e->msg, e->mask & ~FD_ACCEPT);
    return ns;
}

// Maps each Winsock name in the table to its function here; Api and DefaultApi each build one
// copy.
TWinsockApi makeDefault()
{
    TWinsockApi a;
    a.Load = loadLibrary;
    a.WSAStartup = wsaStartup;
    a.WSACleanup = wsaCleanup;
    a.WSASetLastError = wsaSetLastError;
    a.WSAGetLastError = wsaGetLastError;
    a.WSACancelAsyncRequest = wsaCancelAsyncRequest;
    a.WSAAsyncGetHostByName = wsaAsyncGetHostByName;
    a.WSAAsyncGetHostByAddr = wsaAsyncGetHostByAddr;
    a.WSAAsyncSelect = wsaAsyncSelect;
    a.getservbyname = getServByName;
    a.getprotobyname = getProtoByName;
    a.gethostbyname = getHostByName;
    a.socket = wsSocket;
    a.shutdown = wsShutdown;
    a.setsockopt = wsSetsockopt;
    a.sendto = wsSendto;
    a.send = wsSend;
    a.ntohs = wsNtohs;
    a.listen = wsListen;
    a.ioctlsocket = wsIoctlsocket;
    a.inet_ntoa = wsInetNtoa;
    a.inet_addr = wsInetAddr;
    a.htons = wsHtons;
    a.getsockname = wsGetsockname;
    a.getpeername = wsGetpeername;
    a.connect = wsConnect;
    a.closesocket = wsClosesocket;
    a.bind = wsBind;
    a.accept = wsAccept;
    a.recv = wsRecv;
    a.recvfrom = wsRecvfrom;
    return a;
}

} // namespace

// ---- public --------------------------------------------------------------------------------------------

TSocketWindow::TSocketWindow() = default;
TSocketWindow::~TSocketWindow() = default;

// Drops a readiness notice whose handle no longer exists; other messages reach the target, and the
// Result of a posted message is discarded.
bool TSocketWindow::event(QEvent *e)
{
    if (e->type() != kMessageEvent) return QObject::event(e);
    auto *me = static_cast<TMessageEvent *>(e);
    if (me->fromSelect_ != INVALID_SOCKET && !entry(me->fromSelect_)) return true; // handle closed meanwhile
    TMessage m{me->msg_, me->w_, me->l_, 0};
    Deliver(m);
    return true;
}

// depth_ counts nested deliveries, so DestroySocketWindow can tell that it runs inside one; with
// no target, a SendMessage caller gets 0.
void TSocketWindow::Deliver(TMessage &m)
{
    if (!target_) return; // nothing stored yet: the default answer, 0
    ++depth_;
    target_->WindowProc(m); // the target may free itself here: it is not touched afterwards
    --depth_;
}

// Makes the lookup receiver too, so lookups and quit tracking work once any window exists.
HWND CreateSocketWindow()
{
    ensureReceiver();
    return new TSocketWindow;
}

// The target is cleared first so no later message reaches it. Inside a delivery, deletion waits
// for the event loop through deleteLater; either way the QPointers held by entries and lookups
// then become null.
void DestroySocketWindow(HWND w)
{
    if (!w) return;
    w->SetTarget(nullptr);
    if (w->Dispatching()) w->deleteLater();
    else delete w;
}

bool PostMessage(HWND w, unsigned msg, std::uintptr_t wParam, std::intptr_t lParam)
{
    if (!w) return false;
    QCoreApplication::postEvent(w, new TMessageEvent(msg, wParam, lParam, INVALID_SOCKET));
    return true;
}

// Runs the target synchronously on the calling thread and returns the Result it set.
std::intptr_t SendMessage(HWND w, unsigned msg, std::uintptr_t wParam, std::intptr_t lParam)
{
    if (!w) return 0;
    TMessage m{msg, wParam, lParam, 0};
    w->Deliver(m);
    return m.Result;
}

// A mutable table whose entries may be replaced; DefaultApi keeps the functions of this file.
TWinsockApi &Api()
{
    static TWinsockApi api = makeDefault();
    return api;
}

const TWinsockApi &DefaultApi()
{
    static const TWinsockApi api = makeDefault();
    return api;
}

// Compares Name against each listed entry of Api(), so replaced entries are what it returns. An
// unknown name gives null, with ENOSYS stored through Err when Err is given; Load is not listed.
void *GetProcAddress(const std::string &Name, int *Err)
{
    TWinsockApi &a = Api();
    void *p = nullptr;
#define VK_WSOCK_ENTRY(fn) \
    if (Name == #fn) p = reinterpret_cast<void *>(a.fn);
    VK_WSOCK_ENTRY(WSAStartup) VK_WSOCK_ENTRY(WSACleanup) VK_WSOCK_ENTRY(WSASetLastError)
    VK_WSOCK_ENTRY(WSAGetLastError) VK_WSOCK_ENTRY(WSACancelAsyncRequest) VK_WSOCK_ENTRY(WSAAsyncGetHostByName)
    VK_WSOCK_ENTRY(WSAAsyncGetHostByAddr) VK_WSOCK_ENTRY(WSAAsyncSelect) VK_WSOCK_ENTRY(getservbyname)
    VK_WSOCK_ENTRY(getprotobyname) VK_WSOCK_ENTRY(gethostbyname) VK_WSOCK_ENTRY(socket) VK_WSOCK_ENTRY(shutdown)
    VK_WSOCK_ENTRY(setsockopt) VK_WSOCK_ENTRY(sendto) VK_WSOCK_ENTRY(send) VK_WSOCK_ENTRY(ntohs)
    VK_WSOCK_ENTRY(listen) VK_WSOCK_ENTRY(ioctlsocket) VK_WSOCK_ENTRY(inet_ntoa) VK_WSOCK_ENTRY(inet_addr)
    VK_WSOCK_ENTRY(htons) VK_WSOCK_ENTRY(getsockname) VK_WSOCK_ENTRY(getpeername) VK_WSOCK_ENTRY(connect)
    VK_WSOCK_ENTRY(closesocket) VK_WSOCK_ENTRY(bind) VK_WSOCK_ENTRY(accept) VK_WSOCK_ENTRY(recv)
    VK_WSOCK_ENTRY(recvfrom)
#undef VK_WSOCK_ENTRY
    if (!p && Err) *Err = ENOSYS;
    return p;
}

void SetConnectTimeout(int Ms) { g_connectTimeoutMs = Ms > 0 ? Ms : 21000; }
int ConnectTimeout() { return g_connectTimeoutMs; }

// -1 for a handle that is not open.
int HandleFd(TSocket S)
{
    TEntry *e = entry(S);
    return e ? e->fd : -1;
}

// Several errno values share one WSA code, for example ENFILE and EMFILE; EPIPE depends on whether
// the send side was shut.
int ErrnoToWsa(int Errno, bool AfterShutdown)
{
    switch (Errno) {
    case 0: return 0;
    case EAGAIN: return WSAEWOULDBLOCK;
    case EINPROGRESS: return WSAEWOULDBLOCK;
    case EALREADY: return 10037;
    case ECONNREFUSED: return WSAECONNREFUSED;
    case ETIMEDOUT: return WSAETIMEDOUT;
    case ENETUNREACH: return WSAENETUNREACH;
    case EHOSTUNREACH: return WSAEHOSTUNREACH;
    case ECONNRESET: return WSAECONNRESET;
    case EPIPE: return AfterShutdown ? WSAESHUTDOWN : WSAECONNRESET;
    case ENOTCONN: return WSAENOTCONN;
    case ECONNABORTED: return WSAECONNABORTED;
    case EBADF: return WSAENOTSOCK;
    case ENOTSOCK: return WSAENOTSOCK;
    case EINVAL: return WSAEINVAL;
    case EADDRINUSE: return WSAEADDRINUSE;
    case EADDRNOTAVAIL: return WSAEADDRNOTAVAIL;
    case EMFILE: return WSAEMFILE;
    case ENFILE: return WSAEMFILE;
    case EACCES: return WSAEACCES;
    case EPERM: return WSAEACCES;
    case EMSGSIZE: return WSAEMSGSIZE;
    case ENOBUFS: return WSAENOBUFS;
    case ENOMEM: return WSAENOBUFS;
    case EINTR: return WSAEINTR;
    case EFAULT: return 10014;
    case EISCONN: return 10056;
    case ENETDOWN: return 10050;
    case EHOSTDOWN: return 10064;
    case EAFNOSUPPORT: return 10047;
    case EPROTONOSUPPORT: return 10043;
    case EOPNOTSUPP: return 10045;
    default: return 10045; // "Operation not supported on socket" for anything unforeseen
    }
}

// The filter is installed on first need, so a Quit before any receiver existed is not seen.
bool QuitRequested()
{
    ensureReceiver();
    return g_quitRequested;
}

std::uint32_t GetTickCount()
{
    using namespace std::chrono;
    return std::uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

} // namespace wsock
