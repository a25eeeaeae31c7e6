#include "core/platform/FreeMemory.h"

#include <cstdlib>  // tells which C library this is

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace quorvel {

void giveFreeMemoryBack() {
#if defined(__GLIBC__)
    ::malloc_trim(0);
#endif
}

}  // namespace quorvel
