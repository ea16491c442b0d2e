// End to end: the built curvefields in a scratch folder laid out like the add-on's, run
// from another working folder, with a test-only plugin pressing its buttons.

#include <gtest/gtest.h>

#include <string>

#include "e2e.h"

namespace {

namespace fs = std::filesystem;

const std::string kIntro =
    "Press OK to ignore and risk data corruption.\r\nPress Cancel to kill the program.";

// Each test gets its own scratch folder with the program installed in it, and a second settings
// file under the working folder that the program must leave alone.
class CurvefieldsE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    exe_ = scratch_.install();
    fs::create_directories(scratch_.root() / "elsewhere" / "Settings");
    scratch_.write("elsewhere/Settings/CvDisp.cfg", kDecoy);
  }

  // Steps are window:button pairs split by commas, such as box:ok,dialog:close, handed to the
  // plugin through the environment. The offscreen platform lets the run do without a display.
  e2e::Result Run(const std::string& steps) {
    return e2e::run(exe_, {}, scratch_.root() / "elsewhere",
                    {"CURVEFIELDS_DRIVE=" + steps, "QT_QPA_PLATFORM=offscreen",
                     "QT_PLUGIN_PATH=" DRIVER_PLUGIN_PATH,
                     "QT_QPA_GENERIC_PLUGINS=curvefieldsdriver"});
  }

  void ExpectDecoyUntouched() { EXPECT_EQ(scratch_.read("elsewhere/Settings/CvDisp.cfg"), kDecoy); }

  // Padded cells and a bare line feed make a save visible: OK would turn this into
  // DECOY|working|folder|On with a CR LF, so the comparison would fail.
  const std::string kDecoy = "DECOY| working | folder |On\n";
  e2e::Scratch scratch_;
  fs::path exe_;
};

TEST_F(CurvefieldsE2E, OkRewritesTheFileBesideTheProgram) {
  // The last row has two cells and no line end; saving fills it up to four, giving ARC|Arc|| and a
  // CR LF.
  scratch_.write("bin/Settings/CvDisp.cfg", "HEAD| Field |Label|Show\nRAD|Radius| R |On\rARC|Arc");
  const e2e::Result result = Run("dialog:ok");
  EXPECT_EQ(result.status, 0) << result.output << result.errors;
  EXPECT_EQ(result.output, "");
  EXPECT_EQ(scratch_.read("bin/Settings/CvDisp.cfg"),
            "HEAD|Field|Label|Show\r\nRAD|Radius|R|On\r\nARC|Arc||\r\n");
  ExpectDecoyUntouched();
}

TEST_F(CurvefieldsE2E, ShippedFileComesBackByteForByte) {
  const std::string bytes = e2e::read_file(SHIPPED_SETTINGS);
  scratch_.write("bin/Settings/CvDisp.cfg", bytes);
  const e2e::Result result = Run("dialog:ok");
  EXPECT_EQ(result.status, 0) << result.output << result.errors;
  EXPECT_EQ(scratch_.read("bin/Settings/CvDisp.cfg"), bytes);
}

TEST_F(CurvefieldsE2E, CancelAndCloseBoxWriteNothing) {
  // Not in the form OK writes, so a save on either way out would change these bytes.
  const std::string bytes = "HEAD| Field |Label|Show\n";
  scratch_.write("bin/Settings/CvDisp.cfg", bytes);
  for (const char* steps : {"dialog:cancel", "dialog:close"}) {
    const e2e::Result result = Run(steps);
    EXPECT_EQ(result.status, 0) << steps << result.output << result.errors;
    EXPECT_EQ(scratch_.read("bin/Settings/CvDisp.cfg"), bytes) << steps;
  }
}

// The box names the file beside the program, not one in the working folder.
TEST_F(CurvefieldsE2E, MissingFileNamesItsPathAndEitherButtonEndsWithZero) {
  const std::string path = (scratch_.bin() / "Settings" / "CvDisp.cfg").string();
  const std::string box = "BOX\nHorizontal Design Options\nUnable to open file \"" + path +
                          "\".\r\n\r\n" + kIntro + "\nEND\n";
  // The second run presses OK in the dialog before Cancel, yet still expects just the one box.
  for (const char* steps : {"box:cancel", "box:ok,dialog:ok,dialog:cancel", "box:ok,dialog:close"}) {
    const e2e::Result result = Run(steps);
    EXPECT_EQ(result.status, 0) << steps << result.output << result.errors;
    EXPECT_EQ(result.output, box) << steps;
    // Checks the folder, not just the file, since a failed load must not leave an empty Settings
    // behind.
    EXPECT_FALSE(scratch_.exists("bin/Settings")) << steps;
  }
  ExpectDecoyUntouched();
}

}  // namespace
