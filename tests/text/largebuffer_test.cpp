#include "text/LargeBuffer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <sys/mman.h>

namespace {

constexpr std::size_t kHuge = std::size_t(2) << 20;

char patternAt(std::size_t i) { return char('a' + i % 23); }

// The AnonHugePages of the mapping that holds P, in kB; -1 where smaps does not tell.
long hugeKbAt(const void *P)
{
    std::ifstream smaps("/proc/self/smaps");
    const auto at = reinterpret_cast<std::uintptr_t>(P);
    std::string line;
    bool inside = false;
    while (std::getline(smaps, line)) {
        std::uintptr_t from = 0, to = 0;
        char dash = 0;
        std::istringstream head(line);
        if (head >> std::hex >> from >> dash >> to && dash == '-') {
            inside = from <= at && at < to;
            continue;
        }
        if (inside && line.rfind("AnonHugePages:", 0) == 0) return std::stol(line.substr(14));
    }
    return -1;
}

// Free blocks of 2 MB and more in the kernel's free lists, counted in 2 MB blocks.
long free2MbBlocks()
{
    std::ifstream f("/proc/buddyinfo");
    std::string line;
    long blocks = 0;
    while (std::getline(f, line)) {
        const std::size_t zone = line.find("zone");
        if (zone == std::string::npos) continue;
        std::istringstream counts(line.substr(zone + 4));
        std::string name;
        counts >> name;
        long n = 0;
        for (int order = 0; counts >> n; ++order)
            if (order >= 9) blocks += n << (order - 9);
    }
    return blocks;
}

bool hugePagesOnRequest()
{
    std::ifstream f("/sys/kernel/mm/transparent_hugepage/enabled");
    std::string s;
    std::getline(f, s);
    return s.find("[madvise]") != std::string::npos || s.find("[always]") != std::string::npos;
}

} // namespace

// A text of a megabyte and more sits in huge pages where the system gives them on request, its
// room starting on a block's boundary: in the allocator's own mapping, the allocator's header had
// taken the block's first page before the request, and the block stayed in plain pages unless
// the kernel collapsed it afterwards. First of the tests: once a large room is freed, the
// allocator serves the next ones from its heap.
TEST(LargeBuffer, AMegabyteTextSitsInAHugePage)
{
    if (!hugePagesOnRequest()) GTEST_SKIP() << "the system gives no huge pages on request";
    if (free2MbBlocks() < 4) GTEST_SKIP() << "the kernel's free lists hold few 2 MB blocks now";
    std::string s;
    ReserveLarge(s, std::size_t(1200) << 10);
    const auto offset = reinterpret_cast<std::uintptr_t>(s.data()) & (kHuge - 1);
#ifdef __SANITIZE_ADDRESS__
    if (offset >= 4096) GTEST_SKIP() << "the sanitizer's allocator places the room off a block's boundary";
#else
    EXPECT_EQ(offset, 0u);
#endif
    s.resize(std::size_t(1200) << 10, 'x');
    EXPECT_GE(hugeKbAt(s.data()), 2048);
}

TEST(LargeBuffer, RoomKeepsTheTextAndTakesWhatIsAsked)
{
    for (std::size_t n : {std::size_t(100), kHugeRoomFrom - 1, kHugeRoomFrom, kHuge - 64, kHuge - 63, kHuge,
                          std::size_t(5) << 20}) {
        SCOPED_TRACE(n);
        std::string s = "kept";
        ReserveLarge(s, n);
        EXPECT_GE(s.capacity(), n);
        EXPECT_EQ(s, "kept");
        const char *room = s.data();
        s.resize(n, 'x');
        EXPECT_EQ(s.data(), room) << "the text moved while it grew into its room";
        EXPECT_EQ(s.substr(0, 4), "kept");
        EXPECT_EQ(s.find_first_not_of('x', 4), std::string::npos);
    }
}

// The request reaches over bytes before and after the room that are not its own when they share
// its first or last page: whatever is asked of the kernel, every byte there stays as it was.
TEST(LargeBuffer, AskingForHugePagesKeepsEveryByteAround)
{
    const std::size_t len = 4 * kHuge;
    char *map = static_cast<char *>(::mmap(nullptr, len, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(map, MAP_FAILED);
    for (std::size_t i = 0; i < len; ++i) map[i] = patternAt(i);
    char *block = reinterpret_cast<char *>((reinterpret_cast<std::uintptr_t>(map) + kHuge - 1) & ~(kHuge - 1));
    // A room just past a block's start (an allocator's header before it), one ending just short
    // of a block's end, and one in the middle of the pages.
    AskHugePagesIfFree(block + 16, kHuge - 64);
    AskHugePagesIfFree(block + kHuge - 100, kHuge + 50);
    AskHugePagesIfFree(map + 12345, kHuge / 2);
    std::size_t wrong = 0;
    for (std::size_t i = 0; i < len; ++i) wrong += map[i] != patternAt(i);
    EXPECT_EQ(wrong, 0u);
    ::munmap(map, len);
}
