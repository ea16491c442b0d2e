// The floor under any run of lineprobe: read "DATA.$I$" (the path given) with one read into
// a 2 MiB-aligned buffer advised MADV_HUGEPAGE and convert its numbers with
// std::from_chars into arrays of the sizes the counts give, advised the same way, with no
// search and no output. What lineprobe does beyond this is its own cost. (Huge pages spare
// the 4 KiB page faults that the text and the arrays would otherwise take, as lineprobe's
// own allocator does.)
//
// usage: bench_read_parse_floor PATH; prints nothing (the numbers' sum decides the exit
// status, so that none of them can be skipped).

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace {

const char* skip(const char* p, const char* end) {
  while (p != end && (*p == ' ' || (*p >= '\t' && *p <= '\r'))) ++p;
  return p;
}

template <typename T>
bool next(const char*& p, const char* end, T& value) {
  p = skip(p, end);
  if (p != end && *p == '+') ++p;
  const auto [stop, ec] = std::from_chars(p, end, value);
  if (ec != std::errc()) return false;
  p = stop;
  return true;
}

// size bytes at a 2 MiB boundary, advised to be backed by huge pages; nullptr on failure.
void* huge(std::size_t size) {
  constexpr std::size_t page = std::size_t{2} << 20;
  void* block = std::aligned_alloc(page, (size + page - 1) / page * page);
  if (block != nullptr) madvise(block, size, MADV_HUGEPAGE);
  return block;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const int fd = open(argv[1], O_RDONLY);
  struct stat st;
  if (fd < 0 || fstat(fd, &st) != 0) return 1;
  const auto size = static_cast<std::size_t>(st.st_size);
  char* const text = static_cast<char*>(huge(size + 1));
  if (text == nullptr || read(fd, text, size) != static_cast<ssize_t>(size)) return 1;
  close(fd);
  const char* p = text;
  const char* const end = p + size;
  int n = 0, m = 0;
  if (!next(p, end, n) || n < 1) return 1;
  double* const xs = static_cast<double*>(huge(sizeof(double) * static_cast<std::size_t>(n)));
  double* const ys = static_cast<double*>(huge(sizeof(double) * static_cast<std::size_t>(n)));
  if (xs == nullptr || ys == nullptr) return 1;
  for (int i = 0; i < n; ++i)
    if (!next(p, end, xs[i]) || !next(p, end, ys[i])) return 2;
  if (!next(p, end, m) || m < 1) return 1;
  const std::size_t count = 4 * static_cast<std::size_t>(m);
  double* const sections = static_cast<double*>(huge(sizeof(double) * count));
  if (sections == nullptr) return 1;
  for (std::size_t k = 0; k < count; ++k)
    if (!next(p, end, sections[k])) return 2;
  double sum = 0;
  for (int i = 0; i < n; ++i) sum += xs[i] + ys[i];
  for (std::size_t k = 0; k < count; ++k) sum += sections[k];
  return std::isnan(sum) ? 3 : 0;
}
