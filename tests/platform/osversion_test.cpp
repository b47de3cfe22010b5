// The system's version as the kernel's release text gives it.
#include "platform/OSVersion.h"

#include <gtest/gtest.h>

TEST(OSVersion, FromTheKernelsReleaseText)
{
    // Each row pairs a release text with the major and minor it must read as: a part without
    // leading digits reads as 0, so "6.x" gives 6 and 0, and an overlong major such as
    // "999999999999.1" comes out as 99999.
    const struct {
        const char *release;
        int major, minor;
    } rows[] = {
        {"6.1.0-18-amd64", 6, 1}, {"5.10.0", 5, 10},   {"4.19.0-26-cloud-amd64", 4, 19}, {"3.2-rc1", 3, 2},
        {"7", 7, 0},              {"6.x", 6, 0},       {"", 0, 0},                       {"abc.def", 0, 0},
        {"10.15.", 10, 15},       {"999999999999.1", 99999, 1},
    };
    for (const auto &r : rows) {
        const OSVersionInfo v = ParseKernelRelease(r.release);
        EXPECT_EQ(v.MajorVersion, r.major) << r.release;
        EXPECT_EQ(v.MinorVersion, r.minor) << r.release;
        // For every row the text itself is kept unchanged and the platform id is 2.
        EXPECT_EQ(v.Release, r.release);
        EXPECT_EQ(v.PlatformId, 2);
    }
    // The running kernel goes through the same reading.
    const OSVersionInfo now = ParseKernelRelease(GetOSVersionInfo().Release);
    // The running kernel's numbers must match a fresh parse of its own release text.
    EXPECT_EQ(GetOSMajorVersion(), now.MajorVersion);
    EXPECT_EQ(GetOSMinorVersion(), now.MinorVersion);
}
