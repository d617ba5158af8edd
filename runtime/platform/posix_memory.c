/* Memory for large data structures on POSIX systems. */
#define _DEFAULT_SOURCE /* MADV_HUGEPAGE */
#include <stdlib.h>
#include <sys/mman.h>

#include "vyr_sys.h"

void* vyr_sys_alloc_large(size_t size) {
    void* block = aligned_alloc(VYR_SYS_LARGE_BLOCK, size);
#ifdef MADV_HUGEPAGE
    /* Only advice: where large pages are off or short, the block gets ordinary ones. */
    if (block != NULL) madvise(block, size, MADV_HUGEPAGE);
#endif
    return block;
}
