#pragma once
// Every segment's direction at once, by length class: a question asked once per section,
// whether any segment at all may lie within the direction bound of argument 2 (search.cpp)
// for boxes some distance away. On most alignments none does, and then no far box needs a
// look of its own. The keys are kept exactly enough for that bound (32 bits of a key in
// [0, 2]) in buckets of about two, so that the answer is seldom a yes for nothing.

#include <cstdint>

class DirectionSet {
 public:
  DirectionSet() = default;
  ~DirectionSet();
  DirectionSet(const DirectionSet&) = delete;
  DirectionSet& operator=(const DirectionSet&) = delete;

  // Filled once: start, then add for each segment that is not of zero length (key from
  // direction_key, m the larger of |dx| and |dy|), then finish. Without memory it is
  // never ready.
  bool start(int segments);
  void add(int l, double key, double m);
  void finish();
  bool ready() const { return ready_; }

  // Whether some segment, of length at least L for its class, may have a direction key
  // within key_reach(spread, 1/L + inverse_e) of key, around the circle [0, 2): the look-up
  // of DirectionIndex::for_each_candidate, asked for any segment at all. Never a no for a
  // segment inside that bound; a yes also when not ready or when a bound is wide.
  bool any_within(double key, double spread, double inverse_e) const;

 private:
  static constexpr int CLASS_SPAN = 3;        // binary orders of length a class
  static constexpr int EXPONENT_BIAS = 1077;  // the smallest exponent (-1074) lands in class 1
  static constexpr int CLASSES = (1024 + EXPONENT_BIAS) / CLASS_SPAN + 1;
  static constexpr std::uint16_t NO_CLASS = 0;  // a zero-length segment, or one not added

  // key in [0, 2] as 32 bits; a key that rounded up to 2 joins the last value.
  static std::uint32_t quantized(double key) {
    const double q = key * 0x1p31;
    return q < 0x1p32 - 1 ? static_cast<std::uint32_t>(q) : ~std::uint32_t{0};
  }

  // While filling, per segment.
  std::uint32_t* keys_ = nullptr;
  std::uint16_t* classes_of_ = nullptr;
  int segments_ = 0;

  struct Class {
    double inverse_length;  // 1 / the shortest a segment of the class can be
    int bucket_bits;        // 2^bucket_bits buckets, by the key's upper bits
    int first_bucket;       // in bucket_start_: that class's buckets and one more
  };
  Class* classes_ = nullptr;  // those present
  int class_count_ = 0;
  int* bucket_start_ = nullptr;  // where each bucket's keys begin in keys_by_bucket_
  std::uint32_t* keys_by_bucket_ = nullptr;
  bool every_direction_ = false;  // a direction overflowed: its key is NaN
  bool ready_ = false;
};
