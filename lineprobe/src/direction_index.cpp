#include "direction_index.h"

#include <algorithm>
#include <cstdlib>

SEARCH_BUILD_BEGIN

DirectionIndex::DirectionIndex(const double* xs, const double* ys, int n) : xs_(xs), ys_(ys) {
  segments_ = n - 1;
  if (segments_ <= 0) {
    segments_ = 0;
    ready_ = true;
    return;
  }
  // The length class is the binary exponent of |d|inf, counted from the smallest present.
  int lowest = 1 << 20;
  for (int l = 0; l < segments_; ++l) {
    const double m = std::max(std::fabs(xs[l + 1] - xs[l]), std::fabs(ys[l + 1] - ys[l]));
    if (m == 0) ++zero_count_;
    else lowest = std::min(lowest, exponent_of(m));
  }
  lowest_exponent_ = lowest;
  for (int c = 0; c < CLASSES; ++c) inverse_class_length_[c] = std::ldexp(1.0, -(lowest + c * CLASS_SPAN));
  directed_ = segments_ - zero_count_;
  // The coordinates first: doubles stay aligned.
  const std::size_t zeros_most = static_cast<std::size_t>(zero_count_);
  void* block = std::malloc((2 * sizeof(double) + sizeof(int)) * zeros_most);
  if (zero_count_ > 0 && block == nullptr) return;
  zero_x_ = static_cast<double*>(block);
  zero_y_ = zero_x_ + zeros_most;
  zero_length_ = reinterpret_cast<int*>(zero_y_ + zeros_most);

  // Of a run of zero-length segments (one point written again and again) only the first
  // is listed: the others touch a section exactly when it does, and come after it.
  int zeros = 0;
  bool in_run = false;
  for (int l = 0; l < segments_; ++l) {
    std::uint64_t e;
    if (!entry_of(l, e)) {
      if (!in_run) {
        zero_x_[zeros] = xs[l], zero_y_[zeros] = ys[l];
        zero_length_[zeros++] = l;
      }
      in_run = true;
      continue;
    }
    in_run = false;
    const int cls = static_cast<int>(e >> CLASS_SHIFT);
    const std::uint64_t step = ((e >> INDEX_BITS) & KEY_MASK) >> (KEY_BITS - MAP_BITS);
    ++class_count_[cls];
    map_[cls][step / 64] |= std::uint64_t{1} << (step % 64);
  }
  // Without memory for the boxes every zero-length segment is visited: the same answers.
  zero_count_ = zeros;
  zero_boxes_.build(xs, ys, zero_count_, [this](int i) { return zero_length_[i]; });
  ready_ = true;
}

bool DirectionIndex::entry_of(int l, std::uint64_t& entry) const {
  const double dx = xs_[l + 1] - xs_[l];
  const double dy = ys_[l + 1] - ys_[l];
  const double m = std::max(std::fabs(dx), std::fabs(dy));
  if (m == 0) return false;
  const std::uint64_t cls = static_cast<std::uint64_t>(std::min((exponent_of(m) - lowest_exponent_) / CLASS_SPAN, CLASSES - 1));
  entry = (cls << CLASS_SHIFT) | (key_of(direction_key(dx, dy)) << INDEX_BITS) | static_cast<std::uint64_t>(l);
  return true;
}

bool DirectionIndex::present(int cls, std::uint64_t lo, std::uint64_t hi) const {
  if (lo > hi) return false;
  const std::uint64_t* const words = map_[cls];
  const std::uint64_t first = lo >> (KEY_BITS - MAP_BITS), last = hi >> (KEY_BITS - MAP_BITS);
  for (std::uint64_t w = first / 64; w <= last / 64; ++w) {
    std::uint64_t bits = words[w];
    if (w == first / 64) bits &= ~std::uint64_t{0} << (first % 64);
    if (w == last / 64 && last % 64 != 63) bits &= (std::uint64_t{1} << (last % 64 + 1)) - 1;
    if (bits != 0) return true;
  }
  return false;
}

bool DirectionIndex::order_entries() {
  int slots = 0;
  for (int c = 0; c < CLASSES; ++c) slot_[c] = class_count_[c] > 0 ? slots++ : 0;
  while (step_bits_ < KEY_BITS - 8 && (static_cast<long long>(slots) << (step_bits_ + 1)) <= directed_ / 4) ++step_bits_;
  const int steps = slots << step_bits_;
  entries_ = static_cast<std::uint64_t*>(std::malloc(sizeof(std::uint64_t) * static_cast<std::size_t>(directed_)));
  step_begin_ = static_cast<int*>(std::calloc(steps + 1, sizeof(int)));
  if ((directed_ > 0 && entries_ == nullptr) || step_begin_ == nullptr) return false;
  std::uint64_t e;
  for (int l = 0; l < segments_; ++l) {
    if (entry_of(l, e)) ++step_begin_[step_of(e) + 1];
  }
  for (int b = 0; b < steps; ++b) step_begin_[b + 1] += step_begin_[b];
  // Filled through the steps' starts, which end one step on: they are moved back after.
  for (int l = 0; l < segments_; ++l) {
    if (entry_of(l, e)) entries_[step_begin_[step_of(e)]++] = e;
  }
  for (int b = steps; b > 0; --b) step_begin_[b] = step_begin_[b - 1];
  step_begin_[0] = 0;
  // Without memory for the boxes every entry of a step is read: the same visits.
  entry_boxes_.build(xs_, ys_, directed_, [this](int i) { return static_cast<int>(entries_[i] & INDEX_MASK); });
  return true;
}

RunBoxes::~RunBoxes() { std::free(x0_); }

DirectionIndex::~DirectionIndex() {
  std::free(entries_);
  std::free(zero_x_);
  std::free(step_begin_);
}

SEARCH_BUILD_END
