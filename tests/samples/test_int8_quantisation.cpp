// Symmetric int8 quantisation, the int8 matrix product and SiLU.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "npu_int8.h"

namespace {

// Checks the two conversions between floats and int8, the matrix product and the activation
// against small hand-worked inputs. The quantising tests go through quantise(), which returns the
// bytes together with the scale the call reported. Scales that are powers of two keep the later
// float results exact, so those tests compare without a tolerance.
const float kInf = std::numeric_limits<float>::infinity();

struct Quantised {
    std::vector<int8_t> q;
    float scale = 0;
};

Quantised quantise(const std::vector<float>& values) {
    Quantised out;
    // 99 appears in no expected result, so an element the call leaves unwritten shows up as a
    // mismatch.
    out.q.assign(values.size(), 99);
    quantize_f32_to_int8(values.data(), out.q.data(), values.size(), &out.scale);
    return out;
}

}  // namespace

TEST(Int8Quantisation, MapsTheLargestMagnitudeTo127AndRoundsHalvesAway) {
    const struct {
        std::vector<float> in;
        float scale;
        std::vector<int8_t> q;
    } cases[] = {
        {{0.5f, -0.5f, 0.25f}, 0.5f / 127, {127, -127, 64}},  // 63.5 rounds up
        {{127.0f, 0.5f, -0.5f, 1.5f, -2.5f}, 1.0f, {127, 1, -1, 2, -3}},
        {{0.0f, 0.0f, 0.0f}, 1e-5f / 127, {0, 0, 0}},  // all zero: the floor of 1e-5
        {{1e-6f}, 1e-5f / 127, {13}},                  // 12.7 of the floor's steps
        {{}, 1e-5f / 127, {}},
    };
    for (const auto& c : cases) {
        const Quantised r = quantise(c.in);
        EXPECT_FLOAT_EQ(r.scale, c.scale);
        EXPECT_EQ(r.q, c.q);
    }
}

TEST(Int8Quantisation, ClampsNonFiniteValuesWithoutSpoilingTheScale) {
    // Infinities take the ends of the range, NaN becomes 0, and neither moves
    // the scale away from the finite values.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The largest finite magnitude is 1, hence the scale 1/127. Finite -1 maps to -127, leaving
    // -128 to negative infinity here.
    const Quantised r = quantise({1.0f, kInf, -kInf, nan, -1.0f});
    EXPECT_FLOAT_EQ(r.scale, 1.0f / 127);
    EXPECT_EQ(r.q, (std::vector<int8_t>{127, 127, -128, 0, -127}));
}

TEST(Int8Quantisation, DequantisesWithTheScale) {
    const int8_t q[] = {-128, 0, 127};
    float out[3];
    dequantize_int8_to_f32(q, out, 3, 0.5f);
    EXPECT_EQ(out[0], -64.0f);
    EXPECT_EQ(out[1], 0.0f);
    EXPECT_EQ(out[2], 63.5f);
}

TEST(Int8Gemm, MultipliesRowMajorMatricesAndScales) {
    // (2 x 3) x (3 x 2)
    int8_t a_data[] = {1, 2, 3, -4, 5, -6};
    int8_t b_data[] = {7, 8, 9, 10, -11, 12};
    // The fields are data, scale, rows and columns.
    const Int8Tensor a = {a_data, 0.5f, 2, 3};
    const Int8Tensor b = {b_data, 0.25f, 3, 2};
    float out[4];
    npu_gemm_int8(a, b, out);
    // The product of both scales, 0.5 x 0.25. The first result is (7 + 18 - 33) x 0.125 = -1.
    const float s = 0.125f;
    EXPECT_EQ(out[0], (1 * 7 + 2 * 9 + 3 * -11) * s);
    EXPECT_EQ(out[1], (1 * 8 + 2 * 10 + 3 * 12) * s);
    EXPECT_EQ(out[2], (-4 * 7 + 5 * 9 + -6 * -11) * s);
    EXPECT_EQ(out[3], (-4 * 8 + 5 * 10 + -6 * 12) * s);
}

TEST(Int8Gemm, LongRowsDoNotOverflowTheSum) {
    // 131073 products of -128 * -128 pass the 32-bit range.
    const int32_t k = 131073;
    std::vector<int8_t> row(k, -128), column(k, -128);
    const Int8Tensor a = {row.data(), 1.0f, 1, k};
    const Int8Tensor b = {column.data(), 1.0f, k, 1};
    float out = 0;
    npu_gemm_int8(a, b, &out);
    // The sum is 2147500032, which is 16385 above the int32_t maximum; the expected product is
    // therefore widened before multiplying. It is exactly representable as a float.
    EXPECT_EQ(out, static_cast<float>(int64_t{k} * 16384));
}

TEST(Int8Gemm, SiluIsXTimesSigmoid) {
    float v[] = {0.0f, 1.0f, -1.0f, 20.0f, -100.0f};
    // The results replace the inputs in v. For -100 the sigmoid is about 4e-44, so the product is
    // practically zero.
    npu_silu_activation(v, 5);
    EXPECT_EQ(v[0], 0.0f);
    EXPECT_NEAR(v[1], 0.7310586f, 1e-6f);
    EXPECT_NEAR(v[2], -0.2689414f, 1e-6f);
    EXPECT_NEAR(v[3], 20.0f, 1e-5f);
    EXPECT_NEAR(v[4], 0.0f, 1e-30f);
}
