/* Child program for the profile counters' exit hook:
 *   pgo_exit_child PATH WRITE_AT_EXIT [SECOND_PATH]
 * initialises the table with PATH and the flag (and, with SECOND_PATH, once
 * more with that path and the flag on), records the workload and returns 0,
 * leaving the file to the exit hook. */
#include <stdlib.h>

#include "rt_pgo.h"

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    rt_pgo_init(argv[1], (uint8_t)atoi(argv[2]));
    if (argc > 3) rt_pgo_init(argv[3], 1);
    rt_pgo_record_profile(1000);
    return 0;
}
