/* Fast-math kernels. This file is compiled with -ffast-math, so the compiler
 * may reassociate, vectorise and contract; the dot product is written with
 * four partial sums to give the vectoriser two two-lane accumulators. */
#include "rt_math.h"

double vyr_algebraic_dot_product(const double* a, const double* b, size_t n) {
    if (!a || !b || n == 0) return 0.0;
    double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
    size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        s0 += a[i] * b[i];
        s1 += a[i + 1] * b[i + 1];
        s2 += a[i + 2] * b[i + 2];
        s3 += a[i + 3] * b[i + 3];
    }
    double sum = (s0 + s2) + (s1 + s3);
    for (; i < n; i++) sum += a[i] * b[i];
    return sum;
}

void vyr_algebraic_axpy(double alpha, const double* x, double* y, size_t n) {
    if (!x || !y || n == 0) return;
    for (size_t i = 0; i < n; i++) y[i] = alpha * x[i] + y[i];
}

double vyr_algebraic_poly_eval(double x, const double* c, size_t degree) {
    if (!c || degree == 0) return 0.0;
    double r = c[degree];
    for (size_t i = degree; i-- > 0;) r = r * x + c[i];
    return r;
}
