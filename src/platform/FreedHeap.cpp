#include "platform/FreedHeap.h"
#include <cstdlib> // defines __GLIBC__ on the C library that has malloc_trim
#ifdef __GLIBC__
#include <malloc.h>
#endif

void ReturnFreedHeap()
{
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}
