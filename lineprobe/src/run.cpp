#include "run.h"

#include <algorithm>

#include "number_scanner.h"

int read_records(std::string_view input, ArrayHeap& heap, Records& records) {
  // Numbers go straight into the arrays; the place in the text stays in a local.
  const char* p = input.data();
  const char* const end = p + input.size();
  bool ok = false;

  int n = 0;  // a count that cannot be read stays 0
  p = scan_int_at(p, end, n, ok);
  double* const xs = heap.take<double>(n);
  double* const ys = heap.take<double>(n);
  if (xs == nullptr || ys == nullptr) return RESULT_MEMORY;
  for (int i = 0; i < n; ++i) {
    p = scan_double_at(p, end, xs[i], ok);
    if (!ok) return RESULT_DATA;
    p = scan_double_at(p, end, ys[i], ok);
    if (!ok) return RESULT_DATA;
  }

  int m = 0;
  p = scan_int_at(p, end, m, ok);
  SectionLine* const sections = heap.take<SectionLine>(m);
  if (sections == nullptr) return RESULT_MEMORY;
  for (int k = 0; k < m; ++k) {
    SectionLine& s = sections[k];
    for (double* field : {&s.x1, &s.y1, &s.x2, &s.y2}) {
      p = scan_double_at(p, end, *field, ok);
      if (!ok) return RESULT_DATA;
    }
  }
  records = Records{xs, ys, n, sections, m};
  return RESULT_OK;
}

int answer_records(const Records& records, ArrayHeap& heap, AnswerText& output) {
  int* const answers = heap.take<int>(records.m);
  if (answers == nullptr) return RESULT_MEMORY;
  std::fill(answers, answers + records.m, -1);
  const std::size_t m = static_cast<std::size_t>(records.m);
  answer_sections(records.xs, records.ys, records.n, records.sections, m, answers);
  return format_answers(answers, m, output) ? RESULT_OK : RESULT_MEMORY;
}

int run_lineprobe(std::string_view input, AnswerText& output) {
  ArrayHeap heap;
  Records records;
  const int code = read_records(input, heap, records);
  return code != RESULT_OK ? code : answer_records(records, heap, output);
}
