/* Int8 quantisation, matrix product and activation, in 32-bit floats. */
#include "npu_int8.h"

#include <math.h>

/* Turns floats into int8 steps of one shared scale, multiplies such matrices in integers and
   returns to floats by applying both scales once per output. The caller supplies every array with
   enough room. */
void quantize_f32_to_int8(const float* src, int8_t* dst, size_t count, float* scale_out) {
    /* The positive floor keeps 127 / m finite for empty or all-zero input. */
    float m = 1e-5f;
    for (size_t i = 0; i < count; i++) {
        const float magnitude = fabsf(src[i]);
        if (magnitude > m && isfinite(magnitude)) m = magnitude;
    }
    *scale_out = m / 127.0f;
    /* With m = 2, inv is 63.5, so 1.0 becomes 64. */
    const float inv = 127.0f / m;
    for (size_t i = 0; i < count; i++) {
        /* Clamp as a float: converting NaN or an out-of-range float to an
         * integer is undefined. */
        const float q = roundf(src[i] * inv);
        if (isnan(q)) {
            dst[i] = 0;
        } else if (q > 127.0f) {
            dst[i] = 127;
        } else if (q < -128.0f) {
            dst[i] = -128;
        } else {
            dst[i] = (int8_t)q;
        }
    }
}

void dequantize_int8_to_f32(const int8_t* src, float* dst, size_t count, float scale) {
    for (size_t i = 0; i < count; i++) dst[i] = (float)src[i] * scale;
}

void npu_gemm_int8(Int8Tensor a, Int8Tensor b, float* out) {
    /* A negative dimension counts as 0: with no rows or columns nothing is written, and with k = 0
       each output is 0. */
    const size_t m = a.rows > 0 ? (size_t)a.rows : 0;
    const size_t k = a.cols > 0 ? (size_t)a.cols : 0;
    const size_t n = b.cols > 0 ? (size_t)b.cols : 0;
    const float s = b.scale * a.scale;
    for (size_t i = 0; i < m; i++) {
        for (size_t j = 0; j < n; j++) {
            /* 64 bits: 128 * 128 products overflow 32 bits past 131072 terms. */
            int64_t acc = 0;
            for (size_t p = 0; p < k; p++) acc += (int32_t)a.data[i * k + p] * b.data[p * n + j];
            out[i * n + j] = (float)acc * s;
        }
    }
}

void npu_silu_activation(float* values, size_t count) {
    for (size_t i = 0; i < count; i++) values[i] = values[i] / (1.0f + expf(-values[i]));
}
