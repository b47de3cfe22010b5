// The version of the system the program runs on, read from the kernel's release text and
// answered in the shape the callers of the Windows version query expect.
#pragma once

#include <string>

struct OSVersionInfo {
    int PlatformId = 0;
    int MajorVersion = 0;
    int MinorVersion = 0;
    std::string Release; // the kernel's release text
};

// The version numbers of a kernel release text ("6.1.0-18-amd64" gives 6 and 1); numbers
// that are missing or do not begin with a digit are 0. The platform id is always 2.
OSVersionInfo ParseKernelRelease(const std::string &Release);
// Filled from uname on the first call and kept for the run.
const OSVersionInfo &GetOSVersionInfo();
int GetOSPlatformId();
int GetOSMajorVersion();
int GetOSMinorVersion();
// Every system this program runs on offers what the callers expect of XP and later.
bool IsWinXPOrLater();
