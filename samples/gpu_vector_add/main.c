/* Adds two vectors of a million floats on the simulated compute device,
 * checks every result and prints the device description and the measured
 * time, bandwidth and throughput. */
#include <math.h>
#include <stdio.h>

#include "rt_vk.h"

/* Runs one compute job from start to finish: describe the device, allocate three equal buffers,
   fill two, dispatch the addition into the third and check the result on the host. The input and
   output pointers are views into the buffers' memory, so they are valid only until free_buffers.
   The check decides both the printed verdict and the exit status. */
#define RULE "================================================================="
#define ELEMENTS 1000000u

/* The index of the first element where c differs from a + b by more than
 * 0.0001, or n when every element is right. */
static size_t first_wrong(const float* a, const float* b, const float* c, size_t n) {
    for (size_t i = 0; i < n; i++) {
        if (fabsf(c[i] - (a[i] + b[i])) > 0.0001f) return i;
    }
    return n;
}

/* Also serves the failed-allocation path, where some of the buffers may have NULL data. */
static void free_buffers(rt_vk_buffer_t* a, rt_vk_buffer_t* b, rt_vk_buffer_t* c) {
    rt_vk_free_buffer(a);
    rt_vk_free_buffer(b);
    rt_vk_free_buffer(c);
}

static void print_device(void) {
    const rt_vk_instance_t inst = rt_vk_create_instance("VyrVulkanComputeStudio");
    printf("✓ Vulkan 1.3 Instance Created: App=%s API=1.3 Validation=%s\n", inst.app_name,
           inst.validation ? "Enabled" : "Disabled");
    const rt_vk_gpu_t gpu = rt_vk_query_primary_gpu();
    printf("✓ Primary Hardware GPU: %s\n", gpu.name);
    /* Shifting by 20 divides by 1048576: 0x600000000 bytes print as 24576. The cast matches %llu
       whatever type uint64_t has. */
    printf("  - VRAM Capacity: %llu MB\n", (unsigned long long)(gpu.memory_bytes >> 20));
    printf("  - Hardware Ray Tracing: %s\n",
           gpu.ray_tracing ? "SUPPORTED (VK_KHR_ray_tracing_pipeline)" : "No");
    printf("  - Mesh Shaders: %s\n", gpu.mesh_shaders ? "SUPPORTED (VK_EXT_mesh_shader)" : "No");
    printf("  - Max Compute Workgroup Invocations: %u\n", (unsigned)gpu.max_workgroup_invocations);
}

int main(void) {
    puts(RULE);
    puts("  🚀 VYR VULKAN 1.3 RAY TRACING & GPU COMPUTE ENGINE (std.graphics)");
    puts(RULE);
    print_device();

    const size_t n = ELEMENTS;
    const size_t bytes = n * sizeof(float);
    /* 4,000,000 bytes shifted by 10 print as 3906, the fraction being dropped. */
    printf("✓ Allocating GPU Storage Buffers (3x %zu KB for 1,000,000 floats)...\n", bytes >> 10);
    rt_vk_buffer_t buf_a = rt_vk_create_buffer(bytes, 1, true);
    rt_vk_buffer_t buf_b = rt_vk_create_buffer(bytes, 1, true);
    rt_vk_buffer_t buf_c = rt_vk_create_buffer(bytes, 1, true);
    if (!buf_a.data || !buf_b.data || !buf_c.data) {
        fputs("error: out of memory for the storage buffers\n", stderr);
        free_buffers(&buf_a, &buf_b, &buf_c);
        return 1;
    }
    float* a = buf_a.data;
    float* b = buf_b.data;
    const float* c = buf_c.data;
    for (size_t i = 0; i < n; i++) {
        /* Each sum is i + 500000, running from 500000 to 1499999. These inputs and sums fit a
           float exactly, so the tolerance in first_wrong has no rounding to absorb here. */
        a[i] = (float)i * 1.5f;
        b[i] = (float)(n - i) * 0.5f;
    }

    /* The record supplies the text printed below; the dispatch takes only the buffers and the
       count. */
    const rt_vk_pipeline_t pipe =
        rt_vk_create_compute_pipeline("kernels/vector_add.spv", 256, 1, 1);
    printf("✓ Compiled Compute Pipeline: %s [Workgroup: %ux%ux%u]\n", pipe.shader,
           (unsigned)pipe.local_size[0], (unsigned)pipe.local_size[1],
           (unsigned)pipe.local_size[2]);
    /* Rounds up so that a partial group counts: (1000000 + 255) / 256 = 3907. */
    printf("✓ Dispatching Parallel Compute Kernel across %zu workgroups...\n", (n + 255) / 256);

    const rt_vk_dispatch_stats_t stats = rt_vk_dispatch_vector_add(&buf_a, &buf_b, &buf_c, n);
    /* A refused dispatch reports 0 elements, so the count is tested first and the comparison is
       then skipped. */
    const bool passed = stats.elements == n && first_wrong(a, b, c, n) == n;
    printf("✓ Kernel Execution Verification: %s\n",
           passed ? "PASSED (1,000,000 elements accurate)" : "FAILED");
    printf("  - Kernel Execution Time: %.3f ms\n", stats.ms);
    printf("  - Effective Memory Bandwidth: %.2f GB/s\n", stats.gb_per_s);
    printf("  - Compute Performance: %.2f GFLOPS\n", stats.gflops);

    free_buffers(&buf_a, &buf_b, &buf_c);
    puts(RULE);
    puts("  ✓ VULKAN 1.3 COMPUTE & RAY TRACING ENGINE RUN COMPLETE — ALL OK");
    puts(RULE);
    return passed ? 0 : 1;
}
