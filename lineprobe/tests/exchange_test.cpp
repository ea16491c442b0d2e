#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "crossing.h"
#include "answer_text.h"
#include "array_heap.h"
#include "exchange_paths.h"
#include "file_text.h"
#include "number_scanner.h"
#include "run.h"

namespace {

TEST(ProgramDirectory, KeepsEverythingUpToTheLastSeparator) {
  const struct {
    const char* path;
    const char* directory;
  } cases[] = {
      {"C:\\Add-on\\bin\\lineprobe.exe", "C:\\Add-on\\bin\\"},
      {"/opt/addon/bin/lineprobe", "/opt/addon/bin/"},
      {"C:\\Add-on/bin\\lineprobe.exe", "C:\\Add-on/bin\\"},
      {"C:/Add-on\\bin/lineprobe.exe", "C:/Add-on\\bin/"},
      {"/opt/addon/bin/", "/opt/addon/bin/"},
      {"lineprobe", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(program_directory(c.path), c.directory) << c.path;
}

TEST(ExchangePath, AddsNoSeparator) {
  EXPECT_EQ(exchange_path("C:\\Add-on\\bin/lineprobe.exe", INPUT_FILE_NAME), "C:\\Add-on\\bin/DATA.$I$");
  EXPECT_EQ(exchange_path("/a/b/lineprobe", OUTPUT_FILE_NAME), "/a/b/DATA.$O$");
  // No length limit: a path far longer than 255 characters comes back whole.
  // Appended: g++ 12 at -O3 warns falsely (-Wrestrict) on "/" + std::string.
  std::string deep(1, '/');
  deep.append(300, 'd').append(1, '/').append(300, 'e').append("/lineprobe");
  EXPECT_EQ(exchange_path(deep, INPUT_FILE_NAME), deep.substr(0, deep.size() - 9) + "DATA.$I$");
}

struct ScanCase {
  const char* text;
  bool ok;
  double value;      // when ok
  std::size_t next;  // where the next conversion starts
};

TEST(ScanDouble, ReadsLikePercentLf) {
  const ScanCase cases[] = {
      {"1.5", true, 1.5, 3},       {"1,5", true, 1, 1},          {".5", true, 0.5, 2},
      {"5.", true, 5, 2},          {"+2", true, 2, 2},           {"-0", true, -0.0, 2},
      {"1e3", true, 1000, 3},      {"1E-3", true, 0.001, 4},     {"  \r\n\t7", true, 7, 6},
      {"1e", true, 1, 2},          {"1e+x", true, 1, 3},         {"-.25e+2", true, -25, 7},
      {"1e400", true, INFINITY, 5}, {"-1e400", true, -INFINITY, 6}, {"1e-400", true, 0, 6},
      {"0.0001e-320", true, 0, 11}, {"4e-324", true, 4.9406564584124654e-324, 6},
      {"", false, 0, 0},           {"   ", false, 0, 3},          {"-", false, 0, 1},
      {".", false, 0, 1},          {"-.e1", false, 0, 2},        {"x1", false, 0, 0},
      {"inf", false, 0, 0},        {"0x10", true, 0, 1},         {",5", false, 0, 0},
  };
  for (const ScanCase& c : cases) {
    InputCursor in{c.text};
    double v = 99;
    EXPECT_EQ(scan_double(in, v), c.ok) << '"' << c.text << '"';
    if (c.ok) {
      EXPECT_EQ(v, c.value) << '"' << c.text << '"';
      EXPECT_EQ(std::signbit(v), std::signbit(c.value)) << '"' << c.text << '"';
    } else {
      EXPECT_EQ(v, 99) << "a failed conversion keeps the value: \"" << c.text << '"';
    }
    EXPECT_EQ(in.pos, c.next) << '"' << c.text << '"';
  }
}

TEST(ScanInt, ReadsLikePercentD) {
  const struct {
    const char* text;
    bool ok;
    int value;
    std::size_t next;
  } cases[] = {
      {"12", true, 12, 2},      {"12.5", true, 12, 2},           {"+2", true, 2, 2},
      {"-0", true, 0, 2},       {"\r\n-7 ", true, -7, 4},        {"1e3", true, 1, 1},
      {"007", true, 7, 3},      {"2147483647", true, INT_MAX, 10}, {"-2147483648", true, INT_MIN, 11},
      {"99999999999999999999", true, INT_MAX, 20}, {"-99999999999", true, INT_MIN, 12},
      {".5", false, 0, 0},      {"-", false, 0, 1},              {"", false, 0, 0},
      {"x", false, 0, 0},       {"+ 1", false, 0, 1},
  };
  for (const auto& c : cases) {
    InputCursor in{c.text};
    int v = 99;
    EXPECT_EQ(scan_int(in, v), c.ok) << '"' << c.text << '"';
    EXPECT_EQ(v, c.ok ? c.value : 99) << '"' << c.text << '"';
    EXPECT_EQ(in.pos, c.next) << '"' << c.text << '"';
  }
}

#ifdef __GLIBC__
// Text behind a number: the scanner reads words of eight bytes only with 16 bytes left.
const std::string kRoomBehind = std::string(16, ' ') + "7";

// The C library's own "%lf" and "%d" are the reference: over random strings of the
// characters that numbers are made of, both agree on success, value and the place where
// reading stops. (Hex, "inf" and "nan" are left out on purpose: the file never holds them.)
TEST(ScanAgainstCLibrary, AgreesOnRandomText) {
  std::mt19937 rng(2024);
  const char alphabet[] = "0123456789+-.eE ,\n\r";
  std::uniform_int_distribution<int> pick(0, sizeof alphabet - 2);
  std::uniform_int_distribution<int> length(0, 9);  // short enough that "%d" cannot overflow
  for (int i = 0; i < 50000; ++i) {
    std::string text;
    for (int k = length(rng); k > 0; --k) text += alphabet[pick(rng)];

    // Alone, and with room behind it for the scanner's word-at-a-time path.
    for (const std::string& probe : {text, text + kRoomBehind}) {
      double expected_d = 99, actual_d = 99;
      int used = -1;
      const bool c_ok = std::sscanf(probe.c_str(), "%lf%n", &expected_d, &used) == 1;
      InputCursor in{probe};
      ASSERT_EQ(scan_double(in, actual_d), c_ok) << '"' << probe << '"';
      if (c_ok) {
        ASSERT_EQ(actual_d, expected_d) << '"' << probe << '"';
        ASSERT_EQ(in.pos, static_cast<std::size_t>(used)) << '"' << probe << '"';
      }

      int expected_i = 99, actual_i = 99;
      used = -1;
      const bool c_int_ok = std::sscanf(probe.c_str(), "%d%n", &expected_i, &used) == 1;
      InputCursor in_int{probe};
      ASSERT_EQ(scan_int(in_int, actual_i), c_int_ok) << '"' << probe << '"';
      if (c_int_ok) {
        ASSERT_EQ(actual_i, expected_i) << '"' << probe << '"';
        ASSERT_EQ(in_int.pos, static_cast<std::size_t>(used)) << '"' << probe << '"';
      }
    }
  }
}

// Numbers shaped like those the file holds, and like those that sit on the edges of the
// one-operation path: survey coordinates, more than 19 digits, exponents near the limits of
// the range, subnormals, signed zeros, a point with digits on one side only. The value must
// be the very same double as the C library's correctly rounded one, sign of zero included.
std::string number_text(std::mt19937_64& rng) {
  auto below = [&](std::uint64_t n) { return static_cast<int>(rng() % n); };
  const char* const signs[] = {"", "", "-", "+"};
  std::string text = signs[below(4)];
  // Appended piece by piece: g++ 12 at -O3 warns falsely (-Wrestrict) on "." + std::string.
  auto add_digits = [&](int count) {
    for (int k = 0; k < count; ++k) text += static_cast<char>('0' + below(10));
  };
  auto add_zeros = [&](int count) { text.append(static_cast<std::size_t>(count), '0'); };
  switch (below(9)) {
    case 0:  // a coordinate as a survey hands it over
      text += std::to_string(100000 + below(9000000));
      text += '.';
      add_digits(1 + below(4));
      break;
    case 1:  // long digit strings, the point anywhere or nowhere
    {
      const std::size_t first = text.size();
      const int count = 15 + below(30);
      add_digits(count);
      if (below(3) != 0) text.insert(first + static_cast<std::size_t>(below(static_cast<std::uint64_t>(count) + 1)), 1, '.');
      break;
    }
    case 2:  // exponents near overflow and underflow
      add_digits(1 + below(3));
      text += '.';
      add_digits(below(18));
      text += below(2) ? "e" : "E";
      text += below(2) ? "-" : "+";
      text += std::to_string(290 + below(40));
      break;
    case 3:  // the edge of the exact powers and of 53 bits
      text += std::to_string(rng() >> below(24));
      text += 'e';
      text += std::to_string(below(50) - 25);
      break;
    case 4:  // zeros in every spelling
    {
      const char* const zeros[] = {"0", "0.", ".0", "00.000", "0e999999", "0.0e-999999", "0000000000000000000000"};
      text += zeros[below(7)];
      break;
    }
    case 5:  // a point with digits on one side only
      if (below(2)) {
        text += '.';
        add_digits(1 + below(20));
      } else {
        add_digits(1 + below(20));
        text += '.';
      }
      break;
    case 6:  // leading zeros in front of up to 19 significant digits
      add_zeros(below(25));
      text += '.';
      add_zeros(below(25));
      add_digits(1 + below(19));
      text += 'e';
      text += std::to_string(below(700) - 350);
      break;
    case 8:  // a projected map's coordinate: 8 digits and more before the point, up to 23 digits in all
      add_digits(8 + below(8));
      if (below(4) != 0) {
        text += '.';
        add_digits(below(9));
      }
      break;
    default:  // short plain numbers
      add_digits(1 + below(8));
      if (below(2)) {
        text += '.';
        add_digits(below(8));
      }
      break;
  }
  // (No "x": the C library reads "0x" as the start of a hexadecimal number, which the file never holds.)
  const char* const after[] = {"", " ", "\r\n", "e", "E+", ",5", "/", ".5"};
  text += after[below(8)];
  return text;
}

bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(ScanAgainstCLibrary, GivesTheCorrectlyRoundedDoubleOfEveryNumberShape) {
  static const char* const fixed[] = {
      "4512345.678 5423456.789", "9007199254740992", "9007199254740993", "9007199254740993.0",
      "1e22", "1e23", "123456789e-22", "1234567890123456789", "12345678901234567890",
      "0.1", "0.30000000000000004", "2.2250738585072011e-308", "2.2250738585072014e-308",
      "4.9406564584124654e-324", "2.4703282292062327e-324", "2.4703282292062328e-324",
      "1.7976931348623157e308", "1.7976931348623158e308", "1.7976931348623159e308",
      "-0", "-0.0e5", ".5", "5.", "-.5e-1", "1e-22", "9007199254740991e-22", "9007199254740991e22",
  };
  std::mt19937_64 rng(20240601);
  for (int i = 0; i < 100000; ++i) {
    const std::string number = i < static_cast<int>(std::size(fixed)) ? fixed[i] : number_text(rng);
    for (const std::string& text : {number, number + kRoomBehind}) {
      double expected = 99;
      int used = -1;
      const bool c_ok = std::sscanf(text.c_str(), "%lf%n", &expected, &used) == 1;
      InputCursor in{text};
      double actual = 99;
      ASSERT_EQ(scan_double(in, actual), c_ok) << '"' << text << '"';
      if (!c_ok) continue;
      ASSERT_TRUE(same_bits(actual, expected)) << '"' << text << "\" gave " << actual << ", C library " << expected;
      ASSERT_EQ(in.pos, static_cast<std::size_t>(used)) << '"' << text << '"';
      // strtod rounds the same text on its own path.
      ASSERT_TRUE(same_bits(actual, std::strtod(text.c_str(), nullptr))) << '"' << text << '"';
    }
  }
}
#endif

// The line on a block of its own, and on the program's way, from a heap whose region its
// arrays have begun: both the same bytes.
std::string formatted(const int* answers, std::size_t count) {
  AnswerText text;
  EXPECT_TRUE(format_answers(answers, count, text));
  ArrayHeap heap([](void*, std::size_t) {});
  EXPECT_NE(heap.take<double>(1 << 14), nullptr);
  AnswerText in_heap;
  EXPECT_TRUE(format_answers(answers, count, in_heap, &heap));
  EXPECT_EQ(in_heap.view(), text.view());
  return std::string(text.view());
}

// An AnswerText that already holds a line, to show that a failure leaves it as it was.
const int kEarlierAnswers[] = {9};
constexpr std::string_view kEarlierLine = "'(9 )\r\n";

TEST(FormatAnswers, WritesTheQuotedListWithCrLf) {
  const int three[] = {0, -1, 4};
  EXPECT_EQ(formatted(three, 3), "'(0 -1 4 )\r\n");
  EXPECT_EQ(formatted(three, 3).size(), 12u);
  const int extremes[] = {INT_MIN, INT_MAX};
  EXPECT_EQ(formatted(extremes, 2), "'(-2147483648 2147483647 )\r\n");
  EXPECT_EQ(formatted(nullptr, 0), "'()\r\n");
}

// No memory for the line is a failure the run reports as such (RESULT_MEMORY), not an
// exception: the answers are not read and the earlier text stays.
TEST(FormatAnswers, FailsWithoutMemoryAndKeepsTheText) {
  for (const std::size_t count : {SIZE_MAX / 12, SIZE_MAX / 16, SIZE_MAX}) {
    AnswerText text;
    ASSERT_TRUE(format_answers(kEarlierAnswers, 1, text));
    EXPECT_FALSE(format_answers(nullptr, count, text)) << count;
    EXPECT_EQ(text.view(), kEarlierLine);
    ArrayHeap heap([](void*, std::size_t) {});
    EXPECT_FALSE(format_answers(nullptr, count, text, &heap)) << count;
    EXPECT_EQ(text.view(), kEarlierLine);
  }
}

// The heap's owner hears of every block before it is written, with its size in bytes.
TEST(ArrayHeapBlocks, AreAdvisedWhenTakenAndRefusedBelowOne) {
  static std::vector<std::size_t> advised;
  advised.clear();
  ArrayHeap heap([](void*, std::size_t size) { advised.push_back(size); });
  EXPECT_NE(heap.take<double>(3), nullptr);
  EXPECT_NE(heap.take<SectionLine>(2), nullptr);
  EXPECT_EQ(heap.take<int>(0), nullptr);
  EXPECT_EQ(heap.take<int>(-4), nullptr);
  EXPECT_EQ(advised, (std::vector<std::size_t>{24, 64}));
}

// What is left of the region being filled is lent, not taken: the next take hands out the
// same bytes. A heap without advice has no region and lends nothing.
TEST(ArrayHeapBlocks, LendWhatIsLeftOfTheRegionWithoutTakingIt) {
  ArrayHeap plain;
  std::size_t size = 1;
  EXPECT_EQ(plain.spare(size), nullptr);
  EXPECT_EQ(size, 0u);
  EXPECT_NE(plain.take<double>(1 << 14), nullptr);
  EXPECT_EQ(plain.spare(size), nullptr);

  ArrayHeap heap([](void*, std::size_t) {});
  EXPECT_EQ(heap.spare(size), nullptr);
  double* const xs = heap.take<double>(1 << 14);  // large enough to begin a region
  ASSERT_NE(xs, nullptr);
  char* const room = heap.spare(size);
  ASSERT_NE(room, nullptr);
  EXPECT_EQ(room, reinterpret_cast<char*>(xs + (1 << 14)));
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(room) % 64, 0u);
  EXPECT_EQ(size, (std::size_t{2} << 20) - sizeof(double) * (1 << 14));
  EXPECT_EQ(heap.take_chars(100), room);
  std::size_t after = 0;
  EXPECT_EQ(heap.spare(after), room + 128);
  EXPECT_EQ(after, size - 128);
}

struct RunCase {
  const char* name;
  std::string input;
  int code;
  std::string output;  // when the code is 0
};

void PrintTo(const RunCase& c, std::ostream* os) { *os << c.name; }

class Run : public ::testing::TestWithParam<RunCase> {};

// A square polyline (0,0) (10,0) (10,10) and section lines crossing segment 0, none, segment 1.
const std::string kVertices = "3\r\n0 0\r\n10 0\r\n10 10\r\n";
const std::string kSections = "3\r\n5 -1 5 1\r\n20 20 30 30\r\n9 5 11 5\r\n";
const std::string kAnswers = "'(0 -1 1 )\r\n";

const RunCase kRunCases[] = {
    {"crlf", kVertices + kSections, 0, kAnswers},
    {"lf", "3\n0 0\n10 0\n10 10\n3\n5 -1 5 1\n20 20 30 30\n9 5 11 5\n", 0, kAnswers},
    {"one_line", "3 0 0 10 0 10 10 3 5 -1 5 1 20 20 30 30 9 5 11 5", 0, kAnswers},
    {"one_number_a_line", "3\n0\n0\n10\n0\n10\n10\n3\n5\n-1\n5\n1\n20\n20\n30\n30\n9\n5\n11\n5\n", 0, kAnswers},
    {"tabs_and_blank_lines", "\n\t3\n\n0\t0 10 0\r\n\r\n10 10 3 5 -1 5 1 20 20 30 30 9 5 11 5", 0, kAnswers},
    {"number_forms", "+3 .0 -0 1e1 0. 10.0 1E+1 3 5 -1 +5 1 2e1 20 30 30 9 5 11 5", 0, kAnswers},
    {"junk_after_last_record", kVertices + kSections + "garbage 1,5 ???", 0, kAnswers},
    {"more_records_than_counted", kVertices + kSections + "5 -1 5 1\r\n", 0, kAnswers},
    {"one_vertex", "1\n0 0\n2\n0 -1 0 1\n5 5 6 6\n", 0, "'(-1 -1 )\r\n"},
    {"small_exponent", "2 0 0 1E-3 0 1 5E-4 -1 5E-4 1", 0, "'(0 )\r\n"},
    // A count written as 12.5 reads 12, and ".5" becomes the first x.
    {"count_with_fraction", "2.5 7 1 7 1 0.75 0 0.75 9", 0, "'(0 )\r\n"},
    {"n_zero", "0\n1 2\n1\n0 0 1 1\n", 1, ""},
    {"n_negative", "-3\n1 2\n1\n0 0 1 1\n", 1, ""},
    {"n_missing", "", 1, ""},
    {"n_not_a_number", "three\n", 1, ""},
    {"n_written_with_point_first", ".5 1 1", 1, ""},
    {"m_missing", "2\n0 0\n1 1\n", 1, ""},
    {"m_zero", "2\n0 0\n1 1\n0\n", 1, ""},
    {"m_negative", "2\n0 0\n1 1\n-1\n0 0 1 1\n", 1, ""},
    {"m_not_a_number", "2\n0 0\n1 1\nM\n", 1, ""},
    {"vertex_comma_decimal", "2\n1,5 2\n3 4\n1\n0 0 1 1\n", 2, ""},
    {"vertex_cut_short", "2\n0 0\n1", 2, ""},
    {"vertex_not_a_number", "2\n0 0\nx 1\n1\n0 0 1 1\n", 2, ""},
    {"section_three_numbers", "2\n0 0\n1 1\n1\n0 0 1", 2, ""},
    {"second_section_cut_short", "2\n0 0\n1 1\n2\n0 0 1 1\n0 0", 2, ""},
    {"section_comma_decimal", "2\n0 0\n1 1\n1\n0,5 0 1 1\n", 2, ""},
};

TEST_P(Run, GivesCodeAndOutput) {
  const RunCase& c = GetParam();
  AnswerText output;
  ASSERT_TRUE(format_answers(kEarlierAnswers, 1, output));
  EXPECT_EQ(run_lineprobe(c.input, output), c.code);
  EXPECT_EQ(output.view(), c.code == 0 ? std::string_view(c.output) : kEarlierLine);
}

INSTANTIATE_TEST_SUITE_P(Cases, Run, ::testing::ValuesIn(kRunCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Counts far beyond the records: the arrays are taken (or refused) without touching them,
// and reading stops at the end of the text. Which of the two codes comes back depends on
// the machine's memory; a crash or a success would be the fault.
TEST(RunHugeCounts, FailWithoutTouchingMemory) {
  for (const char* input : {"2147483647\n0 0\n", "2\n0 0\n1 1\n2147483647\n0 0 1 1\n", "99999999999999 1 2"}) {
    AnswerText output;
    ASSERT_TRUE(format_answers(kEarlierAnswers, 1, output));
    const int code = run_lineprobe(input, output);
    EXPECT_TRUE(code == RESULT_MEMORY || code == RESULT_DATA) << input << " gave " << code;
    EXPECT_EQ(output.view(), kEarlierLine);
  }
}

// The run hands every section line, with its points in file order, to the search.
TEST(RunAgainstSearch, AnswersEachSectionLikeFirstCrossedSegment) {
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> coord(-20, 20);
  std::vector<double> xs, ys;
  std::string input = "40\n";
  for (int i = 0; i < 40; ++i) {
    xs.push_back(coord(rng));
    ys.push_back(coord(rng));
    input += std::to_string(int(xs.back())) + " " + std::to_string(int(ys.back())) + "\n";
  }
  std::string expected = "'(";
  input += "60\n";
  for (int k = 0; k < 60; ++k) {
    const double x1 = coord(rng), y1 = coord(rng), x2 = coord(rng), y2 = coord(rng);
    input += std::to_string(int(x1)) + " " + std::to_string(int(y1)) + " " + std::to_string(int(x2)) + " " +
             std::to_string(int(y2)) + "\n";
    expected += std::to_string(first_crossed_segment(xs.data(), ys.data(), 40, x1, y1, x2, y2)) + " ";
  }
  expected += ")\r\n";
  AnswerText output;
  ASSERT_EQ(run_lineprobe(input, output), RESULT_OK);
  EXPECT_EQ(output.view(), expected);
}

}  // namespace

namespace {

// The file read a piece at a time gives the records the whole text gives, wherever the
// pieces end: numbers cut by the piece's end, a number longer than a piece, CR LF and
// runs of blanks across the ends.
TEST(FileText, ReadsTheRecordsTheWholeTextGives) {
  std::mt19937 rng(11);
  std::uniform_int_distribution<int> digits(0, 9);
  std::string text = "150000\r\n";
  auto number = [&] {
    std::string s = std::to_string(rng() % 2000000) + "." + std::to_string(rng() % 100000);
    if (rng() % 7 == 0) s = "-" + s + "e-" + std::to_string(rng() % 4);
    return s;
  };
  for (int i = 0; i < 150000; ++i) text += number() + std::string(1 + rng() % 3, ' ') + number() + "\r\n";
  // A number longer than a piece: the window must grow to hold it whole.
  text += "2 0." + std::string(3 << 20, '0') + "1 1 1 1\r\n0 0 3 3\r\n";

  const std::string path = ::testing::TempDir() + "lineprobe_file_text_input";
  {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fwrite(text.data(), 1, text.size(), f), text.size());
    std::fclose(f);
  }
  ArrayHeap from_file_heap, from_text_heap;
  Records from_file, from_text;
  FileText file;
  ASSERT_TRUE(file.open(path));
  ASSERT_EQ(read_records(file, from_file_heap, from_file), RESULT_OK);
  EXPECT_FALSE(file.read_failed());
  TextWindow whole(text.data(), text.data() + text.size());
  ASSERT_EQ(read_records(whole, from_text_heap, from_text), RESULT_OK);
  std::remove(path.c_str());

  ASSERT_EQ(from_file.n, 150000);
  ASSERT_EQ(from_file.m, 2);
  EXPECT_EQ(std::memcmp(from_file.xs, from_text.xs, sizeof(double) * 150000), 0);
  EXPECT_EQ(std::memcmp(from_file.ys, from_text.ys, sizeof(double) * 150000), 0);
  EXPECT_EQ(std::memcmp(from_file.sections, from_text.sections, sizeof(SectionLine) * 2), 0);
  EXPECT_EQ(from_file.sections[0].y1, 1.0);  // the long number was read whole, to its end
}

TEST(FileText, CannotOpenAFolder) {
  FileText folder;
  EXPECT_FALSE(folder.open(::testing::TempDir()));
}

}  // namespace
