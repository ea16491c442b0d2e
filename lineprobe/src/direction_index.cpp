#include "direction_index.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// The binary exponent of m > 0, from its bits where it is normal (ilogb is a call).
int exponent_of(double m) {
  std::uint64_t bits;
  std::memcpy(&bits, &m, sizeof bits);
  const int field = static_cast<int>((bits >> 52) & 0x7FF);
  return field != 0 ? field - 1023 : std::ilogb(m);
}

// Orders values [0, count) by their 11 bits at shift, in place (American flag sort): each
// value is swapped straight into the next free place of its bucket.
void sort_digit(std::uint64_t* values, int count, int shift) {
  auto digit = [shift](std::uint64_t v) { return static_cast<int>((v >> shift) & 2047); };
  if (count < 32) {
    for (int i = 1; i < count; ++i) {
      const std::uint64_t v = values[i];
      int j = i;
      for (; j > 0 && digit(values[j - 1]) > digit(v); --j) values[j] = values[j - 1];
      values[j] = v;
    }
    return;
  }
  int next[2048] = {};
  for (int i = 0; i < count; ++i) ++next[digit(values[i])];
  int end[2048];
  for (int b = 0, sum = 0; b < 2048; ++b) {
    const int size = next[b];
    next[b] = sum;
    sum += size;
    end[b] = sum;
  }
  for (int b = 0; b < 2048; ++b) {
    while (next[b] < end[b]) {
      std::uint64_t v = values[next[b]];
      for (int d = digit(v); d != b; d = digit(v)) std::swap(v, values[next[d]++]);
      values[next[b]++] = v;
    }
  }
}

}  // namespace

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
  directed_ = segments_ - zero_count_;
  zero_length_ = static_cast<int*>(std::malloc(sizeof(int) * static_cast<std::size_t>(zero_count_)));
  if (zero_count_ > 0 && zero_length_ == nullptr) return;

  int zeros = 0;
  for (int l = 0; l < segments_; ++l) {
    std::uint64_t e;
    if (!entry_of(l, e)) {
      zero_length_[zeros++] = l;
      continue;
    }
    const int cls = static_cast<int>(e >> CLASS_SHIFT);
    const std::uint64_t step = ((e >> INDEX_BITS) & KEY_MASK) >> (KEY_BITS - MAP_BITS);
    ++class_count_[cls];
    map_[cls][step / 64] |= std::uint64_t{1} << (step % 64);
  }
  ready_ = true;
}

bool DirectionIndex::entry_of(int l, std::uint64_t& entry) const {
  const double dx = xs_[l + 1] - xs_[l];
  const double dy = ys_[l + 1] - ys_[l];
  const double m = std::max(std::fabs(dx), std::fabs(dy));
  if (m == 0) return false;
  const std::uint64_t cls = static_cast<std::uint64_t>(std::min(exponent_of(m) - lowest_exponent_, CLASSES - 1));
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

bool DirectionIndex::sort_entries() {
  entries_ = static_cast<std::uint64_t*>(std::malloc(sizeof(std::uint64_t) * static_cast<std::size_t>(directed_)));
  // About a hundred entries to a bucket where one class holds them all.
  int bits = 0;
  while (bits < MAX_BUCKET_KEY_BITS && (directed_ >> (bits + 7)) > 0) ++bits;
  bucket_key_bits_ = bits;
  const int buckets = CLASSES << bits;
  bucket_begin_ = static_cast<int*>(std::malloc(sizeof(int) * static_cast<std::size_t>(buckets + 1)));
  if ((directed_ > 0 && entries_ == nullptr) || bucket_begin_ == nullptr) return false;

  int filled = 0;
  for (int l = 0; l < segments_; ++l) {
    if (entry_of(l, entries_[filled])) ++filled;
  }

  // Sorted on the class and the key's upper bits (22 in all), 11 at a time from the top,
  // in place: several times faster than a comparison sort on a million entries, and no
  // second array of them.
  static_assert(64 - SORTED_SHIFT == 2 * 11, "two digits of 11 bits");
  sort_digit(entries_, directed_, 64 - 11);
  for (int i = 0; i < directed_;) {
    const std::uint64_t top = entries_[i] >> (64 - 11);
    int j = i + 1;
    while (j < directed_ && entries_[j] >> (64 - 11) == top) ++j;
    sort_digit(entries_ + i, j - i, SORTED_SHIFT);
    i = j;
  }
  const int bucket_shift = CLASS_SHIFT - bits;
  for (int b = 0, i = 0; b <= buckets; ++b) {
    while (i < directed_ && (entries_[i] >> bucket_shift) < static_cast<std::uint64_t>(b)) ++i;
    bucket_begin_[b] = i;
  }
  return true;
}

DirectionIndex::~DirectionIndex() {
  std::free(entries_);
  std::free(zero_length_);
  std::free(bucket_begin_);
}
