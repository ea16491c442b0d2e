#include "crossing.h"

long double orientation(double px, double py, double qx, double qy, double rx, double ry) {
  // The differences are rounded to double; the products and their difference keep the
  // 64-bit significand. FLT_EVAL_METHOD == 0 and -ffp-contract=off make the compiler round
  // exactly where the types say.
  const double dx1 = px - rx;
  const double dy2 = qy - ry;
  const double dy1 = py - ry;
  const double dx2 = qx - rx;
  const long double a = static_cast<long double>(dx1) * static_cast<long double>(dy2);
  const long double b = static_cast<long double>(dy1) * static_cast<long double>(dx2);
  return a - b;
}

namespace {
// Strictly on the same side; a zero of either sign is no side.
inline bool same_side(double u, double v) { return (u > 0 && v > 0) || (u < 0 && v < 0); }
}  // namespace

int classify_crossing(double p1x, double p1y, double p2x, double p2y,
                      double q1x, double q1y, double q2x, double q2y) {
  const double da = orientation_value(p1x, p1y, p2x, p2y, q1x, q1y);
  const double db = orientation_value(p1x, p1y, p2x, p2y, q2x, q2y);
  if (same_side(da, db)) return CROSS_NONE;
  const double dc = orientation_value(q1x, q1y, q2x, q2y, p1x, p1y);
  const double dd = orientation_value(q1x, q1y, q2x, q2y, p2x, p2y);
  if (same_side(dc, dd)) return CROSS_NONE;
  if (da == 0 || db == 0 || dc == 0 || dd == 0) return CROSS_TOUCH;
  return CROSS_PROPER;
}

int first_crossed_segment(const double* xs, const double* ys, int n,
                          double x1, double y1, double x2, double y2) {
  for (int l = 0; l + 1 < n; ++l) {
    if (classify_crossing(xs[l], ys[l], xs[l + 1], ys[l + 1], x1, y1, x2, y2) != CROSS_NONE) return l;
  }
  return -1;
}
