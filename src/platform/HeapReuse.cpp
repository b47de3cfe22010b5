#include "platform/HeapReuse.h"
#include <cstdlib> // defines __GLIBC__ on the C library that has the settings below
#ifdef __GLIBC__
#include <malloc.h>
#endif

void KeepFreedHeapForReuse()
{
#ifdef __GLIBC__
    constexpr int kReuse = 16 << 20;
    mallopt(M_MMAP_THRESHOLD, kReuse);
    mallopt(M_TRIM_THRESHOLD, kReuse);
#endif
}
