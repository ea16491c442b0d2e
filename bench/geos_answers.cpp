// The run's search done the way a libgeos user would write it: an STRtree of the
// polyline's segments, queried with each section line (prepared), testing the candidates
// in index order and keeping the first that GEOS finds intersecting. Same reader and
// writer around it.

#include <geos_c.h>

#include <algorithm>
#include <vector>

#include "search.h"

namespace {

struct Candidates {
  std::vector<int> indexes;
};

void collect(void* item, void* userdata) {
  static_cast<Candidates*>(userdata)->indexes.push_back(*static_cast<const int*>(item));
}

GEOSGeometry* line(GEOSContextHandle_t ctx, double x1, double y1, double x2, double y2) {
  GEOSCoordSequence* seq = GEOSCoordSeq_create_r(ctx, 2, 2);
  GEOSCoordSeq_setXY_r(ctx, seq, 0, x1, y1);
  GEOSCoordSeq_setXY_r(ctx, seq, 1, x2, y2);
  return GEOSGeom_createLineString_r(ctx, seq);
}

}  // namespace

void answer_sections(const double* xs, const double* ys, int n,
                     const SectionLine* sections, std::size_t m, int* answers, SearchRoom) {
  GEOSContextHandle_t ctx = GEOS_init_r();
  const int segments = n > 1 ? n - 1 : 0;
  std::vector<GEOSGeometry*> geoms(static_cast<std::size_t>(segments));
  std::vector<int> ids(static_cast<std::size_t>(segments));
  GEOSSTRtree* tree = GEOSSTRtree_create_r(ctx, 10);
  for (int l = 0; l < segments; ++l) {
    geoms[l] = line(ctx, xs[l], ys[l], xs[l + 1], ys[l + 1]);
    ids[l] = l;
    GEOSSTRtree_insert_r(ctx, tree, geoms[l], &ids[l]);
  }
  Candidates found;
  for (std::size_t k = 0; k < m; ++k) {
    const SectionLine& s = sections[k];
    GEOSGeometry* probe = line(ctx, s.x1, s.y1, s.x2, s.y2);
    // Prepared once per section: GEOS's fast path for testing one geometry many times.
    const GEOSPreparedGeometry* prepared = GEOSPrepare_r(ctx, probe);
    found.indexes.clear();
    GEOSSTRtree_query_r(ctx, tree, probe, collect, &found);
    std::sort(found.indexes.begin(), found.indexes.end());
    answers[k] = -1;
    for (const int l : found.indexes) {
      if (GEOSPreparedIntersects_r(ctx, prepared, geoms[l]) == 1) {
        answers[k] = l;
        break;
      }
    }
    GEOSPreparedGeom_destroy_r(ctx, prepared);
    GEOSGeom_destroy_r(ctx, probe);
  }
  GEOSSTRtree_destroy_r(ctx, tree);
  for (GEOSGeometry* g : geoms) GEOSGeom_destroy_r(ctx, g);
  GEOS_finish_r(ctx);
}
