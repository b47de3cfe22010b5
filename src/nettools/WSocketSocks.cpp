// The SOCKS 4, 4A and 5 layer: inert unless a proxy server is set.
#include "nettools/WSocket.h"

#include "base/StrUtils.h"

#include <algorithm>
#include <cstring>

using namespace wsock;

// Restores the SOCKS fields on top of the base defaults: SOCKS 5 is the level, no server or port
// is assigned, and state 0 lets every call and event pass straight to the base socket.
void TCustomSocksWSocket::ResetDefaults()
{
    TCustomWSocket::ResetDefaults();
    // SocksState walks 1 (TCP connect to the proxy, then the SOCKS 5 method reply), 2 (user code
    // and password sent) and 3 (request sent); 0 means the SOCKS layer is out of the way.
    SocksState = 0;
    SocksServerStr.clear();
    SocksPortStr.clear();
    SocksLevelStr = "5";
    SocksLeftCount = 0;
    SocksPortAssigned = false;
    SocksServerAssigned = false;
}

void TCustomSocksWSocket::SetSocksLevel(const std::string &Value)
{
    if (State != wsClosed) {
        ReportError("Can't change socks level if not closed");
        return;
    }
    if (Value != "4" && Value != "5" && Value != "4A" && Value != "4a") {
        ReportError("Invalid socks level. Must be 4, 4A or 5.");
        return;
    }
    // Only "4", "4A" and "5" are ever stored, so later tests never need to check for "4a".
    SocksLevelStr = Value == "4a" ? "4A" : Value;
}

void TCustomSocksWSocket::SetSocksPort(const std::string &Value)
{
    if (State != wsClosed) {
        ReportError("Can't change socks port if not closed");
        return;
    }
    SocksPortStr = Trim(Value);
    // A blank or all-space value leaves the port unassigned.
    SocksPortAssigned = !SocksPortStr.empty();
}

void TCustomSocksWSocket::SetSocksServer(const std::string &Value)
{
    if (State != wsClosed) {
        ReportError("Can't change socks server if not closed");
        return;
    }
    SocksServerStr = Trim(Value);
    // An empty server clears SocksServerAssigned, so Connect and Listen go straight to the base
    // socket again.
    SocksServerAssigned = !SocksServerStr.empty();
}

void TCustomSocksWSocket::Listen()
{
    if (SocksServerAssigned) {
        ReportError("Listening is not supported thru socks server");
        return;
    }
    TCustomWSocket::Listen();
}

void TCustomSocksWSocket::Connect()
{
    if (!SocksServerAssigned) {
        TCustomWSocket::Connect();
        return;
    }
    // Compared in lower case, so "TCP" passes as well.
    if (LowerCase(ProtoStr) != "tcp") {
        ReportError("tcp is the only protocol supported thru socks server");
        return;
    }
    // Each field goes out behind a one-byte length: a longer one would announce a wrong length.
    // The connect fails as a refused one would, through the events: thrown, it would end a
    // caller that does not catch it.
    if (AddrStr.size() > 255 || SocksUsercode.size() > 255 || SocksPassword.size() > 255) {
        LastError = WSAENAMETOOLONG;
        // Alive is a shared flag that an event handler can clear by destroying the socket; it is
        // copied first and checked after every event before any member is touched.
        auto alive = Alive;
        DoSocksError(WSAENAMETOOLONG, "Socks: name, user code or password longer than 255 bytes.");
        if (!*alive) return;
        // The base version is called directly so the application hears of the failed connect
        // without going through the SOCKS check in this class's DoSessionConnected.
        TCustomWSocket::DoSessionConnected(WSAENAMETOOLONG);
        return;
    }
    if (SocketHandle != INVALID_SOCKET && State != wsClosed) {
        ReportError("Connect: Socket already in use");
        return;
    }
    if (!PortResolved) {
        // The TCP connection goes to the proxy, so Sin takes the proxy's port, while PortNum keeps
        // the destination port for the SOCKS request.
        Sin.sin_port = htons(WSocketResolvePort(SocksPortStr, ProtoStr));
        PortNum = WSocketResolvePort(PortStr, ProtoStr);
        PortResolved = true;
    }
    if (!AddrResolved) {
        // Sin takes the proxy's address; AddrStr is only resolved or sent inside the request.
        Sin.sin_addr.s_addr = WSocketResolveHost(SocksServerStr);
        AddrResolved = true;
    }
    // State 1 makes DoSessionConnected hold back the application's connect event until the proxy
    // grants the connection.
    SocksState = 1;
    SocksRcvCount = 0;
    TCustomWSocket::Connect();
}

// With state 1 this is the TCP connect to the proxy: SOCKS 5 sends its greeting {5, 1, method} and
// waits, while SOCKS 4 and 4A send their request at once.
void TCustomSocksWSocket::DoSessionConnected(int Error)
{
    if (SocksState != 1) {
        TCustomWSocket::DoSessionConnected(Error);
        return;
    }
    auto alive = Alive;
    DoSocksConnected(Error);
    if (!*alive) return;
    if (Error != 0) {
        TCustomWSocket::DoSessionConnected(Error);
        return;
    }
    if (SocksLevelStr == "5") {
        // Offers exactly one method: 2 for user code and password, otherwise 0 for none; the reply
        // is checked against it in state 1.
        SocksAuthMethod = SocksAuthentication == socksAuthenticateUsercode ? 2 : 0;
        unsigned char req[3] = {5, 1, SocksAuthMethod};
        Send(req, 3);
    } else {
        SendSocksRequest();
    }
}

void TCustomSocksWSocket::DoSessionClosed(int Error)
{
    auto alive = Alive;
    // A close during state 2 means authentication never succeeded, so the auth-state event reports
    // failure first.
    if (SocksState == 2) {
        DoSocksAuthState(socksAuthFailure);
        if (!*alive) return;
    }
    if (SocksState == 1 || SocksState == 3) {
        // The proxy hung up before it granted the connection: a SOCKS failure, not a clean
        // close. A SOCKS 5 proxy answers a SOCKS 4 request with its own version and goes.
        const bool otherVersion = SocksRcvCount > 0 && SocksRcvBuf[0] != (SocksLevelStr == "5" ? 5 : 0);
        const int code = otherVersion ? 20002 : 20014;
        DoSocksError(code, otherVersion ? "socks version error" : "socks server closed the connection");
        if (!*alive) return;
        SocksState = 0;
        SocksRcvCount = 0;
        // The application gets its connect event with the SOCKS code before the close event, which
        // then carries the same code.
        TCustomWSocket::DoSessionConnected(code);
        if (!*alive) return;
        Error = code;
    }
    TCustomWSocket::DoSessionClosed(Error);
}

// Builds the request for the destination; for SOCKS 5 this is {5, 1, 0, 3, name length, name,
// port}, so port 443 ends with 0x01 0xBB.
void TCustomSocksWSocket::SendSocksRequest()
{
    std::string req;
    auto port = std::uint16_t(PortNum);
    if (SocksLevelStr == "5") {
        req += char(5);
        req += char(1);
        req += char(0);
        req += char(3);
        req += char(AddrStr.size());
        req += AddrStr;
        req += char(port >> 8);
        req += char(port & 0xFF);
    } else {
        req += char(4);
        req += char(1);
        req += char(port >> 8);
        req += char(port & 0xFF);
        std::uint32_t a = SocksLevelStr == "4" ? WSocketResolveHost(AddrStr) : htonl(1);
        req.append(reinterpret_cast<const char *>(&a), 4);
        req += SocksUsercode;
        req += char(0);
        if (SocksLevelStr == "4A") {
            req += AddrStr;
            req += char(0);
        }
    }
    // Set before Send, so that a reply can only reach the state 3 parser.
    SocksState = 3;
    Send(req.data(), int(req.size()));
}

void TCustomSocksWSocket::SendSocksAuth()
{
    // The reply to this sub-negotiation is {1, status}; state 2 routes it to its own parser.
    SocksState = 2;
    auto alive = Alive;
    DoSocksAuthState(socksAuthStart);
    if (!*alive) return;
    std::string req;
    req += char(1);
    req += char(SocksUsercode.size());
    req += SocksUsercode;
    req += char(SocksPassword.size());
    req += SocksPassword;
    Send(req.data(), int(req.size()));
}

// Clears SocksState first so that DoSessionConnected takes the base path, then closes the socket
// with the same code.
void TCustomSocksWSocket::FailSocks(int Code, const std::string &Msg)
{
    auto alive = Alive;
    DoSocksError(Code, Msg);
    if (!*alive) return;
    SocksState = 0;
    DoSessionConnected(Code);
    if (!*alive) return;
    DoClose(true, Code);
}

// Reads only up to Upto bytes in total, so bytes past the expected reply stay in the socket;
// returns 0 on would-block, or -1 after FailSocks, when the object may already be gone.
int TCustomSocksWSocket::SocksReadMore(int Upto)
{
    int room = Upto - SocksRcvCount;
    if (room <= 0) return 0;
    int n = Receive(SocksRcvBuf + SocksRcvCount, room);
    if (n < 0) {
        if (LastError == WSAEWOULDBLOCK) {
            LastError = 0;
            return 0;
        }
        FailSocks(LastError, "data receive error");
        return -1;
    }
    SocksRcvCount += n;
    return n;
}

bool TCustomSocksWSocket::DoDataAvailable(int Error)
{
    // With state 0 every event belongs to the application.
    if (SocksState == 0) return TCustomWSocket::DoDataAvailable(Error);
    if (Error != 0) {
        FailSocks(Error, "data receive error");
        return false;
    }
    auto alive = Alive;
    const int full = int(sizeof SocksRcvBuf);
    switch (SocksState) {
    case 1: {
        // SOCKS 4 and 4A go from the connect straight to state 3, so data in state 1 cannot follow
        // from their exchange.
        if (SocksLevelStr[0] == '4') {
            FailSocks(20001, "TWSocket logic error");
            return false;
        }
        if (SocksReadMore(full) < 0) return true;
        if (SocksRcvCount < 2) return true;
        // Cleared before the checks so that the next stage parses from the start of the buffer.
        SocksRcvCount = 0;
        if (SocksRcvBuf[0] != 5) {
            FailSocks(20002, "socks version error");
            return true;
        }
        if (SocksRcvBuf[1] == 0) {
            if (SocksAuthMethod == 2) {
                // Offered user code and password but the proxy chose no authentication: the
                // auth-state event says so before the request goes out.
                DoSocksAuthState(socksAuthNotRequired);
                if (!*alive) return true;
            }
            SendSocksRequest();
        } else if (SocksRcvBuf[1] == 2) {
            SendSocksAuth();
        } else {
            FailSocks(20003, "authentification method not acceptable");
        }
        return true;
    }
    case 2: {
        if (SocksReadMore(full) < 0) return true;
        if (SocksRcvCount >= 1 && SocksRcvBuf[0] != 1) {
            FailSocks(20002, "socks version error");
            return true;
        }
        // More than the two-byte reply has been read, which the check below would otherwise
        // ignore.
        if (SocksRcvCount > 2) {
            FailSocks(20001, "too much data availaible");
            return true;
        }
        if (SocksRcvCount < 2) return true;
        if (SocksRcvBuf[1] != 0) {
            FailSocks(20015, "socks authentication failed");
            return true;
        }
        SocksRcvCount = 0;
        DoSocksAuthState(socksAuthSuccess);
        if (!*alive) return true;
        SendSocksRequest();
        return true;
    }
    case 3:
        if (SocksLevelStr == "5") {
            if (SocksReadMore(full) < 0) return true;
            if (SocksRcvCount >= 1 && SocksRcvBuf[0] != 5) {
                FailSocks(20002, "socks version error");
                return true;
            }
            if (SocksRcvCount < 2) return true;
            if (int code = SocksRcvBuf[1]; code != 0) {
                static const char *const texts[] = {"general SOCKS server failure", "connection not allowed by ruleset",
                                                    "network unreachable",          "host unreachable",
                                                    "connection refused",           "time to live expired",
                                                    "command not supported",        "address type not supported"};
                // Reply codes 1 to 8 map to 20004 to 20011, so code 5 gives 20008, the same as
                // SOCKS 4's rejection 92.
                if (code >= 1 && code <= 8) FailSocks(20003 + code, texts[code - 1]);
                else FailSocks(20012, "unassigned error #" + std::to_string(code));
                return true;
            }
            if (SocksRcvCount < 5) return true;
            int type = SocksRcvBuf[3];
            // Reply length: an IPv4 reply is 4 + 4 + 2 = 10 bytes, a name reply is 4 + 1 + length
            // + 2, so an 11-byte name needs 18; any other type stops at 5, enough to fail on it.
            int need = type == 1 ? 10 : type == 3 ? 7 + SocksRcvBuf[4] : 5;
            if (SocksRcvCount < need) return true;
            int portAt;
            if (type == 1) {
                BoundAddr = std::to_string(SocksRcvBuf[4]) + "." + std::to_string(SocksRcvBuf[5]) + "." +
                            std::to_string(SocksRcvBuf[6]) + "." + std::to_string(SocksRcvBuf[7]);
                portAt = 8;
            } else if (type == 3) {
                BoundAddr.assign(reinterpret_cast<const char *>(SocksRcvBuf + 5), SocksRcvBuf[4]);
                portAt = 5 + SocksRcvBuf[4];
            } else {
                FailSocks(20011, "address type not supported");
                return true;
            }
            // The port is big-endian: bytes 0x1F 0x90 give "8080".
            BoundPort = std::to_string((SocksRcvBuf[portAt] << 8) | SocksRcvBuf[portAt + 1]);
            // Reset before the connect event, so that DoSessionConnected and any later data pass
            // straight to the base socket.
            SocksState = 0;
            // Bytes after the reply belong to the application: kept before it hears of the connection.
            SocksLeftCount = SocksRcvCount - need;
            SocksLeftPtr = SocksRcvBuf + need;
            SocksRcvCount = 0;
            DoSessionConnected(0);
            if (!*alive) return true;
            // Lets the application read the kept bytes, which RecvRaw and GetRcvdCount serve
            // before the socket.
            TCustomWSocket::DoDataAvailable(0);
            return true;
        } else {
            // A SOCKS 4 reply is always 8 bytes, so nothing past it is read from the socket.
            if (SocksReadMore(8) < 0) return true;
            if (SocksRcvCount < 8) return true;
            SocksRcvCount = 0;
            if (SocksRcvBuf[0] != 0) {
                FailSocks(20002, "socks version error");
                return true;
            }
            switch (SocksRcvBuf[1]) {
            // 90 grants the connection; 91 to 93 are the proxy's refusals.
            case 90:
                SocksState = 0;
                DoSessionConnected(0);
                if (!*alive) return true;
                TCustomWSocket::DoDataAvailable(0);
                break;
            case 91: FailSocks(20016, "request rejected or failed"); break;
            case 92: FailSocks(20008, "connection refused"); break;
            case 93: FailSocks(20015, "authentification failed"); break;
            default: FailSocks(20012, "unassigned error #" + std::to_string(SocksRcvBuf[1])); break;
            }
            return true;
        }
    // Any state outside 1 to 3 fails the session.
    default:
        FailSocks(20013, "internal error");
        return false;
    }
}

int TCustomSocksWSocket::GetRcvdCount()
{
    // Reports the bytes kept after the SOCKS 5 reply until all of them have been read.
    if (SocksLeftCount > 0) return SocksLeftCount;
    return TCustomWSocket::GetRcvdCount();
}

int TCustomSocksWSocket::RecvRaw(void *Buffer, int Len, int Flags)
{
    if (SocksLeftCount > 0) {
        // Serves at most the kept bytes, never mixing them with socket data in one call, so a
        // larger Len still returns only what is left.
        int n = std::min(Len, SocksLeftCount);
        if (n <= 0) return 0;
        std::memcpy(Buffer, SocksLeftPtr, std::size_t(n));
        SocksLeftPtr += n;
        SocksLeftCount -= n;
        return n;
    }
    return TCustomWSocket::RecvRaw(Buffer, Len, Flags);
}

void TCustomSocksWSocket::DoSocksConnected(int Error)
{
    // This event and the two below are the hooks the SOCKS exchange reports through; a handler may
    // destroy the socket, which is why callers check Alive afterwards.
    FireEvent(OnSocksConnected, this, Error);
}

void TCustomSocksWSocket::DoSocksError(int Error, const std::string &Msg)
{
    FireEvent(OnSocksError, this, Error, Msg);
}

void TCustomSocksWSocket::DoSocksAuthState(TSocksAuthState AuthState)
{
    FireEvent(OnSocksAuthState, this, AuthState);
}
