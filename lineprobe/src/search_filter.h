#pragma once
// A certified double-precision filter for the sign of the orientation value of points
// against a section line's infinite line, for a whole axis-aligned box of points at once.
//
// It answers +1 only when every point R of the box has orientation_value(Q1, Q2, R) > 0,
// -1 only when every one has it < 0, and 0 ("cannot tell") otherwise. A wrong +1 or -1
// would change an answer, a 0 only costs time, so every bound below is taken generously.
//
// Precision argument. u = 2^-53 (double), w = 2^-64 (the 64-bit significand). "Exact"
// means real arithmetic on the input doubles. Subtraction of two doubles has relative
// error <= u and is exact when the result is subnormal; a double product has error
// <= u*|ab| + 2^-1075 (the second term only when it underflows).
//
// 1. The reference value of one point R. Let X = (Q1x-Rx)(Q2y-Ry), Y = (Q1y-Ry)(Q2x-Rx)
//    and E = X - Y (exact). The reference rounds the four differences to double, each
//    product and the difference to 64 bits (no underflow there: a product of doubles is
//    at least 2^-2148, far inside the extended range), so its extended value is
//      v = [X(1+t1) - Y(1+t2)](1+e),  |t1|,|t2| <= (1+u)^2(1+w) - 1 < 2.01u,  |e| <= w.
//    Hence E - 2.01u(|X|+|Y|) >= 2^-1073 gives v > 2^-1075, and v then rounds to a double
//    >= 2^-1074 (or +inf), never to zero. The same holds with the products rounded to
//    53 bits instead of 64 (then |t| < 3.01u), which the margins below also cover.
// 2. A box [x0,x1] x [y0,y1] holding R. E is linear in R:
//      E(R) = ex(Ry-Q1y) - ey(Rx-Q1x),  ex = Q2x-Q1x, ey = Q2y-Q1y,
//    so its minimum over the box lies at the corner picked by the signs of ex and ey, which
//    are the signs of the rounded fl(ex), fl(ey) (a difference of doubles rounds to zero
//    only when it is zero). |X|+|Y| <= mx1*my2 + my1*mx2 = A, with mx1 = max|Q1x - Rx| over
//    the box (an edge value), and likewise my1, mx2, my2.
// 3. The filter computes lo = fl(fl(ex)*fl(cy-Q1y) - fl(ey)*fl(cx-Q1x)) at that corner
//    (three roundings per product, one for the difference) and
//      mag = fl(A) + fl(|fl(ex)|*my1 + |fl(ey)|*mx1),
//    the second sum B bounding the products' magnitudes. Then
//      E_min >= lo/(1+u) - 3.01u*B_exact - 2^-1074,  A + B <= (mag + 2^-1073)/(1-u)^5,
//    so E_min - 2.01u*A >= 2^-1073 holds as soon as lo > 3.02u*mag + 2^-1070.
//    The test used is lo > fl(fl(8u*mag) + 2^-1068), which implies it even after its own
//    roundings. For the maximum and -1 the argument is the same with the signs turned.
// 4. Overflow: when a difference at a box edge overflows, the same difference from any
//    vertex inside may overflow too, and mag becomes inf or NaN; every comparison with it
//    is false, so the answer is 0 and the exact classification decides.
//
// The box of a single vertex is the degenerate box x0 = x1, y0 = y1.

#include <bit>
#include <cmath>

#include <emmintrin.h>
#if defined(__AVX2__)
#include <immintrin.h>
#endif

#include "search_build.h"

SEARCH_BUILD_BEGIN

struct SectionFrame {
  double qx1, qy1, qx2, qy2;  // the section line's ends
  double ex, ey;              // fl(Q2 - Q1)
  double aex, aey;            // |ex|, |ey|
};

inline SectionFrame make_frame(double x1, double y1, double x2, double y2) {
  const double ex = x2 - x1;
  const double ey = y2 - y1;
  return SectionFrame{x1, y1, x2, y2, ex, ey, std::fabs(ex), std::fabs(ey)};
}

namespace filter_detail {
constexpr double REL = 0x1p-50;   // 8u
constexpr double ABS = 0x1p-1068;  // covers 2^-1070 and the underflow of the bound itself
inline double max_abs(double a, double b) {
  const double fa = std::fabs(a);
  const double fb = std::fabs(b);
  // NaN is not expected here (finite input), but if it comes it must not vanish: a NaN
  // in fa is kept because the comparison fails.
  return fb > fa ? fb : fa;
}
}  // namespace filter_detail

// +1 / -1 when every point of the box lies strictly left / right of Q1->Q2 as the
// rounded orientation value sees it; 0 when the filter cannot prove either.
inline int box_side(const SectionFrame& f, double x0, double y0, double x1, double y1) {
  using namespace filter_detail;
  const double ax0 = x0 - f.qx1;
  const double ax1 = x1 - f.qx1;
  const double ay0 = y0 - f.qy1;
  const double ay1 = y1 - f.qy1;
  const double mx1 = max_abs(ax0, ax1);
  const double my1 = max_abs(ay0, ay1);
  const double mx2 = max_abs(x0 - f.qx2, x1 - f.qx2);
  const double my2 = max_abs(y0 - f.qy2, y1 - f.qy2);
  const bool ex_pos = f.ex >= 0;
  const bool ey_pos = f.ey >= 0;
  const double lo = f.ex * (ex_pos ? ay0 : ay1) - f.ey * (ey_pos ? ax1 : ax0);
  const double hi = f.ex * (ex_pos ? ay1 : ay0) - f.ey * (ey_pos ? ax0 : ax1);
  const double mag = (mx1 * my2 + my1 * mx2) + (f.aex * my1 + f.aey * mx1);
  const double bound = REL * mag + ABS;
  if (lo > bound) return 1;
  if (hi < -bound) return -1;
  return 0;
}

// The bound of box_side for any box inside the box [x0,x1] x [y0,y1]: every max_abs there
// is at most the enclosing box's, and rounding to nearest is monotone, so its mag and its
// bound are at least those of the smaller box. With it, box_side_within makes the same
// test as box_side with a larger bound: a +1 or -1 from it is as certain, only more boxes
// get 0 (those near the line, which box_side then decides).
inline double enclosing_bound(const SectionFrame& f, double x0, double y0, double x1, double y1) {
  using namespace filter_detail;
  const double mx1 = max_abs(x0 - f.qx1, x1 - f.qx1);
  const double my1 = max_abs(y0 - f.qy1, y1 - f.qy1);
  const double mx2 = max_abs(x0 - f.qx2, x1 - f.qx2);
  const double my2 = max_abs(y0 - f.qy2, y1 - f.qy2);
  const double mag = (mx1 * my2 + my1 * mx2) + (f.aex * my1 + f.aey * mx1);
  return REL * mag + ABS;
}

// +1 / -1 as box_side with the given bound; 0 when the box meets the line as these values
// see it (box_side would say 0 too, with the same corners: no need to ask it), 2 when it
// lies near the line only, where box_side may still tell.
inline int box_side_within(const SectionFrame& f, double bound, double x0, double y0, double x1, double y1) {
  const double ax0 = x0 - f.qx1;
  const double ax1 = x1 - f.qx1;
  const double ay0 = y0 - f.qy1;
  const double ay1 = y1 - f.qy1;
  const bool ex_pos = f.ex >= 0;
  const bool ey_pos = f.ey >= 0;
  const double lo = f.ex * (ex_pos ? ay0 : ay1) - f.ey * (ey_pos ? ax1 : ax0);
  const double hi = f.ex * (ex_pos ? ay1 : ay0) - f.ey * (ey_pos ? ax0 : ax1);
  if (lo > bound) return 1;
  if (hi < -bound) return -1;
  return lo > 0 || hi < 0 ? 2 : 0;
}

inline int point_side(const SectionFrame& f, double x, double y) {
  return box_side(f, x, y, x, y);
}

// point_side for two points at once, as bits: bit 0 / 1 set when point 1 / 2 lies strictly
// left, bit 2 / 3 when strictly right. The same differences, products and sums in the same
// order as box_side for a single point (where both edges are the point), so the same values.
inline unsigned point_sides(const SectionFrame& f, double x1, double y1, double x2, double y2) {
  using namespace filter_detail;
  const __m128d sign = _mm_set1_pd(-0.0);
  const __m128d x = _mm_set_pd(x2, x1), y = _mm_set_pd(y2, y1);
  const __m128d ax = _mm_sub_pd(x, _mm_set1_pd(f.qx1)), ay = _mm_sub_pd(y, _mm_set1_pd(f.qy1));
  const __m128d mx1 = _mm_andnot_pd(sign, ax), my1 = _mm_andnot_pd(sign, ay);
  const __m128d mx2 = _mm_andnot_pd(sign, _mm_sub_pd(x, _mm_set1_pd(f.qx2)));
  const __m128d my2 = _mm_andnot_pd(sign, _mm_sub_pd(y, _mm_set1_pd(f.qy2)));
  const __m128d o = _mm_sub_pd(_mm_mul_pd(_mm_set1_pd(f.ex), ay), _mm_mul_pd(_mm_set1_pd(f.ey), ax));
  const __m128d mag = _mm_add_pd(_mm_add_pd(_mm_mul_pd(mx1, my2), _mm_mul_pd(my1, mx2)),
                                 _mm_add_pd(_mm_mul_pd(_mm_set1_pd(f.aex), my1), _mm_mul_pd(_mm_set1_pd(f.aey), mx1)));
  const __m128d bound = _mm_add_pd(_mm_mul_pd(_mm_set1_pd(REL), mag), _mm_set1_pd(ABS));
  const unsigned left = static_cast<unsigned>(_mm_movemask_pd(_mm_cmpgt_pd(o, bound)));
  const unsigned right = static_cast<unsigned>(_mm_movemask_pd(_mm_cmplt_pd(o, _mm_xor_pd(bound, sign))));
  return left | right << 2;
}

// Bit k set, for k < count (at most 32), where point_side cannot place the point (x, y)
// against the line of segment k, from (xs[k], ys[k]) to (xs[k + 1], ys[k + 1]): box_side's
// differences, products and sums for a single point, in the same order, so the same
// answers, two segments at a time.
inline unsigned points_unplaced(const double* xs, const double* ys, int count, double x, double y) {
  using namespace filter_detail;
  unsigned open = 0;
  int k = 0;
  const __m128d sign = _mm_set1_pd(-0.0), qx = _mm_set1_pd(x), qy = _mm_set1_pd(y);
  for (; k + 1 < count; k += 2) {
    const __m128d x1 = _mm_loadu_pd(xs + k), y1 = _mm_loadu_pd(ys + k);
    const __m128d x2 = _mm_loadu_pd(xs + k + 1), y2 = _mm_loadu_pd(ys + k + 1);
    const __m128d ex = _mm_sub_pd(x2, x1), ey = _mm_sub_pd(y2, y1);
    const __m128d ax = _mm_sub_pd(qx, x1), ay = _mm_sub_pd(qy, y1);
    const __m128d mx1 = _mm_andnot_pd(sign, ax), my1 = _mm_andnot_pd(sign, ay);
    const __m128d mx2 = _mm_andnot_pd(sign, _mm_sub_pd(qx, x2)), my2 = _mm_andnot_pd(sign, _mm_sub_pd(qy, y2));
    const __m128d o = _mm_sub_pd(_mm_mul_pd(ex, ay), _mm_mul_pd(ey, ax));
    const __m128d aex = _mm_andnot_pd(sign, ex), aey = _mm_andnot_pd(sign, ey);
    const __m128d mag = _mm_add_pd(_mm_add_pd(_mm_mul_pd(mx1, my2), _mm_mul_pd(my1, mx2)),
                                   _mm_add_pd(_mm_mul_pd(aex, my1), _mm_mul_pd(aey, mx1)));
    const __m128d bound = _mm_add_pd(_mm_mul_pd(_mm_set1_pd(REL), mag), _mm_set1_pd(ABS));
    const __m128d placed = _mm_or_pd(_mm_cmpgt_pd(o, bound), _mm_cmplt_pd(o, _mm_xor_pd(bound, sign)));
    open |= (~static_cast<unsigned>(_mm_movemask_pd(placed)) & 3u) << k;
  }
  if (k < count) {
    const SectionFrame f = make_frame(xs[k], ys[k], xs[k + 1], ys[k + 1]);
    open |= unsigned{point_side(f, x, y) == 0} << k;
  }
  return open;
}

// Whether the side test leaves some point of the box on the section's line or near it:
// box_side_within with the bound of an enclosing box, and box_side where that cannot tell.
// Every other box lies strictly on one side.
inline bool meets_line(const SectionFrame& f, double wide_bound, double x0, double y0, double x1, double y1) {
  const int side = box_side_within(f, wide_bound, x0, y0, x1, y1);
  return !(side == 1 || side == -1 || (side == 2 && box_side(f, x0, y0, x1, y1) != 0));
}

// The section's line set up to test boxes and points two at a time (four in the AVX2 build),
// with the same differences and products in the same order as box_side_within, so the same
// values.
struct LineLanes {
  LineLanes(const SectionFrame& frame, double wide_bound)
      : f(frame), bound(wide_bound), qx(_mm_set1_pd(frame.qx1)), qy(_mm_set1_pd(frame.qy1)),
        ex(_mm_set1_pd(frame.ex)), ey(_mm_set1_pd(frame.ey)), above(_mm_set1_pd(wide_bound)),
        below(_mm_set1_pd(-wide_bound)), ex_pos(frame.ex >= 0), ey_pos(frame.ey >= 0) {}

  // meets_line for boxes i and i + 1 of arrays of their sides, as bits 0 and 1.
  unsigned meets_pair(const double* x0, const double* y0, const double* x1, const double* y1, int i) const {
    // The corners of least and of greatest orientation value, by the signs of ex and ey.
    const __m128d ay_lo = _mm_sub_pd(_mm_loadu_pd((ex_pos ? y0 : y1) + i), qy);
    const __m128d ay_hi = _mm_sub_pd(_mm_loadu_pd((ex_pos ? y1 : y0) + i), qy);
    const __m128d ax_lo = _mm_sub_pd(_mm_loadu_pd((ey_pos ? x1 : x0) + i), qx);
    const __m128d ax_hi = _mm_sub_pd(_mm_loadu_pd((ey_pos ? x0 : x1) + i), qx);
    const __m128d lo = _mm_sub_pd(_mm_mul_pd(ex, ay_lo), _mm_mul_pd(ey, ax_lo));
    const __m128d hi = _mm_sub_pd(_mm_mul_pd(ex, ay_hi), _mm_mul_pd(ey, ax_hi));
    const unsigned off =
        static_cast<unsigned>(_mm_movemask_pd(_mm_or_pd(_mm_cmpgt_pd(lo, above), _mm_cmplt_pd(hi, below))));
    const __m128d zero = _mm_setzero_pd();
    const unsigned near =
        static_cast<unsigned>(_mm_movemask_pd(_mm_or_pd(_mm_cmpgt_pd(lo, zero), _mm_cmplt_pd(hi, zero))));
    unsigned meets = ~off & 3u;
    // Near the line only: box_side may still place the box.
    for (unsigned open = meets & near; open != 0; open &= open - 1) {
      const int k = open & 1u ? 0 : 1;
      if (box_side(f, x0[i + k], y0[i + k], x1[i + k], y1[i + k]) != 0) meets &= ~(1u << k);
    }
    return meets;
  }

#if defined(__AVX2__)
  // meets_pair for boxes i to i + 3, as bits 0 to 3.
  unsigned meets_quad(const double* x0, const double* y0, const double* x1, const double* y1, int i) const {
    const __m256d qx4 = _mm256_set1_pd(f.qx1), qy4 = _mm256_set1_pd(f.qy1);
    const __m256d ex4 = _mm256_set1_pd(f.ex), ey4 = _mm256_set1_pd(f.ey);
    const __m256d ay_lo = _mm256_sub_pd(_mm256_loadu_pd((ex_pos ? y0 : y1) + i), qy4);
    const __m256d ay_hi = _mm256_sub_pd(_mm256_loadu_pd((ex_pos ? y1 : y0) + i), qy4);
    const __m256d ax_lo = _mm256_sub_pd(_mm256_loadu_pd((ey_pos ? x1 : x0) + i), qx4);
    const __m256d ax_hi = _mm256_sub_pd(_mm256_loadu_pd((ey_pos ? x0 : x1) + i), qx4);
    const __m256d lo = _mm256_sub_pd(_mm256_mul_pd(ex4, ay_lo), _mm256_mul_pd(ey4, ax_lo));
    const __m256d hi = _mm256_sub_pd(_mm256_mul_pd(ex4, ay_hi), _mm256_mul_pd(ey4, ax_hi));
    const __m256d above4 = _mm256_set1_pd(bound), below4 = _mm256_set1_pd(-bound);
    const unsigned off = static_cast<unsigned>(
        _mm256_movemask_pd(_mm256_or_pd(_mm256_cmp_pd(lo, above4, _CMP_GT_OQ), _mm256_cmp_pd(hi, below4, _CMP_LT_OQ))));
    const __m256d zero = _mm256_setzero_pd();
    const unsigned near = static_cast<unsigned>(
        _mm256_movemask_pd(_mm256_or_pd(_mm256_cmp_pd(lo, zero, _CMP_GT_OQ), _mm256_cmp_pd(hi, zero, _CMP_LT_OQ))));
    unsigned meets = ~off & 15u;
    for (unsigned open = meets & near; open != 0; open &= open - 1) {
      const int k = std::countr_zero(open);
      if (box_side(f, x0[i + k], y0[i + k], x1[i + k], y1[i + k]) != 0) meets &= ~(1u << k);
    }
    return meets;
  }
#endif

  // meets_line for boxes first to first + count - 1 of arrays of their sides (count at
  // most 32), as bits 0 to count - 1: four, two or one at a time.
  [[gnu::always_inline]] unsigned meets_boxes(const double* x0, const double* y0, const double* x1,
                                              const double* y1, int first, int count) const {
    unsigned meets = 0;
    int k = 0;
#if defined(__AVX2__)
    for (; k + 3 < count; k += 4) meets |= meets_quad(x0, y0, x1, y1, first + k) << k;
#endif
    for (; k + 1 < count; k += 2) meets |= meets_pair(x0, y0, x1, y1, first + k) << k;
    if (k < count) {
      const int i = first + k;
      meets |= unsigned{meets_line(f, bound, x0[i], y0[i], x1[i], y1[i])} << k;
    }
    return meets;
  }

  // Bits k < count (at most 32) set for the points (x[k], y[k]) that the bound places
  // strictly left / right of the line: the first test of box_side_within for a point. The
  // others are near the line.
  void sides(const double* x, const double* y, int count, unsigned& left, unsigned& right) const {
    left = 0, right = 0;
    int k = 0;
#if defined(__AVX2__)
    const __m256d qx4 = _mm256_set1_pd(f.qx1), qy4 = _mm256_set1_pd(f.qy1);
    const __m256d ex4 = _mm256_set1_pd(f.ex), ey4 = _mm256_set1_pd(f.ey);
    const __m256d above4 = _mm256_set1_pd(bound), below4 = _mm256_set1_pd(-bound);
    for (; k + 3 < count; k += 4) {
      const __m256d o = _mm256_sub_pd(_mm256_mul_pd(ex4, _mm256_sub_pd(_mm256_loadu_pd(y + k), qy4)),
                                      _mm256_mul_pd(ey4, _mm256_sub_pd(_mm256_loadu_pd(x + k), qx4)));
      left |= static_cast<unsigned>(_mm256_movemask_pd(_mm256_cmp_pd(o, above4, _CMP_GT_OQ))) << k;
      right |= static_cast<unsigned>(_mm256_movemask_pd(_mm256_cmp_pd(o, below4, _CMP_LT_OQ))) << k;
    }
#endif
    for (; k + 1 < count; k += 2) {
      const __m128d o = _mm_sub_pd(_mm_mul_pd(ex, _mm_sub_pd(_mm_loadu_pd(y + k), qy)),
                                   _mm_mul_pd(ey, _mm_sub_pd(_mm_loadu_pd(x + k), qx)));
      left |= static_cast<unsigned>(_mm_movemask_pd(_mm_cmpgt_pd(o, above))) << k;
      right |= static_cast<unsigned>(_mm_movemask_pd(_mm_cmplt_pd(o, below))) << k;
    }
    if (k < count) {
      const double o = f.ex * (y[k] - f.qy1) - f.ey * (x[k] - f.qx1);
      left |= unsigned{o > bound} << k;
      right |= unsigned{o < -bound} << k;
    }
  }

  SectionFrame f;
  double bound;
  __m128d qx, qy, ex, ey, above, below;
  bool ex_pos, ey_pos;
};

// A walk along a section's line: it reads the boxes that meet the line (meets_line, with
// the bound of a box enclosing them all) and hold a segment below best, which the walk
// lowers as it goes.
struct LineQuery {
  SectionFrame f;
  double wide_bound;
  const int* best;
};

SEARCH_BUILD_END
