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

DirectionIndex::DirectionIndex(const double* xs, const double* ys, int n) {
  const int segments = n - 1;
  if (segments <= 0) {
    ready_ = true;
    return;
  }
  // The length class is the binary exponent of |d|inf, counted from the smallest present.
  int lowest = 1 << 20;
  for (int l = 0; l < segments; ++l) {
    const double m = std::max(std::fabs(xs[l + 1] - xs[l]), std::fabs(ys[l + 1] - ys[l]));
    if (m == 0) ++zero_count_;
    else lowest = std::min(lowest, exponent_of(m));
  }
  lowest_exponent_ = lowest;
  const int directed = segments - zero_count_;
  entries_ = static_cast<std::uint64_t*>(std::malloc(sizeof(std::uint64_t) * static_cast<std::size_t>(directed)));
  zero_length_ = static_cast<int*>(std::malloc(sizeof(int) * static_cast<std::size_t>(zero_count_)));
  // About a hundred entries to a bucket where one class holds them all.
  int bits = 0;
  while (bits < MAX_BUCKET_KEY_BITS && (directed >> (bits + 7)) > 0) ++bits;
  bucket_key_bits_ = bits;
  const int buckets = CLASSES << bits;
  bucket_begin_ = static_cast<int*>(std::malloc(sizeof(int) * static_cast<std::size_t>(buckets + 1)));
  if ((directed > 0 && entries_ == nullptr) || (zero_count_ > 0 && zero_length_ == nullptr) ||
      bucket_begin_ == nullptr)
    return;

  int zeros = 0, filled = 0;
  for (int l = 0; l < segments; ++l) {
    const double dx = xs[l + 1] - xs[l];
    const double dy = ys[l + 1] - ys[l];
    const double m = std::max(std::fabs(dx), std::fabs(dy));
    if (m == 0) {
      zero_length_[zeros++] = l;
      continue;
    }
    const std::uint64_t cls = static_cast<std::uint64_t>(std::min(exponent_of(m) - lowest, CLASSES - 1));
    entries_[filled++] = (cls << CLASS_SHIFT) | (key_of(direction_key(dx, dy)) << INDEX_BITS) |
                         static_cast<std::uint64_t>(l);
  }

  // Sorted on the class and the key's upper bits (22 in all), 11 at a time from the top,
  // in place: several times faster than a comparison sort on a million entries, and no
  // second array of them.
  static_assert(64 - SORTED_SHIFT == 2 * 11, "two digits of 11 bits");
  sort_digit(entries_, directed, 64 - 11);
  for (int i = 0; i < directed;) {
    const std::uint64_t top = entries_[i] >> (64 - 11);
    int j = i + 1;
    while (j < directed && entries_[j] >> (64 - 11) == top) ++j;
    sort_digit(entries_ + i, j - i, SORTED_SHIFT);
    i = j;
  }
  const int bucket_shift = CLASS_SHIFT - bits;
  for (int b = 0, i = 0; b <= buckets; ++b) {
    while (i < directed && (entries_[i] >> bucket_shift) < static_cast<std::uint64_t>(b)) ++i;
    bucket_begin_[b] = i;
  }
  ready_ = true;
}

DirectionIndex::~DirectionIndex() {
  std::free(entries_);
  std::free(zero_length_);
  std::free(bucket_begin_);
}
