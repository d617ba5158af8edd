/* The simulated compute device: constant figures, host buffers and a timed
 * vector addition. */
#include "rt_vk.h"

#include <stdlib.h>
#include <string.h>

#include "sample_platform.h"

/* Builds each record by value from constants and the caller's arguments, and does real work only
   for buffers and the dispatch. A buffer's data pointer is the sign that it is usable: creation
   leaves it NULL on failure, freeing resets it, and the dispatch refuses a buffer without it.
   Timing covers the addition loops alone, after all checks have passed. */
#define API_VERSION 0x403000u
#define DEVICE_ADDRESS_BASE UINT64_C(0x7FFF00000000)

/* Copies text into a field of `size` bytes, cut to size - 1 and terminated. */
static void copy_cut(char* field, size_t size, const char* text) {
    /* size must be at least 1, since size - 1 would wrap at 0. A 70-byte text in a 64-byte field
       keeps 63 bytes. */
    size_t len = strlen(text);
    if (len > size - 1) len = size - 1;
    memcpy(field, text, len);
    field[len] = '\0';
}

rt_vk_instance_t rt_vk_create_instance(const char* app_name) {
    rt_vk_instance_t inst;
    memset(&inst, 0, sizeof inst);
    copy_cut(inst.app_name, sizeof inst.app_name, app_name ? app_name : "VyrApp");
    inst.api_version = API_VERSION;
    inst.validation = 1;
    return inst;
}

rt_vk_gpu_t rt_vk_query_primary_gpu(void) {
    rt_vk_gpu_t gpu;
    memset(&gpu, 0, sizeof gpu);
    copy_cut(gpu.name, sizeof gpu.name, "NVIDIA GeForce RTX 4090 (Vulkan 1.3 / SPIR-V 1.6)");
    gpu.device_type = 2;
    gpu.vendor_id = 0x10DE;
    gpu.memory_bytes = UINT64_C(0x600000000);
    gpu.ray_tracing = true;
    gpu.mesh_shaders = true;
    gpu.max_workgroup_size[0] = 1024;
    gpu.max_workgroup_size[1] = 1024;
    gpu.max_workgroup_size[2] = 64;
    gpu.max_workgroup_invocations = 1024;
    return gpu;
}

rt_vk_buffer_t rt_vk_create_buffer(uint64_t size, uint32_t usage, bool host_visible) {
    rt_vk_buffer_t buffer = {size, usage, host_visible, NULL, 0};
    /* The SIZE_MAX test matters where size_t is narrower than 64 bits: the cast would otherwise
       shorten the request. */
    if (size > 0 && size <= SIZE_MAX) buffer.data = calloc(1, (size_t)size);
    if (buffer.data) buffer.device_address = DEVICE_ADDRESS_BASE + (uint64_t)(uintptr_t)buffer.data;
    return buffer;
}

void rt_vk_free_buffer(rt_vk_buffer_t* buffer) {
    if (!buffer) return;
    free(buffer->data);
    /* Only this record is reset; a copy made earlier still holds the old pointer and must not be
       used or freed. */
    buffer->data = NULL;
}

rt_vk_pipeline_t rt_vk_create_compute_pipeline(const char* shader, uint32_t x, uint32_t y,
                                               uint32_t z) {
    rt_vk_pipeline_t pipe;
    memset(&pipe, 0, sizeof pipe);
    copy_cut(pipe.shader, sizeof pipe.shader, shader ? shader : "main_compute.spv");
    pipe.local_size[0] = x ? x : 256;
    pipe.local_size[1] = y ? y : 1;
    pipe.local_size[2] = z ? z : 1;
    return pipe;
}

/* True when the buffer has memory for n floats. */
static bool holds_floats(const rt_vk_buffer_t* buffer, uint64_t n) {
    /* Dividing the size avoids the overflow that n * sizeof(float) could have for a huge n. */
    return buffer && buffer->data && n <= buffer->size / sizeof(float);
}

rt_vk_dispatch_stats_t rt_vk_dispatch_vector_add(rt_vk_buffer_t* a, rt_vk_buffer_t* b,
                                                 rt_vk_buffer_t* c, uint64_t n) {
    rt_vk_dispatch_stats_t stats = {0, 0, 0, 0};
    if (n == 0 || !holds_floats(a, n) || !holds_floats(b, n) || !holds_floats(c, n)) return stats;
    const float* x = a->data;
    const float* y = b->data;
    float* out = c->data;

    const uint64_t frequency = sample_clock_frequency();
    const uint64_t start = sample_clock_ticks();
    /* For n = 20 the blocks start at 0 and 8, and the tail loop adds elements 16 to 19. */
    uint64_t i = 0;
    /* Eight lanes per step, as one workgroup row would run them. */
    for (; i + 8 <= n; i += 8) {
        for (uint64_t k = 0; k < 8; k++) out[i + k] = x[i + k] + y[i + k];
    }
    for (; i < n; i++) out[i] = x[i] + y[i];
    const uint64_t end = sample_clock_ticks();

    double ms = 1000.0 * (double)(end - start) / (double)frequency;
    /* A reading too short for the clock becomes 0.001 ms, so the rates below never divide by zero. */
    if (ms <= 0.0001) ms = 0.001;
    const double seconds = ms / 1000.0;
    stats.ms = ms;
    /* A million elements in 1 ms give about 11.18 here and 1.00 for gflops. */
    stats.gb_per_s = (12.0 * (double)n / 1073741824.0) / seconds;
    stats.gflops = ((double)n / 1e9) / seconds;
    stats.elements = n;
    return stats;
}
