// Small numeric helpers over ints, doubles and int vectors.
#ifndef XYZIO_NUMBERS_NUMERIC_HPP
#define XYZIO_NUMBERS_NUMERIC_HPP

// Largest (smallest) of a[0..n-1]; 0 when n is 0 or less.
int i4vec_max(int n, const int a[]);
int i4vec_min(int n, const int a[]);

// x when x > y, else y (so y when either is not a number).
double r8_max(double x, double y);
// y when x > y, else x (so x when either is not a number).
double r8_min(double x, double y);

#endif
