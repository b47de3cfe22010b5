// The heap setting takes effect: a page-sized buffer comes from the heap, not a mapping of its
// own, and once freed it stays for the next one.
#include "platform/HeapReuse.h"
#include <cstdlib>
#include <gtest/gtest.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif

TEST(HeapReuse, PageSizedBuffersComeFromTheHeapAndStay)
{
#ifndef __GLIBC__
    GTEST_SKIP() << "the setting is glibc's";
#else
    KeepFreedHeapForReuse();
    const std::size_t mappedBefore = mallinfo2().hblks;
    void *p = std::malloc(4 << 20);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(mallinfo2().hblks, mappedBefore) << "a 4 MB block got a mapping of its own";
    std::free(p);
    // What the block took stays with the program: the free part of the heap holds it.
    EXPECT_GE(mallinfo2().fordblks, std::size_t(4 << 20));
#endif
}
