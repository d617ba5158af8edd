/* Records a program keeps for the rest of the process.
 *
 * The language gives a program no way to close a channel, a mutex or a
 * router: each one made lives until the process ends. The runtime functions
 * that make them hand the record to rt_keep_until_exit, which holds it in a
 * process-wide list, so the record stays reachable and a leak checker does
 * not count it as lost. Nothing is freed: at exit another thread may still be
 * using a channel or a mutex. */
#ifndef VYR_RT_KEEP_H
#define VYR_RT_KEEP_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Holds record until the process ends; any thread may call it. Returns record. */
void* rt_keep_until_exit(void* record);

/* The number of records held so far. */
size_t rt_kept_count(void);

#ifdef __cplusplus
}
#endif

#endif /* VYR_RT_KEEP_H */
