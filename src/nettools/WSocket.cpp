/*
 * Wraps Winsock in an asynchronous, event-driven socket. Each Winsock function is fetched on first
 * use through the WS macro, which also loads and starts the library, and the module routines turn
 * host, port and protocol text into numbers. A TCustomWSocket owns a hidden window: Connect,
 * Listen and Dup ask Winsock to post WM_ASYNCSELECT to it, SocketWndProc dispatches those and the
 * DNS answers, and WMAsyncSelect turns them into the On... events. Outgoing data waits in a queue
 * of buffers that TryToSend drains on each FD_WRITE. Any handler may destroy the socket, so
 * methods keep a copy of the shared Alive flag and stop once it turns false; the last socket
 * destroyed unloads Winsock.
 */
#include "nettools/WSocket.h"
#include "platform/EngineWait.h"

#include "base/StrUtils.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstring>

using namespace wsock;

namespace {

// ---- lazy binding of the Winsock entry points -----------------------------------------------------------

int g_liveCount = 0;
bool g_loaded = false;
TWinsockApi g_entries; // each entry point fetched on first use

void loadWinsock()
{
    if (g_loaded) return;
    // With no loader the error is ENOENT; any nonzero code throws before WSAStartup is looked up.
    int err = Api().Load ? Api().Load() : ENOENT;
    if (err != 0) throw ESocketException("Unable to load wsock32.dll Error #" + std::to_string(err));
    int perr = 0;
    auto startup = reinterpret_cast<decltype(g_entries.WSAStartup)>(GetProcAddress("WSAStartup", &perr));
    if (!startup) throw ESocketException("Procedure WSAStartup not found in wsock32.dll Error #" + std::to_string(perr));
    TWSAData data;
    // The WSAData is filled in but not kept; a nonzero return code is thrown as it stands.
    int rc = startup(0x0101, &data);
    if (rc != 0) throw ESocketException("wsock32.dll: WSAStartup error #" + std::to_string(rc));
    g_entries.WSAStartup = startup;
    // Loaded only once started, so that a failed start is tried again by the next call.
    g_loaded = true;
}

void *getProc(const char *Name)
{
    // Every lookup passes through loadWinsock, so the first WS call loads and starts the library.
    loadWinsock();
    int err = 0;
    void *p = GetProcAddress(Name, &err);
    if (!p) throw ESocketException(std::string("Procedure ") + Name + " not found in wsock32.dll Error #" + std::to_string(err));
    return p;
}

template <class F> F bound(F &Slot, const char *Name)
{
    // The slot caches the pointer, so only the first call per function pays for the lookup; a
    // failed lookup throws without filling the slot, and the next call tries again.
    if (!Slot) Slot = reinterpret_cast<F>(getProc(Name));
    return Slot;
}

} // namespace

// #fn gives the function's own name, so WS(connect) fills g_entries.connect from "connect".
#define WS(fn) bound(g_entries.fn, #fn)

void WSocketUnloadWinsock()
{
    if (g_loaded) {
        // WSACleanup is fetched directly rather than through WS, which would load and start
        // Winsock again.
        auto cleanup = g_entries.WSACleanup ? g_entries.WSACleanup
                                            : reinterpret_cast<decltype(g_entries.WSACleanup)>(GetProcAddress("WSACleanup", nullptr));
        if (cleanup) cleanup();
    }
    g_loaded = false;
    // Clearing every slot forces a fresh lookup of each function once Winsock is loaded again.
    g_entries = TWinsockApi{};
    g_liveCount = 0;
}

bool WSocketWinsockLoaded() { return g_loaded; }

const char *SocketStateName(TSocketState S)
{
    static const char *const names[] = {"wsInvalidState", "wsOpened",    "wsBound",     "wsConnecting",
                                        "wsConnected",    "wsAccepting", "wsListening", "wsClosed"};
    // The unsigned cast sends negative values to "?" along with those above 7.
    return unsigned(S) < 8 ? names[S] : "?";
}

// ---- module routines ------------------------------------------------------------------------------------

bool IsDottedIP(const std::string &S)
{
    // Leading spaces are skipped; an empty string, only spaces or a leading dot fail.
    std::size_t i = 0, n = S.size();
    while (i < n && S[i] == ' ') ++i;
    if (i >= n || S[i] == '.') return false;
    int dots = 0, part = 0;
    for (; i < n; ++i) {
        char c = S[i];
        if (c >= '0' && c <= '9') {
            part = part * 10 + (c - '0');
            if (part > 100000) part = 100000; // large enough to fail, small enough not to overflow
        } else if (c == '.') {
            ++dots;
            // A dot fails after three dots, after a part above 255, at the end of the text, or
            // before a non-digit, so "1..2.3" and "1.2.3." fail.
            if (dots > 3 || part > 255 || i + 1 >= n || !(S[i + 1] >= '0' && S[i + 1] <= '9')) return false;
            part = 0;
        } else {
            for (; i < n; ++i)
                if (S[i] != ' ') return false;
            break;
        }
    }
    return dots == 3 && part <= 255;
}

int DigitsToInt(const std::string &S)
{
    // Reads the digits after leading spaces and stops at the first other character: "  80abc"
    // gives 80, "" and "abc" give 0, and long runs clamp at 2147483647.
    std::size_t i = 0;
    while (i < S.size() && S[i] == ' ') ++i;
    long long v = 0;
    for (; i < S.size() && S[i] >= '0' && S[i] <= '9'; ++i) {
        v = v * 10 + (S[i] - '0');
        if (v > 0x7FFFFFFF) v = 0x7FFFFFFF;
    }
    return int(v);
}

std::uint32_t WSocketResolveHost(const std::string &InAddr)
{
    // Names must have 1 to 255 characters before trimming.
    if (InAddr.empty() || InAddr.size() >= 256)
        throw ESocketException("WSocketResolveHost: '" + InAddr + "' Invalid Hostname.");
    std::string t = Trim(InAddr);
    if (IsDottedIP(t)) {
        std::uint32_t a = WS(inet_addr)(t.c_str());
        // inet_addr returns INADDR_NONE both for bad text and for the broadcast address, so that
        // one address is let through by its text.
        if (a == INADDR_NONE_ && t != "255.255.255.255")
            throw ESocketException("WSocketResolveHost: '" + InAddr + "' Invalid IP address.");
        return a;
    }
    // A name goes to the blocking gethostbyname, and the first address of the answer is taken, in
    // network byte order like inet_addr's result.
    THostEnt *he = WS(gethostbyname)(t.c_str());
    if (!he || !he->h_addr_list || !he->h_addr_list[0])
        throw ESocketException("WSocketResolveHost: Cannot convert host address '" + InAddr + "', Error #" +
                               std::to_string(WS(WSAGetLastError)()));
    std::uint32_t a;
    std::memcpy(&a, he->h_addr_list[0], 4);
    return a;
}

std::uint16_t WSocketResolvePort(const std::string &Port, const std::string &Proto)
{
    if (Port.empty() || Port.size() >= 32) throw ESocketException("WSocketResolvePort: Invalid Port.");
    if (Proto.empty() || Proto.size() >= 32) throw ESocketException("WSocketResolvePort: Invalid Proto.");
    // Text starting with a digit is a number: "8080" and "8080/tcp" both give 8080 because
    // DigitsToInt stops at the slash, and "70000" is refused.
    if (Port[0] >= '0' && Port[0] <= '9') {
        int v = DigitsToInt(Port);
        // A port number has 16 bits: a larger one would wrap to some other port.
        if (v > 65535) throw ESocketException("WSocketResolvePort: Invalid Port.");
        return std::uint16_t(v);
    }
    std::string p = Trim(Proto);
    // A service name such as "http" is looked up for the trimmed protocol; a protocol of only
    // spaces trims to empty and is passed as null.
    TServEnt *se = WS(getservbyname)(Trim(Port).c_str(), p.empty() ? nullptr : p.c_str());
    if (!se)
        throw ESocketException("WSocketResolvePort: Cannot convert port '" + Port + "', Error #" +
                               std::to_string(WS(WSAGetLastError)()));
    // s_port is in network byte order, so it is turned round before returning.
    return (WS(ntohs))(std::uint16_t(se->s_port));
}

int WSocketResolveProto(const std::string &Proto)
{
    if (Proto.empty() || Proto.size() >= 32) throw ESocketException("WSocketResolveProto: Invalid Protocol.");
    // Text starting with a digit is taken as the protocol number itself, "17" giving 17; any other
    // text is looked up by name, such as "udp".
    if (Proto[0] >= '0' && Proto[0] <= '9') return DigitsToInt(Proto);
    TProtoEnt *pe = WS(getprotobyname)(Trim(Proto).c_str());
    if (!pe)
        throw ESocketException("WSocketResolveProto: Cannot convert protocol '" + Proto + "', Error #" +
                               std::to_string(WS(WSAGetLastError)()));
    return pe->p_proto;
}

std::string WinsockErrorText(int ErrCode)
{
    // Maps Winsock error codes to fixed English texts; 0 reads "No Error" and any code not listed
    // reads "Not a WinSock error".
    switch (ErrCode) {
    case 0: return "No Error";
    case 10004: return "Interrupted system call";
    case 10009: return "Bad file number";
    case 10013: return "Permission denied";
    case 10014: return "Bad address";
    case 10022: return "Invalid argument";
    case 10024: return "Too many open files";
    case 10035: return "Operation would block";
    case 10036: return "Operation now in progress";
    case 10037: return "Operation already in progress";
    case 10038: return "Socket operation on non-socket";
    case 10039: return "Destination address required";
    case 10040: return "Message too long";
    case 10041: return "Protocol wrong type for socket";
    case 10042: return "Protocol not available";
    case 10043: return "Protocol not supported";
    case 10044: return "Socket type not supported";
    case 10045: return "Operation not supported on socket";
    case 10046: return "Protocol family not supported";
    case 10047: return "Address family not supported by protocol family";
    case 10048: return "Address already in use";
    case 10049: return "Address not available";
    case 10050: return "Network is down";
    case 10051: return "Network is unreachable";
    case 10052: return "Network dropped connection on reset";
    case 10053: return "Connection aborted";
    case 10054: return "Connection reset by peer";
    case 10055: return "No buffer space available";
    case 10056: return "Socket is already connected";
    case 10057: return "Socket is not connected";
    case 10058: return "Can't send after socket shutdown";
    case 10059: return "Too many references: can't splice";
    case 10060: return "Connection timed out";
    case 10061: return "Connection refused";
    case 10062: return "Too many levels of symbolic links";
    case 10063: return "File name too long";
    case 10064: return "Host is down";
    case 10065: return "No route to host";
    case 10066: return "Directory not empty";
    case 10067: return "Too many processes";
    case 10068: return "Too many users";
    case 10069: return "Disc quota exceeded";
    case 10070: return "Stale NFS file handle";
    case 10071: return "Too many levels of remote in path";
    case 10091: return "Network sub-system is unusable";
    case 10092: return "WinSock DLL cannot support this application";
    case 10093: return "WinSock not initialized";
    case 11001: return "Host not found";
    case 11002: return "Non-authoritative host not found";
    case 11003: return "Non-recoverable error";
    case 11004: return "No Data";
    default: return "Not a WinSock error";
    }
}

// ---- creation, destruction, window ------------------------------------------------------------------------

TCustomWSocket::TCustomWSocket()
{
    // The window comes first, so its handle exists before any default or event refers to it.
    CreateSocketWindow();
    SendBufferSize = 1460;
    MultiCastIpTTL = 1;
    // The qualified call runs this class's own ResetDefaults, which leaves State at wsClosed.
    TCustomWSocket::ResetDefaults();
    ++g_liveCount;
}

TCustomWSocket::~TCustomWSocket()
{
    // Destroying stops CancelDnsLookup and DoClose from firing events into a half-destroyed
    // object, and clearing Alive tells every method still holding a copy that the object is gone.
    Destroying = true;
    *Alive = false;
    // Errors from cancelling or closing are swallowed, so the destructor always reaches the unload
    // and the window teardown.
    try {
        CancelDnsLookup();
    } catch (...) {
    }
    try {
        if (State != wsClosed) TCustomWSocket::Close();
    } catch (...) {
    }
    // Winsock is unloaded when the last live socket goes, before this socket's window is
    // destroyed.
    if (--g_liveCount < 1) WSocketUnloadWinsock();
    ClearSendQueue();
    TCustomWSocket::DestroySocketWindow();
}

void TCustomWSocket::CreateSocketWindow()
{
    WindowHandle = wsock::CreateSocketWindow();
    WindowHandle->SetTarget(this);
}

void TCustomWSocket::DestroySocketWindow()
{
    wsock::DestroySocketWindow(WindowHandle);
    WindowHandle = nullptr;
}

void TCustomWSocket::ResetDefaults()
{
    std::memset(&Sin, 0, sizeof Sin);
    Sin.sin_family = AF_INET;
    AddrFormat = 2;
    PortAssigned = AddrAssigned = AddrResolved = PortResolved = ProtoResolved = LocalPortResolved = false;
    ProtoAssigned = true;
    ProtoNum = 6;
    ProtoStr = "tcp";
    SocketType = 1;
    LocalPortStr = "0";
    LocalAddrStr = "0.0.0.0";
    // The option is left alone, so that Close is the system's graceful close; Abort asks for a reset.
    LingerOnOff = wsLingerNoSet;
    LingerTimeout = 0;
    SocketHandle = INVALID_SOCKET;
    SelectEvents = 0;
    State = wsClosed;
    AllSent = true;
    ReadCount = 0;
    Paused = false;
    CloseInvoked = false;
    FlushTimeout = 60;
}

void TCustomWSocket::Trapped(const std::function<void()> &Body)
{
    try {
        Body();
    } catch (const std::exception &E) {
        HandleBgException(E);
    } catch (...) {
        HandleBgException(ESocketException("Unknown exception"));
    }
}

void TCustomWSocket::SocketWndProc(TMessage &Msg)
{
    // The delayed free is handled outside Trapped, because after the delete no handler may touch
    // the object.
    if (Msg.Msg == WM_FREE_DELAYED) {
        delete this; // nothing of the object is touched after this
        return;
    }
    Trapped([&] {
        switch (Msg.Msg) {
        case WM_ASYNCSELECT: WMAsyncSelect(Msg); break;
        case WM_ASYNCGETHOSTBYNAME: WMAsyncGetHostByName(Msg); break;
        case WM_ASYNCGETHOSTBYADDR: WMAsyncGetHostByAddr(Msg); break;
        case WM_CLOSE_DELAYED: Close(); break;
        // This message throws on purpose, driving an exception through Trapped into
        // HandleBgException.
        case WM_WSOCKET_RELEASE_TEST: throw ESocketException("Test exception in WSocket");
        default: Msg.Result = 0; break;
        }
    });
}

void TCustomWSocket::HandleBgException(const std::exception &E)
{
    // Alive is copied before the handler runs, because the handler may destroy the socket.
    auto alive = Alive;
    // CanClose starts true, so the socket is aborted unless OnBgException clears it; exceptions
    // from the handler itself are dropped.
    bool CanClose = true;
    if (OnBgException) {
        try {
            FireEvent(OnBgException, this, E, CanClose);
        } catch (...) {
        }
    }
    if (*alive && CanClose) {
        try {
            Abort();
        } catch (...) {
        }
    }
}

void TCustomWSocket::ReportError(const std::string &Msg)
{
    // With an OnError handler the handler is fired and the text goes nowhere; without one the text
    // is thrown.
    if (OnError) DoError();
    else throw ESocketException(Msg);
}

void TCustomWSocket::ReportErrorFmt(const char *Fmt, const std::string &Arg1, int Arg2)
{
    std::string out;
    bool usedS = false;
    // Only the first %s takes Arg1 and every %d takes Arg2: "%s: error #%d" with "host" and 10061
    // gives "host: error #10061", and a second %s is copied as it stands.
    for (const char *p = Fmt; *p; ++p) {
        if (p[0] == '%' && p[1] == 's' && !usedS) {
            out += Arg1;
            usedS = true;
            ++p;
        } else if (p[0] == '%' && p[1] == 'd') {
            out += std::to_string(Arg2);
            ++p;
        } else {
            out += *p;
        }
    }
    ReportError(out);
}

void TCustomWSocket::ChangeState(TSocketState NewState)
{
    TSocketState old = State;
    // State is set before the event fires, so OnChangeState reads the new state from the object.
    State = NewState;
    DoChangeState(old, NewState);
}

// Posting defers the close until the current message handler has returned; PostFree defers the
// delete the same way.
void TCustomWSocket::PostClose() { wsock::PostMessage(WindowHandle, WM_CLOSE_DELAYED, 0, 0); }
void TCustomWSocket::PostFree() { wsock::PostMessage(WindowHandle, WM_FREE_DELAYED, 0, 0); }

void TCustomWSocket::PumpMessages()
{
    // One pump whatever MultiThreaded says: a quit stays for the loop that owns it. The socket's
    // user pumps while it waits on the network, with its own stop.
    platform::RunPendingEvents(platform::Input::Taken);
    // A quit seen during the pump is recorded in Terminated for the caller's loop.
    if (wsock::QuitRequested()) Terminated = true;
}

bool TCustomWSocket::DoDataAvailable(int Error)
{
    // Returns false when there is no handler, which tells ReadLoop to read and discard the data
    // itself.
    if (!OnDataAvailable) return false;
    FireEvent(OnDataAvailable, this, Error);
    return true;
}
void TCustomWSocket::DoSessionAvailable(int Error)
{
    FireEvent(OnSessionAvailable, this, Error);
}
void TCustomWSocket::DoSessionConnected(int Error)
{
    FireEvent(OnSessionConnected, this, Error);
}
void TCustomWSocket::DoSessionClosed(int Error)
{
    FireEvent(OnSessionClosed, this, Error);
}
void TCustomWSocket::DoDataSent(int Error)
{
    FireEvent(OnDataSent, this, Error);
}
void TCustomWSocket::DoChangeState(TSocketState OldState, TSocketState NewState)
{
    FireEvent(OnChangeState, this, OldState, NewState);
}
void TCustomWSocket::DoDnsLookupDone(int Error)
{
    FireEvent(OnDnsLookupDone, this, Error);
}
void TCustomWSocket::DoError()
{
    FireEvent(OnError, this);
}
void TCustomWSocket::DoSendData(int BytesSent)
{
    FireEvent(OnSendData, this, BytesSent);
}

// A pair is two 32-bit words; it counts as set when either word is nonzero.
bool TCustomWSocket::IsPairSet(const std::uint32_t *P) { return P[0] != 0 || P[1] != 0; }
void TCustomWSocket::ClearPair(std::uint32_t *P) { P[0] = P[1] = 0; }
bool TCustomWSocket::ComparePair(const std::uint32_t *A, const std::uint32_t *B, bool Equal)
{
    bool same = A[0] == B[0] && A[1] == B[1];
    // Equal chooses whether the result means equal or different.
    return Equal ? same : !same;
}

// ---- setters and getters ------------------------------------------------------------------------------------

void TCustomWSocket::AssignWhileClosed(const char *Name, const std::string &Value, std::string &Str, bool &Resolved,
                                       bool &Assigned)
{
    // Setting the value already assigned does nothing, even while the socket is open.
    if (Assigned && Value == Str) return;
    if (State != wsClosed) {
        ReportError(std::string("Cannot change ") + Name + " if not closed");
        return;
    }
    // The value is trimmed and its resolution cleared, so the next Connect or Listen resolves it
    // again; SetPort(" 80 ") stores "80", and text that trims to empty leaves it unassigned, which
    // Connect refuses.
    Str = Trim(Value);
    Resolved = false;
    Assigned = !Str.empty();
}

void TCustomWSocket::SetAddr(const std::string &Value)
{
    AssignWhileClosed("Addr", Value, AddrStr, AddrResolved, AddrAssigned);
}

void TCustomWSocket::SetPort(const std::string &Value)
{
    AssignWhileClosed("Port", Value, PortStr, PortResolved, PortAssigned);
}

void TCustomWSocket::SetProto(const std::string &Value)
{
    AssignWhileClosed("Proto", Value, ProtoStr, ProtoResolved, ProtoAssigned);
}

void TCustomWSocket::SetLocalPort(const std::string &Value)
{
    if (State != wsClosed) {
        ReportError("Cannot change LocalPort if not closed");
        return;
    }
    // Unlike the other setters, this one keeps the port text untrimmed; clearing its resolution
    // makes the next Connect read it again.
    LocalPortStr = Value;
    LocalPortResolved = false;
}

void TCustomWSocket::SetLocalAddr(const std::string &Value)
{
    if (State != wsClosed) {
        ReportError("Cannot change LocalAddr if not closed");
        return;
    }
    // An empty value means any local address.
    std::string v = Value.empty() ? "0.0.0.0" : Value;
    std::uint32_t a = WS(inet_addr)(v.c_str());
    if (a == INADDR_NONE_) {
        ReportError("SetLocalAddr(): Invalid IP address");
        return;
    }
    in_addr ia;
    ia.s_addr = a;
    LocalAddrStr = WS(inet_ntoa)(ia);
}

TSocketSendFlags TCustomWSocket::SendFlags()
{
    // Only 0 and MSG_OOB_ are valid stored values; any other value is reported.
    if (SendFlagsValue == 0) return wsSendNormal;
    if (SendFlagsValue == MSG_OOB_) return wsSendUrgent;
    ReportError("Invalid internal SendFlags");
    return wsSendNormal;
}

void TCustomWSocket::SetSendFlags(int Value)
{
    if (Value == wsSendNormal) SendFlagsValue = 0;
    else if (Value == wsSendUrgent) SendFlagsValue = MSG_OOB_;
    else ReportError("Invalid SendFlags");
}

std::string TCustomWSocket::GetPeerAddr()
{
    // Outside wsConnected, or when getpeername fails, the text "error" is returned instead of an
    // address.
    if (State != wsConnected) return "error";
    sockaddr_in sin{};
    int len = sizeof sin;
    if (WS(getpeername)(SocketHandle, &sin, &len) != 0) {
        WinsockError("GetPeerName");
        return "error";
    }
    return WS(inet_ntoa)(sin.sin_addr);
}

std::string TCustomWSocket::GetPeerPort()
{
    if (State != wsConnected) return "error";
    sockaddr_in sin{};
    int len = sizeof sin;
    if (WS(getpeername)(SocketHandle, &sin, &len) != 0) {
        WinsockError("GetPeerPort");
        return "error";
    }
    return std::to_string((WS(ntohs))(sin.sin_port));
}

int TCustomWSocket::GetPeerName(sockaddr_in &Name, int NameLen)
{
    // Returns -1 when not connected, otherwise getpeername's result; NameLen is taken by value, so
    // the length written back does not reach the caller.
    if (State != wsConnected) return -1;
    int len = NameLen;
    return WS(getpeername)(SocketHandle, &Name, &len);
}

std::string TCustomWSocket::GetLocalPortText()
{
    // Local names exist only once the socket is bound, connected or listening; otherwise the text
    // "error" is returned.
    if (State != wsBound && State != wsConnected && State != wsListening) return "error";
    sockaddr_in sin{};
    int len = sizeof sin;
    if (WS(getsockname)(SocketHandle, &sin, &len) != 0) return "error";
    return std::to_string((WS(ntohs))(sin.sin_port));
}

std::string TCustomWSocket::GetLocalAddrText()
{
    if (State != wsBound && State != wsConnected && State != wsListening) return "error";
    sockaddr_in sin{};
    int len = sizeof sin;
    if (WS(getsockname)(SocketHandle, &sin, &len) != 0) return "error";
    return WS(inet_ntoa)(sin.sin_addr);
}

int TCustomWSocket::GetSockName(sockaddr_in &Name, int &NameLen) { return WS(getsockname)(SocketHandle, &Name, &NameLen); }

// ---- errors ----------------------------------------------------------------------------------------------------

void TCustomWSocket::WinsockError(const std::string &FunctionName)
{
    // The code is read first, before any other Winsock call can replace it.
    int code = WS(WSAGetLastError)();
    std::string msg = "Error " + std::to_string(code) + " in function " + FunctionName + "\r\n" + WinsockErrorText(code);
    // A reset or lost connection closes the socket here: the handle is released, OnSessionClosed
    // fires unless the socket was already closed, and the object goes back to its defaults.
    if (code == WSAECONNRESET || code == WSAENOTCONN) {
        auto alive = Alive;
        if (SocketHandle != INVALID_SOCKET) WS(closesocket)(SocketHandle);
        SocketHandle = INVALID_SOCKET;
        if (State != wsClosed) {
            DoSessionClosed(code);
            // A handler that destroyed the socket ends the method before the state or the error is
            // touched.
            if (!*alive) return;
        }
        ChangeState(wsClosed);
        // Torn down like every other close, so the next Connect starts from a clean object.
        ResetDefaults();
    }
    LastError = code;
    // The error is then reported, either fired through OnError or thrown.
    ReportError(msg);
}

// ---- lookups ---------------------------------------------------------------------------------------------------

void TCustomWSocket::DnsLookup(const std::string &HostName)
{
    if (HostName.empty()) {
        ReportError("DNS lookup: invalid host name.");
        DoDnsLookupDone(WSAEINVAL);
        return;
    }
    // A lookup still pending is cancelled without an event, and the previous results are dropped.
    if (LookupHandle) {
        WS(WSACancelAsyncRequest)(LookupHandle);
        LookupHandle = 0;
    }
    DnsResult.clear();
    DnsResultList.clear();
    std::uint32_t a = WS(inet_addr)(HostName.c_str());
    // Text that inet_addr accepts needs no lookup: the result is its dotted form, and the done
    // event fires at once with error 0.
    if (a != INADDR_NONE_) {
        in_addr ia;
        ia.s_addr = a;
        DnsResult = WS(inet_ntoa)(ia);
        DoDnsLookupDone(0);
        return;
    }
    // Cleared before the start call, because the answer's message may be handled before that call
    // returns its handle.
    LookupEarly = false;
    LookupHandle = WS(WSAAsyncGetHostByName)(WindowHandle, WM_ASYNCGETHOSTBYNAME, HostName.c_str(), LookupBuffer,
                                            int(sizeof LookupBuffer));
    if (LookupHandle == 0) {
        ReportErrorFmt("%s: can't start DNS lookup, error #%d", HostName, WS(WSAGetLastError)());
        return;
    }
    // An answer stored while the handle was still zero is replayed now that LookupHandle is set;
    // LParam goes through int32 so that its sign comes back as it was posted.
    if (LookupEarly) {
        LookupEarly = false;
        TMessage m{LookupEarlyMsg[0], LookupEarlyMsg[1], std::intptr_t(std::int32_t(LookupEarlyMsg[2])), 0};
        WMAsyncGetHostByName(m);
    }
}

void TCustomWSocket::WMAsyncGetHostByName(TMessage &Msg)
{
    if (LookupHandle == 0) {
        // The answer came before the start call returned its handle.
        LookupEarlyMsg[0] = Msg.Msg;
        LookupEarlyMsg[1] = std::uint32_t(Msg.WParam);
        LookupEarlyMsg[2] = std::uint32_t(Msg.LParam);
        LookupEarly = true;
        return;
    }
    // Answers to an earlier, cancelled request carry another handle and are ignored.
    if (THandle(Msg.WParam) != LookupHandle) return;
    LookupHandle = 0;
    // The high word of LParam carries the error; zero means the buffer holds the host entry.
    int Error = HiWord(long(Msg.LParam));
    if (Error == 0) {
        auto *he = reinterpret_cast<THostEnt *>(LookupBuffer);
        // Every address of the answer is listed in order, and DnsResult is the first.
        for (int i = 0; he->h_addr_list && he->h_addr_list[i]; ++i) {
            in_addr ia;
            std::memcpy(&ia.s_addr, he->h_addr_list[i], 4);
            DnsResultList.push_back(WS(inet_ntoa)(ia));
        }
        if (!DnsResultList.empty()) DnsResult = DnsResultList.front();
    }
    DoDnsLookupDone(Error);
}

void TCustomWSocket::ReverseDnsLookup(const std::string &HostAddr)
{
    if (HostAddr.empty() || HostAddr.size() >= 257) {
        ReportError("ReverseDnsLookup: Invalid host name.");
        DoDnsLookupDone(WSAEINVAL);
        return;
    }
    if (LookupHandle) {
        WS(WSACancelAsyncRequest)(LookupHandle);
        LookupHandle = 0;
    }
    DnsResult.clear();
    DnsResultList.clear();
    std::uint32_t a = WS(inet_addr)(HostAddr.c_str());
    // The address goes as its 4 bytes in network order, and the answer arrives as
    // WM_ASYNCGETHOSTBYADDR.
    LookupHandle = WS(WSAAsyncGetHostByAddr)(WindowHandle, WM_ASYNCGETHOSTBYADDR, reinterpret_cast<const char *>(&a), 4,
                                            AF_INET_, LookupBuffer, int(sizeof LookupBuffer));
    if (LookupHandle == 0) ReportErrorFmt("%s: can't start DNS lookup, error #%d", HostAddr, WS(WSAGetLastError)());
}

void TCustomWSocket::WMAsyncGetHostByAddr(TMessage &Msg)
{
    if (LookupHandle == 0 || THandle(Msg.WParam) != LookupHandle) return;
    LookupHandle = 0;
    int Error = HiWord(long(Msg.LParam));
    if (Error == 0) {
        auto *he = reinterpret_cast<THostEnt *>(LookupBuffer);
        // The answer is a single name, held in DnsResult and as the one entry of DnsResultList.
        DnsResult = he->h_name ? he->h_name : "";
        DnsResultList.assign(1, DnsResult);
    }
    DoDnsLookupDone(Error);
}

void TCustomWSocket::CancelDnsLookup()
{
    if (LookupHandle == 0) return;
    int rc = WS(WSACancelAsyncRequest)(LookupHandle);
    LookupHandle = 0;
    // A failed cancel goes through WinsockError and fires no done event.
    if (rc != 0) {
        WinsockError("WSACancelAsyncRequest");
        return;
    }
    // A successful cancel reports WSAEINTR to OnDnsLookupDone, except while the object is being
    // destroyed.
    if (!Destroying) DoDnsLookupDone(WSAEINTR);
}

// ---- connecting, listening ------------------------------------------------------------------------------------------

void TCustomWSocket::ResolveForConnect(bool LocalPortToo)
{
    // Each part is resolved once and kept until its setter clears the flag, so a reconnect skips
    // the lookups.
    if (!ProtoResolved) {
        ProtoNum = WSocketResolveProto(ProtoStr);
        // A UDP protocol makes a datagram socket, and every other protocol a stream socket.
        SocketType = ProtoNum == IPPROTO_UDP_ ? SOCK_DGRAM_ : SOCK_STREAM_;
        ProtoResolved = true;
    }
    if (!PortResolved) {
        PortNum = WSocketResolvePort(PortStr, ProtoStr);
        Sin.sin_port = WS(htons)(std::uint16_t(PortNum));
        PortResolved = true;
    }
    // Listen passes false, so only Connect resolves the local port text.
    if (LocalPortToo && !LocalPortResolved) {
        LocalPortNum = WSocketResolvePort(LocalPortStr, ProtoStr);
        LocalPortResolved = true;
    }
    if (!AddrResolved) {
        // A name may block in gethostbyname here, and a name that cannot be resolved throws.
        Sin.sin_addr.s_addr = WSocketResolveHost(AddrStr);
        AddrResolved = true;
    }
}

void TCustomWSocket::Connect()
{
    // A handle counts as in use only while the state is not wsClosed.
    if (SocketHandle != INVALID_SOCKET && State != wsClosed) {
        ReportError("Connect: Socket already in use");
        return;
    }
    if (!PortAssigned) {
        ReportError("Connect: No Port Specified");
        return;
    }
    if (!AddrAssigned) {
        ReportError("Connect: No IP Address Specified");
        return;
    }
    if (!ProtoAssigned) {
        ReportError("Connect: No Protocol Specified");
        return;
    }
    // No name is that long: the connect fails through the events, as an unreachable host
    // does, instead of throwing out of a caller that does not catch it.
    if (!AddrResolved && AddrStr.size() > 255) {
        LastError = WSAENAMETOOLONG;
        DoSessionConnected(WSAENAMETOOLONG);
        return;
    }
    // Resolution comes before the socket is made, so a bad name throws with no socket open.
    ResolveForConnect(true);
    ClearSendQueue();
    SocketHandle = WS(socket)(AF_INET_, SocketType, ProtoNum);
    if (SocketHandle == INVALID_SOCKET) {
        WinsockError("Connect (socket)");
        return;
    }
    ChangeState(wsOpened);
    if (SocketType == SOCK_STREAM_) {
        // The stream options are set in this order before connecting; the first failure reports
        // its error and returns with the socket still in wsOpened.
        int one = 1;
        if (WS(setsockopt)(SocketHandle, SOL_SOCKET_, SO_REUSEADDR_, reinterpret_cast<char *>(&one), sizeof one) != 0) {
            WinsockError("setsockopt(SO_REUSEADDR)");
            return;
        }
        if (ComponentOptions & wsoTcpNoDelay) {
            if (WS(setsockopt)(SocketHandle, IPPROTO_TCP_, TCP_NODELAY_, reinterpret_cast<char *>(&one), sizeof one) != 0) {
                WinsockError("setsockopt(IPPROTO_TCP, TCP_NODELAY)");
                return;
            }
        }
        ApplyLinger();
        if (WS(setsockopt)(SocketHandle, SOL_SOCKET_, SO_KEEPALIVE_, reinterpret_cast<char *>(&one), sizeof one) != 0) {
            WinsockError("setsockopt(SO_KEEPALIVE)");
            return;
        }
        // A stream socket binds only when a local port or address was asked for; otherwise connect
        // lets the system choose both.
        if (LocalPortNum != 0 || LocalAddrStr != "0.0.0.0") BindLocal();
    } else {
        // A datagram socket is always bound, to LocalPortNum and LocalAddrStr.
        BindLocal();
        // The multicast TTL is set only when it differs from 1, which is both the constructor's
        // value and the system's default.
        if (MultiCast && MultiCastIpTTL != 1) {
            int ttl = MultiCastIpTTL;
            if (WS(setsockopt)(SocketHandle, IPPROTO_IP_, IP_MULTICAST_TTL_, reinterpret_cast<char *>(&ttl), sizeof ttl) != 0) {
                WinsockError("setsockopt(IP_MULTICAST_TTL)");
                return;
            }
        }
        // The broadcast address resolves to INADDR_NONE_, so this branch turns the broadcast
        // option on for it.
        if (Sin.sin_addr.s_addr == INADDR_NONE_) {
            int one = 1;
            if (WS(setsockopt)(SocketHandle, SOL_SOCKET_, SO_BROADCAST_, reinterpret_cast<char *>(&one), sizeof one) != 0) {
                WinsockError("setsockopt(SO_BROADCAST)");
                return;
            }
        }
    }
    // The events are asked for before connect; WSAAsyncSelect also puts the socket in non-blocking
    // mode, which is why connect may answer WSAEWOULDBLOCK.
    SelectEvents = FD_READ | FD_WRITE | FD_ACCEPT | FD_CONNECT | FD_CLOSE;
    if (WS(WSAAsyncSelect)(SocketHandle, WindowHandle, WM_ASYNCSELECT, SelectEvents) != 0) {
        WinsockError("WSAAsyncSelect");
        return;
    }
    if (SocketType == SOCK_STREAM_) {
        if (WS(connect)(SocketHandle, &Sin, sizeof Sin) != 0) {
            int err = WS(WSAGetLastError)();
            // WSAEWOULDBLOCK means the connect is under way, and its outcome arrives later as
            // FD_CONNECT.
            if (err != WSAEWOULDBLOCK) {
                LastError = err;
                WinsockError("Connect");
                return;
            }
        }
        ChangeState(wsConnecting);
    } else {
        // A datagram socket has no handshake, so it counts as connected at once.
        ChangeState(wsConnected);
        DoSessionConnected(0);
    }
}

void TCustomWSocket::BindLocal()
{
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = WS(htons)(std::uint16_t(LocalPortNum));
    local.sin_addr.s_addr = WSocketResolveHost(LocalAddrStr);
    if (WS(bind)(SocketHandle, &local, sizeof local) != 0) {
        ReportErrorFmt("winsock.bind failed, error #%d", "", WS(WSAGetLastError)());
        return;
    }
    int len = sizeof local;
    // The port is read back, so LocalPortNum and LocalPortStr show the one actually bound, such as
    // the system's choice when 0 was asked for.
    if (WS(getsockname)(SocketHandle, &local, &len) != 0) {
        ReportErrorFmt("winsock.getsockname failed, error #%d", "", WS(WSAGetLastError)());
        return;
    }
    LocalPortNum = (WS(ntohs))(local.sin_port);
    LocalPortStr = std::to_string(LocalPortNum);
}

void TCustomWSocket::ApplyLinger()
{
    if (LingerOnOff == wsLingerNoSet) return;
    if (SocketHandle == INVALID_SOCKET) {
        ReportError("Cannot set linger option at this time");
        return;
    }
    // Winsock's linger option is two 16-bit fields, on/off and then the timeout in seconds, 4
    // bytes in all.
    std::uint16_t pair[2] = {std::uint16_t(LingerOnOff), std::uint16_t(LingerTimeout)};
    if (WS(setsockopt)(SocketHandle, SOL_SOCKET_, SO_LINGER_, reinterpret_cast<char *>(pair), 4) != 0)
        WinsockError("setsockopt(SO_LINGER)");
}

void TCustomWSocket::Listen()
{
    if (!PortAssigned) {
        // Setting the error first makes WinsockError report WSAEINVAL with the given text.
        WS(WSASetLastError)(WSAEINVAL);
        WinsockError("listen: port not assigned");
        return;
    }
    if (!ProtoAssigned) {
        WS(WSASetLastError)(WSAEINVAL);
        WinsockError("listen: protocol not assigned");
        return;
    }
    if (!AddrAssigned) {
        WS(WSASetLastError)(WSAEINVAL);
        WinsockError("listen: address not assigned");
        return;
    }
    ResolveForConnect(false);
    ClearSendQueue();
    SocketHandle = WS(socket)(AF_INET_, SocketType, ProtoNum);
    if (SocketHandle == INVALID_SOCKET) {
        WinsockError("socket");
        return;
    }
    // Address reuse applies only to datagram sockets, and only when ReuseAddr is set.
    if (SocketType == SOCK_DGRAM_ && ReuseAddr) {
        int one = 1;
        if (WS(setsockopt)(SocketHandle, SOL_SOCKET_, SO_REUSEADDR_, reinterpret_cast<char *>(&one), sizeof one) != 0) {
            WinsockError("setsockopt(SO_REUSEADDR)");
            return;
        }
    }
    if (WS(bind)(SocketHandle, &Sin, sizeof Sin) != 0) {
        WinsockError("Bind");
        // A failed bind closes the new socket through DoClose.
        Close();
        return;
    }
    ChangeState(wsBound);
    if (SocketType == SOCK_DGRAM_) {
        if (MultiCast) {
            ip_mreq m{};
            m.imr_multiaddr.s_addr = WS(inet_addr)(MultiCastAddrStr.c_str());
            m.imr_interface.s_addr = INADDR_ANY;
            if (WS(setsockopt)(SocketHandle, IPPROTO_IP_, IP_ADD_MEMBERSHIP_, reinterpret_cast<char *>(&m), sizeof m) != 0) {
                WinsockError("setsockopt(IP MULTICAST)");
                return;
            }
        }
        // A datagram socket passes through wsListening to wsConnected, firing both changes, and is
        // ready at once.
        ChangeState(wsListening);
        ChangeState(wsConnected);
        DoSessionConnected(0);
    } else {
        // Stream sockets keep a backlog of 5 pending connections.
        if (WS(listen)(SocketHandle, 5) != 0) {
            WinsockError("Listen");
            return;
        }
        ChangeState(wsListening);
    }
    // FD_CONNECT is not asked for, because a listening socket learns of clients through FD_ACCEPT.
    SelectEvents = FD_READ | FD_WRITE | FD_ACCEPT | FD_CLOSE;
    if (WS(WSAAsyncSelect)(SocketHandle, WindowHandle, WM_ASYNCSELECT, SelectEvents) != 0) WinsockError("WSAASyncSelect");
}

TSocket TCustomWSocket::Accept()
{
    if (State != wsListening) {
        WS(WSASetLastError)(WSAEINVAL);
        WinsockError("not a listening socket");
        return INVALID_SOCKET;
    }
    int len = sizeof Sin;
    // Sin is overwritten with the client's address; the returned handle can be handed to another
    // socket's Dup.
    AcceptedHandle = WS(accept)(SocketHandle, &Sin, &len);
    if (AcceptedHandle == INVALID_SOCKET) {
        WinsockError("Accept");
        return INVALID_SOCKET;
    }
    return AcceptedHandle;
}

void TCustomWSocket::Dup(TSocket NewHandle)
{
    // 0 and INVALID_SOCKET are refused with WSAEINVAL.
    if (NewHandle == 0 || NewHandle == INVALID_SOCKET) {
        WS(WSASetLastError)(WSAEINVAL);
        WinsockError("Dup");
        return;
    }
    // A socket in use is closed first, firing only the state change.
    if (State != wsClosed) {
        if (WS(closesocket)(SocketHandle) != 0) {
            WinsockError("Dup (closesocket)");
            return;
        }
        ChangeState(wsClosed);
    }
    SocketHandle = NewHandle;
    ApplyLinger();
    // FD_ACCEPT is left out, because the handle is a connection, not a listener.
    SelectEvents = FD_READ | FD_WRITE | FD_CONNECT | FD_CLOSE;
    if (WS(WSAAsyncSelect)(SocketHandle, WindowHandle, WM_ASYNCSELECT, SelectEvents) != 0) {
        WinsockError("WSAAsyncSelect");
        return;
    }
    ChangeState(wsConnected);
}

// ---- notifications ----------------------------------------------------------------------------------------

void TCustomWSocket::WMAsyncSelect(TMessage &Msg)
{
    // Messages for another handle, such as ones still queued for a closed socket, are dropped, and
    // so is every message while paused.
    if (TSocket(Msg.WParam) != SocketHandle || Paused) return;
    auto alive = Alive;
    // The low word holds the event bits and the high word the error code.
    int ev = LoWord(long(Msg.LParam));
    int Error = HiWord(long(Msg.LParam));
    if (ev & FD_CONNECT) {
        if (State != wsConnected) {
            if (Error == 0) {
                ChangeState(wsConnected);
                DoSessionConnected(0);
            } else {
                // A connection that never came is reported once, then closed with the same code;
                // it never passes through wsConnected.
                DoSessionConnected(Error);
                if (!*alive) return;
                if (State != wsClosed) DoClose(true, Error);
            }
            if (!*alive) return;
        }
    }
    // A read event on a socket not yet connected marks it connected and fires OnSessionConnected
    // first.
    if (ev & FD_READ) {
        if (State != wsConnected) {
            ChangeState(wsConnected);
            DoSessionConnected(Error);
            if (!*alive) return;
        }
        ReadLoop(Error, ComponentOptions);
        if (!*alive) return;
    }
    if (ev & FD_WRITE) {
        TryToSend();
        if (!*alive) return;
        // OnDataSent fires only once the whole queue has gone.
        if (AllSent) DoDataSent(Error);
        if (!*alive) return;
    }
    if (ev & FD_ACCEPT) {
        DoSessionAvailable(Error);
        if (!*alive) return;
    }
    // FD_CLOSE is ignored while connecting, because a failed connect is handled in the FD_CONNECT
    // branch.
    if ((ev & FD_CLOSE) && State != wsConnecting) {
        // Remaining data is drained before the close event, with the receive loop on whatever the
        // options say.
        ReadLoop(0, ComponentOptions & ~TWSocketOptions(wsoNoReceiveLoop));
        if (!*alive) return;
        // CloseInvoked makes OnSessionClosed fire once, whether it comes from here, from DoClose
        // or from TryToSend.
        if (!CloseInvoked) {
            CloseInvoked = true;
            DoSessionClosed(Error);
            if (!*alive) return;
        }
        if (State != wsClosed) Close();
    }
}

// ---- closing ----------------------------------------------------------------------------------------------

void TCustomWSocket::DoClose(bool Shut, int Error)
{
    if (SocketHandle != INVALID_SOCKET) {
        if (State == wsClosed) return;
        // Shut first shuts down the sending side (How 1); Abort skips this step.
        if (Shut) Shutdown(1);
        int rc = WS(closesocket)(SocketHandle);
        // The layer never answers 10035 here, so no retry loop is needed.
        SocketHandle = INVALID_SOCKET;
        if (rc != 0) {
            int err = WS(WSAGetLastError)();
            // WSANOTINITIALISED is tolerated, so a close after Winsock was cleaned up still
            // finishes the state change.
            if (err != WSANOTINITIALISED) {
                LastError = err;
                WinsockError("Disconnect (closesocket)");
                return;
            }
        }
        ChangeState(wsClosed);
        // No event fires during destruction; otherwise OnSessionClosed fires once, and a handler
        // that destroyed the object ends the method before ResetDefaults.
        if (!Destroying && !CloseInvoked) {
            CloseInvoked = true;
            auto alive = Alive;
            DoSessionClosed(Error);
            if (!*alive) return;
        }
        ResetDefaults();
    } else {
        // Without a handle, only the state and the defaults are reset.
        if (State != wsClosed) ChangeState(wsClosed);
        ResetDefaults();
    }
}

void TCustomWSocket::Close() { DoClose(true, 0); }

void TCustomWSocket::Abort()
{
    CancelDnsLookup();
    ClearSendQueue();
    // Only a connected TCP socket gets the reset.
    if (State == wsConnected && ProtoNum == IPPROTO_TCP_) {
        // A zero linger time makes the close a reset: the peer learns that the data stopped short.
        LingerOnOff = wsLingerOn;
        LingerTimeout = 0;
        ApplyLinger();
    }
    DoClose(false, 0);
}

void TCustomWSocket::Shutdown(int How)
{
    if (SocketHandle != INVALID_SOCKET) WS(shutdown)(SocketHandle, How);
}

// ---- sending -------------------------------------------------------------------------------------------------

void TCustomWSocket::ClearSendQueue() { SendQueue.clear(); }

void TCustomWSocket::QueueData(const void *Data, int Len)
{
    // Nothing is queued for a zero or negative length.
    if (Len <= 0) return;
    if (SendQueue.empty()) SendQueue.push_back(std::make_unique<TBuffer>(SendBufferSize));
    const char *p = static_cast<const char *>(Data);
    // Data fills the last buffer first, then new buffers of SendBufferSize each, until AppendData
    // has taken all Len bytes.
    int n = SendQueue.back()->AppendData(p, Len);
    while (n < Len) {
        SendQueue.push_back(std::make_unique<TBuffer>(SendBufferSize));
        n += SendQueue.back()->AppendData(p + n, Len - n);
    }
}

int TCustomWSocket::SendChunk(const void *Data, int Len)
{
    // Datagrams go to Sin through sendto and streams through send; OnSendData fires only for a
    // positive count.
    int n = SocketType == SOCK_DGRAM_
                ? WS(sendto)(SocketHandle, static_cast<const char *>(Data), Len, SendFlagsValue, &Sin, sizeof Sin)
                : WS(send)(SocketHandle, static_cast<const char *>(Data), Len, SendFlagsValue);
    if (n >= 1) DoSendData(n);
    return n;
}

void TCustomWSocket::TryToSend()
{
    if (SocketHandle == INVALID_SOCKET || SendQueue.empty()) return;
    auto alive = Alive;
    for (;;) {
        if (SendQueue.empty()) return;
        TBuffer *b = SendQueue.front().get();
        int len = 0;
        const char *p = b->PeekData(len);
        // An empty front buffer is dropped while others follow it; the last buffer is kept and
        // marks the queue as all sent.
        if (len <= 0) {
            if (SendQueue.size() > 1) {
                SendQueue.pop_front();
                continue;
            }
            AllSent = true;
            return;
        }
        int n = SendChunk(p, len);
        if (!*alive) return;
        // When 0 bytes were sent, sending stops here and waits for the next FD_WRITE.
        if (n == 0) return;
        if (n > 0) {
            b->Consume(n);
            // A partial send leaves the rest in the buffer for the next FD_WRITE, and a full one
            // goes on to the next chunk.
            if (n < len) return;
            continue;
        }
        int err = WS(WSAGetLastError)();
        // These errors mean the connection is gone: CloseInvoked is set first so Close fires no
        // event, and OnSessionClosed then reports this code.
        if (err == WSAECONNRESET || err == WSAENOTSOCK || err == WSAENOTCONN || err == WSAEINVAL || err == WSAECONNABORTED) {
            CloseInvoked = true;
            Close();
            DoSessionClosed(err);
            return;
        }
        // WSAEWOULDBLOCK leaves the data queued until Winsock posts FD_WRITE.
        if (err == WSAEWOULDBLOCK) return;
        WinsockError("TryToSend failed");
        return;
    }
}

int TCustomWSocket::Send(const void *Data, int Len)
{
    // When the socket is not connected, WSAENOTCONN is reported and -1 returned.
    if (State != wsConnected) {
        WS(WSASetLastError)(WSAENOTCONN);
        WinsockError("Send");
        return -1;
    }
    if (Len <= 0) return 0;
    // AllSent is cleared before queuing, and TryToSend sets it again only once the queue has
    // emptied.
    AllSent = false;
    QueueData(Data, Len);
    auto alive = Alive;
    TryToSend();
    // Len is returned even when only part was sent, because the rest stays queued.
    if (!*alive) return Len;
    // When everything went out at once, an FD_WRITE with error 0 is posted, so OnDataSent fires
    // from the message loop after Send returns.
    if (AllSent && SocketHandle != INVALID_SOCKET)
        wsock::PostMessage(WindowHandle, WM_ASYNCSELECT, std::uintptr_t(SocketHandle), MakeLong(int(FD_WRITE), 0));
    return Len;
}

int TCustomWSocket::SendStr(const std::string &Str)
{
    // An empty string sends nothing and returns 0 without checking the state.
    if (Str.empty()) return 0;
    return Send(Str.data(), int(Str.size()));
}

int TCustomWSocket::SendTo(const sockaddr_in &Dest, int DestLen, const void *Data, int Len)
{
    // SendTo bypasses the queue and the state check and returns sendto's own result.
    int n = WS(sendto)(SocketHandle, static_cast<const char *>(Data), Len, SendFlagsValue, &Dest, DestLen);
    if (n > 0) DoSendData(n);
    return n;
}

// ---- receiving -----------------------------------------------------------------------------------------------

int TCustomWSocket::RecvRaw(void *Buffer, int Len, int Flags)
{
    return WS(recv)(SocketHandle, static_cast<char *>(Buffer), Len, Flags);
}

int TCustomWSocket::RecvFromRaw(TSocket H, void *Buffer, int Len, int Flags, sockaddr_in &From, int &FromLen)
{
    return WS(recvfrom)(H, static_cast<char *>(Buffer), Len, Flags, &From, &FromLen);
}

int TCustomWSocket::Receive(void *Buffer, int Len)
{
    // A failed read leaves its error in LastError, and a successful one adds to ReadCount.
    int n = RecvRaw(Buffer, Len, 0);
    if (n < 0) LastError = WS(WSAGetLastError)();
    else ReadCount += n;
    return n;
}

std::string TCustomWSocket::ReceiveStr()
{
    // The count waiting sets the buffer size: with 40 bytes waiting, 40 are read; with none
    // reported, 255 are tried; a failed count gives an empty string.
    int n = GetRcvdCount();
    if (n < 0) return {};
    if (n == 0) n = 255;
    std::string s(std::size_t(n), '\0');
    int got = Receive(s.data(), n);
    // An error and a closed connection (0 bytes) both give an empty string.
    if (got < 1) return {};
    s.resize(std::size_t(got));
    return s;
}

int TCustomWSocket::ReceiveFrom(void *Buffer, int Len, sockaddr_in &From, int &FromLen)
{
    int n = RecvFromRaw(SocketHandle, Buffer, Len, 0, From, FromLen);
    if (n < 0) LastError = WS(WSAGetLastError)();
    else ReadCount += n;
    return n;
}

int TCustomWSocket::GetRcvdCount()
{
    unsigned long n = 0;
    // FIONREAD gives the number of bytes waiting to be read; a failure is reported and -1
    // returned.
    if (WS(ioctlsocket)(SocketHandle, FIONREAD_, &n) != 0) {
        WinsockError("ioctlSocket");
        return -1;
    }
    return int(n);
}

void TCustomWSocket::ReadLoop(int Error, TWSocketOptions Options)
{
    auto alive = Alive;
    try {
        for (;;) {
            // Cleared on each pass, so only the error from this pass's read, by the handler's
            // Receive or by the discard below, decides whether to go on.
            LastError = 0;
            if (!DoDataAvailable(Error)) {
                if (!*alive) return;
                // Without a data handler, the data is read in chunks of up to 1024 bytes and
                // thrown away.
                char scratch[1024];
                int n = RecvRaw(scratch, int(sizeof scratch), 0);
                if (n < 0) {
                    int err = WS(WSAGetLastError)();
                    // WSAEWOULDBLOCK means nothing more is waiting, which is a normal end.
                    if (err == WSAEWOULDBLOCK) {
                        LastError = 0;
                        return;
                    }
                    LastError = err;
                }
            }
            if (!*alive) return;
            // wsoNoReceiveLoop limits each notification to one pass.
            if (Options & wsoNoReceiveLoop) return;
            if (LastError != 0) return;
            unsigned long waiting = 0;
            if (WS(ioctlsocket)(SocketHandle, FIONREAD_, &waiting) != 0) {
                LastError = WS(WSAGetLastError)();
                return;
            }
            // The loop goes on while FIONREAD reports more bytes waiting.
            if (waiting == 0) return;
        }
    } catch (const std::exception &E) {
        // A handler's failure ends the loop and is treated as every other handler failure is.
        if (*alive) HandleBgException(E);
    } catch (...) {
        if (*alive) HandleBgException(ESocketException("Unknown exception"));
    }
}

void TCustomWSocket::Flush()
{
    // Blocks, pumping events, until the queue is empty or the socket is gone.
    while (SocketHandle != INVALID_SOCKET && !AllSent) {
        TryToSend();
        PumpMessages();
    }
}

void TCustomWSocket::WaitForClose()
{
    auto alive = Alive;
    // Pumps events until the socket closes, handing any waiting data to OnDataAvailable on the
    // way.
    while (SocketHandle != INVALID_SOCKET && State != wsClosed) {
        PumpMessages();
        if (!*alive || SocketHandle == INVALID_SOCKET) return;
        unsigned long waiting = 0;
        if (WS(ioctlsocket)(SocketHandle, FIONREAD_, &waiting) != 0) return;
        if (waiting > 0) {
            DoDataAvailable(0);
            if (!*alive || SocketHandle == INVALID_SOCKET) return;
        }
        // The zero-length probe goes to the socket itself: the layers' own buffers would answer 0.
        char probe;
        WS(WSASetLastError)(0);
        // The wait goes on only while the probe fails with WSAEWOULDBLOCK; any other result,
        // including a zero return with no error, ends it.
        if (WS(recv)(SocketHandle, &probe, 0, 0) < 1) {
            LastError = WS(WSAGetLastError)();
            if (LastError != WSAEWOULDBLOCK) return;
        }
        PumpMessages();
        if (!*alive) return;
    }
}

void TCustomWSocket::Pause()
{
    Paused = true;
    // Zero events stop Winsock's notifications, and Paused makes WMAsyncSelect drop any already
    // queued.
    WS(WSAAsyncSelect)(SocketHandle, WindowHandle, 0, 0);
}

void TCustomWSocket::Resume()
{
    Paused = false;
    // The same SelectEvents as before are asked for again.
    WS(WSAAsyncSelect)(SocketHandle, WindowHandle, WM_ASYNCSELECT, SelectEvents);
}
