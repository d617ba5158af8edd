// The fast-math kernels: sums over every tail length, the degree-0 rule of
// the polynomial, and NULL arguments.
#include <gtest/gtest.h>

#include <vector>

#include "rt_math.h"

TEST(FloatKernels, DotProductCoversEveryTailLength) {
    for (size_t n = 0; n <= 11; n++) {
        std::vector<double> a(n), b(n, 2.0);
        for (size_t i = 0; i < n; i++) a[i] = static_cast<double>(i + 1);
        EXPECT_EQ(vyr_algebraic_dot_product(a.data(), b.data(), n),
                  static_cast<double>(n * (n + 1)))
            << "n=" << n;
    }
    const double one = 1.0;
    EXPECT_EQ(vyr_algebraic_dot_product(nullptr, &one, 1), 0.0);
    EXPECT_EQ(vyr_algebraic_dot_product(&one, nullptr, 1), 0.0);
}

TEST(FloatKernels, ShortDotProductAddsOneByOne) {
    // In order, 1e16 + 1 rounds back to 1e16 and the sum is 0; any other
    // order would give 1.
    const double a[] = {1e16, 1.0, -1e16};
    const double b[] = {1.0, 1.0, 1.0};
    EXPECT_EQ(vyr_algebraic_dot_product(a, b, 3), 0.0);
}

TEST(FloatKernels, AxpyUpdatesInPlace) {
    std::vector<double> x = {1, 2, 3, 4, 5, 6, 7}, y = {0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5};
    vyr_algebraic_axpy(2.5, x.data(), y.data(), x.size());
    for (size_t i = 0; i < x.size(); i++) EXPECT_EQ(y[i], 2.5 * x[i] + 0.5);

    vyr_algebraic_axpy(2.0, y.data(), y.data(), y.size());  // x and y the same array
    for (size_t i = 0; i < x.size(); i++) EXPECT_EQ(y[i], 3.0 * (2.5 * x[i] + 0.5));

    vyr_algebraic_axpy(2.0, nullptr, y.data(), 3);
    vyr_algebraic_axpy(2.0, x.data(), nullptr, 3);
    EXPECT_EQ(y[0], 9.0);
}

TEST(FloatKernels, PolynomialByHornerAndDegreeZeroIsZero) {
    const double c[] = {1.0, 1.0, 0.5, 0.16666666666666666, 0.041666666666666664};
    EXPECT_NEAR(vyr_algebraic_poly_eval(0.75, c, 4), 2.11474609375, 1e-12);
    const double line[] = {3.0, 2.0};
    EXPECT_EQ(vyr_algebraic_poly_eval(5.0, line, 1), 13.0);
    EXPECT_EQ(vyr_algebraic_poly_eval(5.0, line, 0), 0.0);  // not c[0]
    EXPECT_EQ(vyr_algebraic_poly_eval(5.0, nullptr, 3), 0.0);
}
