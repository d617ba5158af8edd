/* A processor simulation of the steps of a GPU compute job: instance,
 * device query, storage buffers, compute pipeline and a vector-add dispatch.
 * The device figures are constants; the work runs on the calling thread.
 * Records are returned by value; a buffer's memory belongs to the caller
 * until rt_vk_free_buffer. */
#ifndef RT_VK_H
#define RT_VK_H

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct rt_vk_instance_t {
    char app_name[64];
    uint32_t api_version; /* 0x403000 */
    uint32_t validation;  /* 1: validation layers enabled */
} rt_vk_instance_t;

typedef struct rt_vk_gpu_t {
    char name[128];
    uint32_t device_type; /* 2: a discrete GPU */
    uint32_t vendor_id;
    uint64_t memory_bytes;
    bool ray_tracing;
    bool mesh_shaders;
    uint32_t max_workgroup_size[3];
    uint32_t max_workgroup_invocations;
} rt_vk_gpu_t;

typedef struct rt_vk_buffer_t {
    uint64_t size; /* bytes */
    uint32_t usage;
    bool host_visible;
    void* data; /* zero-filled host memory; NULL when it could not be allocated */
    uint64_t device_address;
} rt_vk_buffer_t;

typedef struct rt_vk_pipeline_t {
    char shader[64];
    uint32_t local_size[3];
} rt_vk_pipeline_t;

typedef struct rt_vk_dispatch_stats_t {
    double ms;
    double gb_per_s; /* GiB moved per second: three 4-byte floats per element */
    uint64_t elements;
    double gflops; /* one addition per element */
} rt_vk_dispatch_stats_t;

/* An instance named app_name ("VyrApp" for NULL), cut to 63 bytes. */
rt_vk_instance_t rt_vk_create_instance(const char* app_name);

/* The simulated device's fixed description. */
rt_vk_gpu_t rt_vk_query_primary_gpu(void);

/* A buffer over size bytes of zeroed host memory; `data` is NULL (and the
 * device address 0) when the memory could not be allocated. */
rt_vk_buffer_t rt_vk_create_buffer(uint64_t size, uint32_t usage, bool host_visible);

/* Frees the buffer's memory and sets `data` to NULL; nothing for NULL or an
 * already freed buffer. */
void rt_vk_free_buffer(rt_vk_buffer_t* buffer);

/* A pipeline for shader ("main_compute.spv" for NULL, cut to 63 bytes) with
 * local size x, y, z, where 0 stands for 256, 1 and 1. */
rt_vk_pipeline_t rt_vk_create_compute_pipeline(const char* shader, uint32_t x, uint32_t y,
                                               uint32_t z);

/* c[i] = a[i] + b[i] over the first n floats of the three buffers, timed
 * with the monotonic clock (at least 0.001 ms). Returns all zeros and touches
 * nothing when a buffer or its memory is NULL, n is 0, or a buffer holds
 * fewer than n floats. */
rt_vk_dispatch_stats_t rt_vk_dispatch_vector_add(rt_vk_buffer_t* a, rt_vk_buffer_t* b,
                                                 rt_vk_buffer_t* c, uint64_t n);

#ifdef __cplusplus
}
#endif

#endif /* RT_VK_H */
