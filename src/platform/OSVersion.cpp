/*
 * Reads the kernel release text from uname once, keeps its first two numbers with a fixed platform
 * id, and serves them through getters that all read that one cached record.
 */
#include "platform/OSVersion.h"

#include <sys/utsname.h>

#include <algorithm>

OSVersionInfo ParseKernelRelease(const std::string &Release)
{
    const auto number = [](const std::string &s, size_t at) {
        int n = 0;
        // Digits are read up to the first non-digit, the value capped at 99999 so that a long run
        // cannot overflow.
        for (; at < s.size() && s[at] >= '0' && s[at] <= '9'; ++at) n = std::min(n * 10 + (s[at] - '0'), 99999);
        return n;
    };
    OSVersionInfo info;
    info.Release = Release;
    info.MajorVersion = number(Release, 0);
    const size_t dot = Release.find('.');
    info.MinorVersion = dot == std::string::npos ? 0 : number(Release, dot + 1);
    info.PlatformId = 2; // the NT-class platform id: a multi-user, protected-memory system
    return info;
}

const OSVersionInfo &GetOSVersionInfo()
{
    static const OSVersionInfo info = [] {
        struct utsname u;
        // When uname fails, the text is empty, so both numbers are 0.
        return ParseKernelRelease(::uname(&u) == 0 ? u.release : "");
    }();
    return info;
}

int GetOSPlatformId()
{
    return GetOSVersionInfo().PlatformId;
}

int GetOSMajorVersion()
{
    return GetOSVersionInfo().MajorVersion;
}

int GetOSMinorVersion()
{
    return GetOSVersionInfo().MinorVersion;
}

bool IsWinXPOrLater()
{
    return true;
}
