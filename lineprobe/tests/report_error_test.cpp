/*
 * Checks which message box an error report shows, what it returns, when it ends the process and
 * which codes it leaves in the registry. A hook puts recording_box in place of the real message
 * box, so the tests choose the reply and read back what was shown. Reports that return are checked
 * through the recorded boxes, and those that exit run in a child process and are matched by exit
 * status and stderr text. The registry, the recorded boxes and the chosen answer are globals, so
 * the fixture resets them before each test.
 */
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/os.h"
#include "report_error.h"

namespace {

using ::testing::ExitedWithCode;
using ::testing::HasSubstr;

struct Box {
  std::string text, caption;
  unsigned style;
};

std::vector<Box> boxes;
int answer = platform::answer_ok;

// Records every box and answers as told; also writes it to stderr so that death tests,
// whose child process cannot hand back the record, can match it there.
int recording_box(const std::string& text, const std::string& caption, unsigned style) {
  boxes.push_back({text, caption, style});
  std::fprintf(stderr, "[%s|%s|0x%x]\n", caption.c_str(), text.c_str(), style);
  return answer;
}

class ReportError : public ::testing::Test {
 protected:
  void SetUp() override {
    // Resetting the count is enough to empty the list: registry() reads only the first count
    // entries, so stale codes behind it do not show.
    reported_codes.count = 0;
    boxes.clear();
    answer = platform::answer_ok;
    // Installing the hook returns the one it replaces, which TearDown puts back so that later
    // tests do not inherit recording_box.
    previous_ = platform::set_message_box_hook(recording_box);
  }
  void TearDown() override { platform::set_message_box_hook(previous_); }

  static std::vector<int> registry() {
    return std::vector<int>(reported_codes.codes, reported_codes.codes + reported_codes.count);
  }

 private:
  platform::MessageBoxHook previous_ = nullptr;
};

const char kQuestion[] = "\nIgnore error and continue?";

TEST_F(ReportError, CodeZeroDoesNothingInAnyMode) {
  // With SHOW_AND_EXIT a box and an exit would end the test program itself, so code 0 has to
  // return before the mode matters.
  for (int mode : {0, SHOW_AND_EXIT, ASK_ALWAYS, ASK_ONCE, 4}) EXPECT_EQ(report_error(0, mode, "Main"), 0);
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(reported_codes.count, 0);
}

TEST_F(ReportError, ShowAndExitShowsTheMessageAndEndsWithTheCode) {
  const struct {
    int code;
    const char* text;
    int status;
  } cases[] = {
      {1, "Main: Unable to allocate memory!", 1},
      {2, "Main: Unable to initialize data!", 2},
      {7, "Main: error!", 7},
      {-5, "Main: error!", 251},  // -5 as an exit status
      {-1, "Main: error!", 1},    // a fresh code, the first one
  };
  // Each case runs in its own child, so codes registered there never reach this process. That is
  // why the last case still gets 1 although the first one reported 1.
  for (const auto& c : cases) {
    EXPECT_EXIT(report_error(c.code, SHOW_AND_EXIT, "Main"), ExitedWithCode(c.status),
                HasSubstr(std::string("[Update Cross Section Procedure|") + c.text + "|0x10]\n"))
        << c.code;
  }
}

TEST_F(ReportError, FreshCodesAreTheSmallestFree) {
  EXPECT_EQ(report_error(-1, 0, "P"), 1);
  EXPECT_EQ(report_error(-1, 0, "P"), 2);
  reported_codes.count = 0;
  report_error(1, 0, "P");
  report_error(3, 0, "P");
  // Asked, it says "error!" even for the codes with a text of their own.
  EXPECT_EQ(report_error(-1, ASK_ALWAYS, "P"), 2);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, std::string("P: error!") + kQuestion);
  // Codes stand in the order they were reported, not sorted: the gap at 2 is filled last.
  EXPECT_EQ(registry(), (std::vector<int>{1, 3, 2}));
}

TEST_F(ReportError, FreshCodeInAskOnceAlwaysAsks) {
  EXPECT_EQ(report_error(-1, ASK_ONCE, "P"), 1);
  // The first call registered 1, so this one gets 2, which is again a first report and asks.
  EXPECT_EQ(report_error(-1, ASK_ONCE, "P"), 2);
  EXPECT_EQ(boxes.size(), 2u);
}

TEST_F(ReportError, AskOnceAsksAtTheFirstReportOnly) {
  EXPECT_EQ(report_error(5, ASK_ONCE, "Grid"), 5);
  EXPECT_EQ(report_error(5, ASK_ONCE, "Grid"), 5);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, std::string("Grid: error!") + kQuestion);
  EXPECT_EQ(boxes[0].caption, "Update Cross Section Procedure");
  EXPECT_EQ(boxes[0].style, 0x11u);
}

TEST_F(ReportError, AskAlwaysAsksEveryTime) {
  EXPECT_EQ(report_error(5, ASK_ALWAYS, "Main"), 5);
  EXPECT_EQ(report_error(5, ASK_ALWAYS, "Main"), 5);
  EXPECT_EQ(boxes.size(), 2u);
  EXPECT_EQ(registry(), std::vector<int>{5});
}

TEST_F(ReportError, ModesThatShowNothingStillRegister) {
  // Answered OK in mode 2, or not shown at all in modes 0 and 4: a later ASK_ONCE is silent.
  report_error(5, ASK_ALWAYS, "Main");
  report_error(6, 0, "Main");
  report_error(7, 4, "Main");
  // Drops the box that code 5 caused above, so the check for no boxes covers only the loop.
  boxes.clear();
  for (int code : {5, 6, 7}) EXPECT_EQ(report_error(code, ASK_ONCE, "Main"), code);
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(registry(), (std::vector<int>{5, 6, 7}));
}

TEST_F(ReportError, CancelEndsTheProcessWithTheCode) {
  // Must be set before the death tests, since the child answers with the value it finds here.
  answer = platform::answer_cancel;
  EXPECT_EXIT(report_error(5, ASK_ALWAYS, "Main"), ExitedWithCode(5), HasSubstr("|0x11]"));
  EXPECT_EXIT(report_error(9, ASK_ONCE, "Main"), ExitedWithCode(9), HasSubstr("Main: error!\nIgnore"));
}

TEST_F(ReportError, BoxThatCannotBeShownIsNoCancel) {
  // Zero is neither OK nor cancel. Were it taken as cancel, the call would end the test program
  // instead of returning 5.
  answer = 0;
  EXPECT_EQ(report_error(5, ASK_ALWAYS, "Main"), 5);
}

TEST_F(ReportError, FullRegistryTakesNoMoreCodes) {
  for (int code = 1; code <= REPORTED_CODES_SIZE; ++code) report_error(code, 0, "P");
  ASSERT_EQ(reported_codes.count, REPORTED_CODES_SIZE);
  // No code of 1..128 is free any more: the request gets 129, every time.
  EXPECT_EQ(report_error(-1, 0, "P"), 129);
  EXPECT_EQ(report_error(-1, 0, "P"), 129);
  // A code that cannot be registered is new at every report, so ASK_ONCE asks each time.
  report_error(500, ASK_ONCE, "P");
  report_error(500, ASK_ONCE, "P");
  EXPECT_EQ(boxes.size(), 2u);
  EXPECT_EQ(reported_codes.count, REPORTED_CODES_SIZE);
  // The last slot still holds its own code, so neither 129 nor 500 overwrote it.
  EXPECT_EQ(reported_codes.codes[REPORTED_CODES_SIZE - 1], REPORTED_CODES_SIZE);
}

TEST_F(ReportError, LongPlaceIsShortenedSoTheMessageStaysWhole) {
  const std::string limit(200, 'p');  // the longest place that fits with the question
  report_error(1, ASK_ALWAYS, limit.c_str());
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, limit + ": Unable to allocate memory!" + kQuestion);
  // 200 for the place, 28 for the colon, space and message, and 27 for the question make 255.
  EXPECT_EQ(boxes[0].text.size(), 255u);

  const std::string longer(1000, 'q');
  report_error(2, ASK_ALWAYS, longer.c_str());
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[1].text, std::string(200, 'q') + ": Unable to initialize data!" + kQuestion);

  // Without the 27 characters of the question the place may be longer: 227 + 28 is again 255.
  EXPECT_EXIT(report_error(1, SHOW_AND_EXIT, longer.c_str()), ExitedWithCode(1),
              HasSubstr("|" + std::string(227, 'q') + ": Unable to allocate memory!|0x10]"));
}

TEST_F(ReportError, FailureNamesWhatFailedWithoutLengthLimit) {
  // The path alone is 410 characters, well past the 255 that bound the messages above.
  const std::string path = "/" + std::string(400, 'f') + "/DATA.$O$";
  EXPECT_EXIT(report_failure(3, "Output data (file)", "Unable to write file \"" + path + "\""), ExitedWithCode(3),
              HasSubstr("[Update Cross Section Procedure|Output data (file): Unable to write file \"" + path +
                        "\"|0x10]"));
}

}  // namespace
