/* Double-precision kernels built with value-changing floating-point
 * optimisations allowed: their results may differ from strictly ordered
 * arithmetic in the last digits. */
#ifndef RT_MATH_H
#define RT_MATH_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The sum of a[i] * b[i] for i < n, in an order of the kernel's choosing;
 * 0 when a or b is NULL or n is 0. */
double vyr_algebraic_dot_product(const double* a, const double* b, size_t n);

/* y[i] = alpha * x[i] + y[i] for i < n; nothing when x or y is NULL or n is 0. */
void vyr_algebraic_axpy(double alpha, const double* x, double* y, size_t n);

/* c[0] + c[1] x + ... + c[degree] x^degree by Horner's rule; 0 when c is NULL
 * or degree is 0 (a constant is not evaluated). */
double vyr_algebraic_poly_eval(double x, const double* c, size_t degree);

#ifdef __cplusplus
}
#endif

#endif /* RT_MATH_H */
