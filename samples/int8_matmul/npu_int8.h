/* Symmetric int8 quantisation with one scale per tensor, an int8 matrix
 * product with integer accumulation and the SiLU activation. */
#ifndef NPU_INT8_H
#define NPU_INT8_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* A row-major matrix of int8 values; element (r, c) is data[r * cols + c] and
 * stands for data[r * cols + c] * scale. */
typedef struct Int8Tensor {
    int8_t* data;
    float scale;
    int32_t rows;
    int32_t cols;
} Int8Tensor;

/* Quantises count floats of src into dst and stores the scale (the largest
 * finite magnitude, at least 1e-5, over 127) in *scale_out. Each value
 * becomes round(x / scale), halves away from zero, clamped to [-128, 127];
 * NaN becomes 0 and infinities the ends of the range. */
void quantize_f32_to_int8(const float* src, int8_t* dst, size_t count, float* scale_out);

/* dst[i] = src[i] * scale for i < count. */
void dequantize_int8_to_f32(const int8_t* src, float* dst, size_t count, float scale);

/* out (a.rows x b.cols floats) = (a x b) * a.scale * b.scale, with b.rows
 * taken to equal a.cols. Products are summed as integers, so the sum is exact
 * before it is scaled. */
void npu_gemm_int8(Int8Tensor a, Int8Tensor b, float* out);

/* v := v / (1 + e^-v) for each of the count values. */
void npu_silu_activation(float* values, size_t count);

#ifdef __cplusplus
}
#endif

#endif /* NPU_INT8_H */
