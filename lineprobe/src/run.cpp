#include "run.h"

#include <algorithm>

#include "number_scanner.h"

namespace {

// Numbers go straight into the arrays; the place in the text stays in locals, and only a
// conversion that fails at the window's end asks for more text and tries again.
class Reader {
 public:
  explicit Reader(TextWindow& text) : text_(text), p_(text.p), end_(text.end) {}
  ~Reader() { text_.p = p_; }

  template <typename T, typename Scan>
  bool next(T& value, Scan scan) {
    bool ok;
    const char* const after = scan(p_, end_, value, ok);
    if (ok) {
      p_ = after;
      return true;
    }
    return after == end_ && refill() && next(value, scan);
  }
  bool next_int(int& value) { return next(value, scan_int_at); }
  bool next_double(double& value) { return next(value, scan_double_at); }

 private:
  bool refill() {
    text_.p = p_;
    if (!text_.more()) return false;
    p_ = text_.p;
    end_ = text_.end;
    return true;
  }
  TextWindow& text_;
  const char* p_;
  const char* end_;
};

}  // namespace

int read_records(TextWindow& text, ArrayHeap& heap, Records& records) {
  Reader in(text);
  int n = 0;  // a count that cannot be read stays 0
  in.next_int(n);
  double* const xs = heap.take<double>(n);
  double* const ys = heap.take<double>(n);
  if (xs == nullptr || ys == nullptr) return RESULT_MEMORY;
  for (int i = 0; i < n; ++i) {
    if (!in.next_double(xs[i]) || !in.next_double(ys[i])) return RESULT_DATA;
  }

  int m = 0;
  in.next_int(m);
  SectionLine* const sections = heap.take<SectionLine>(m);
  if (sections == nullptr) return RESULT_MEMORY;
  for (int k = 0; k < m; ++k) {
    SectionLine& s = sections[k];
    if (!in.next_double(s.x1) || !in.next_double(s.y1) || !in.next_double(s.x2) || !in.next_double(s.y2))
      return RESULT_DATA;
  }
  records = Records{xs, ys, n, sections, m};
  return RESULT_OK;
}

int answer_records(const Records& records, ArrayHeap& heap, AnswerText& output, ArrayHeap* line_heap) {
  int* const answers = heap.take<int>(records.m);
  if (answers == nullptr) return RESULT_MEMORY;
  std::fill(answers, answers + records.m, -1);
  const std::size_t m = static_cast<std::size_t>(records.m);
  // The search's indexes borrow what is left of the arrays' huge page, touched already; the
  // answers' line takes the same room once they are gone.
  std::size_t spare = 0;
  char* const room = heap.spare(spare);
  answer_sections(records.xs, records.ys, records.n, records.sections, m, answers, SearchRoom{room, spare});
  return format_answers(answers, m, output, line_heap) ? RESULT_OK : RESULT_MEMORY;
}

int run_lineprobe(std::string_view input, AnswerText& output) {
  ArrayHeap heap;
  Records records;
  TextWindow text(input.data(), input.data() + input.size());
  const int code = read_records(text, heap, records);
  return code != RESULT_OK ? code : answer_records(records, heap, output);
}
