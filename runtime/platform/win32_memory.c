/* Memory for large data structures on Windows: the C runtime's heap. Large pages need a
 * privilege (SeLockMemoryPrivilege) that programs do not hold by default. */
#include <stdlib.h>

#include "vyr_sys.h"

void* vyr_sys_alloc_large(size_t size) {
    return malloc(size);
}
