// The run's search done the way a Boost.Geometry user would write it: an R-tree of the
// segments' boxes, bulk-loaded (packed), queried with each section line's box; candidates
// are tested in index order with the exact crossing class. Same reader and writer around
// it. Like the libgeos peer it misses a segment that only touches the section's infinite
// line far outside the section's box (collinear apart, a repeated vertex on the line).

#include <boost/geometry.hpp>
#include <boost/geometry/index/rtree.hpp>

#include <algorithm>
#include <iterator>
#include <utility>
#include <vector>

#include "crossing.h"
#include "search.h"

namespace bg = boost::geometry;
namespace bgi = boost::geometry::index;

void answer_sections(const double* xs, const double* ys, int n,
                     const SectionLine* sections, std::size_t m, int* answers, SearchRoom) {
  using Point = bg::model::d2::point_xy<double>;
  using Box = bg::model::box<Point>;
  using Value = std::pair<Box, int>;
  std::vector<Value> values;
  for (int l = 0; l + 1 < n; ++l) {
    values.emplace_back(Box(Point(std::min(xs[l], xs[l + 1]), std::min(ys[l], ys[l + 1])),
                            Point(std::max(xs[l], xs[l + 1]), std::max(ys[l], ys[l + 1]))),
                        l);
  }
  const bgi::rtree<Value, bgi::quadratic<16>> tree(values.begin(), values.end());
  std::vector<Value> found;
  for (std::size_t k = 0; k < m; ++k) {
    const SectionLine& s = sections[k];
    const Box box(Point(std::min(s.x1, s.x2), std::min(s.y1, s.y2)), Point(std::max(s.x1, s.x2), std::max(s.y1, s.y2)));
    found.clear();
    tree.query(bgi::intersects(box), std::back_inserter(found));
    answers[k] = -1;
    for (const Value& v : found) {
      const int l = v.second;
      if ((answers[k] < 0 || l < answers[k]) &&
          classify_crossing(xs[l], ys[l], xs[l + 1], ys[l + 1], s.x1, s.y1, s.x2, s.y2) != CROSS_NONE)
        answers[k] = l;
    }
  }
}
