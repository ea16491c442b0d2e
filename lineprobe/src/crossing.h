#pragma once
// The geometry of one question: which polyline segment does a section line meet first?

#include <cfloat>

// The orientation value is computed with a 64-bit significand (the x87 80-bit format);
// on x86 g++ long double is exactly that.
static_assert(LDBL_MANT_DIG == 64, "long double must be the x87 80-bit extended format");
// Doubles must round to double at every step (SSE arithmetic), never carry x87 excess precision.
static_assert(FLT_EVAL_METHOD == 0, "double arithmetic must not carry excess precision");

enum CrossingClass : int {
  CROSS_NONE = 0,    // the ends of one segment lie strictly on one side of the other's line
  CROSS_PROPER = 1,  // the segments cross inside both, no end on the other's line
  CROSS_TOUCH = 2,   // not NONE, and some end lies exactly on the other's line (all collinear pairs)
};

// Orientation of R against the directed line P->Q: positive left, negative right, zero collinear.
// Left in extended precision; callers round it to double before any test.
long double orientation(double px, double py, double qx, double qy, double rx, double ry);

// The orientation value rounded to double, as every test sees it.
inline double orientation_value(double px, double py, double qx, double qy, double rx, double ry) {
  return static_cast<double>(orientation(px, py, qx, qy, rx, ry));
}

// Class of polyline segment P1->P2 against section line Q1->Q2.
int classify_crossing(double p1x, double p1y, double p2x, double p2y,
                      double q1x, double q1y, double q2x, double q2y);

// Index of the first segment (vertex l to l+1) in vertex order that the section line meets,
// or -1. The plain exhaustive search: the reference for every faster one.
int first_crossed_segment(const double* xs, const double* ys, int n,
                          double x1, double y1, double x2, double y2);
