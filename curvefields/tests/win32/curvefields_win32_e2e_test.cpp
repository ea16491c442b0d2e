// End to end as a user meets the Windows program: curvefields.exe in a scratch add-on
// folder, run under wine on a private X server, its window found, pressed and typed into
// with xdotool; then its exit status, its message boxes and the file, byte for byte.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kDialog = "Curve Data Fields";
constexpr const char* kErrorBox = "Horizontal Design Options";
constexpr unsigned kErrorBoxStyle = 0x2011;  // MB_OKCANCEL | MB_ICONERROR | MB_TASKMODAL

// The dialog's client area in 96-DPI pixels, and where its controls lie in it.
constexpr int kClientWidth = 516;
constexpr int kClientHeight = 634;
constexpr int kColumnWidths[3] = {200, 192, 42};
struct Point {
  int x = 0;
  int y = 0;
};
constexpr Point kOk = {315 + 45, 598 + 12};
constexpr Point kCancel = {420 + 45, 598 + 12};

// The centre of a grid cell: the grid at (6, 6) in its panel at (0, 478), inside a 2-pixel
// border, below the 18-pixel title row, 18 pixels a row.
Point CellCentre(int row, int col) {
  int x = 6 + 2;
  for (int c = 0; c < col; ++c) x += kColumnWidths[c];
  return {x + kColumnWidths[col] / 2, 478 + 6 + 2 + 18 + (row - 1) * 18 + 9};
}

class WindowsDialogE2E : public ::testing::Test {
 protected:
  void SetUp() override { fs::create_directories(scratch_.root() / "elsewhere"); }

  // Starts bin/curvefields.exe of the add-on folder root from another working folder.
  void Start(const fs::path& root) {
    fs::create_directories(root / "bin");
    const fs::path exe = root / "bin" / "curvefields.exe";
    fs::copy_file(e2e::program(), exe, fs::copy_options::overwrite_existing);
    e2e::end_wine_session();
    program_ = std::make_unique<e2e::Started>(exe, std::vector<std::string>{}, scratch_.root() / "elsewhere",
                                              std::vector<std::string>{screen_.display_entry(), "LANG=C.UTF-8"});
  }
  void Start() { Start(scratch_.root()); }

  e2e::Result Wait() { return program_->wait(30); }

  std::string Xdo(const std::vector<std::string>& args) {
    std::vector<std::string> words = {"xdotool"};
    words.insert(words.end(), args.begin(), args.end());
    return e2e::run_tool(words, {screen_.display_entry()}).output;
  }

  // The X window of a top-level window with this caption, once it is on the screen.
  std::string Window(const std::string& caption) {
    for (int attempt = 0; attempt < 300; ++attempt) {
      std::istringstream found(Xdo({"search", "--onlyvisible", "--name", "^" + caption + "$"}));
      std::string id;
      if (found >> id) return id;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ADD_FAILURE() << "no window \"" << caption << "\"";
    return {};
  }

  // Presses the left button at a point of the dialog's client area.
  void Click(const std::string& dialog, Point at) {
    std::istringstream shell(Xdo({"getwindowgeometry", "--shell", dialog}));
    int x = 0, y = 0, width = 0, height = 0;
    for (std::string line; std::getline(shell, line);) {
      const std::string name = line.substr(0, line.find('='));
      const int value = std::atoi(line.substr(line.find('=') + 1).c_str());
      if (name == "X") x = value;
      if (name == "Y") y = value;
      if (name == "WIDTH") width = value;
      if (name == "HEIGHT") height = value;
    }
    // Wine draws the frame itself: equal borders, the caption above the client area.
    const int border = (width - kClientWidth) / 2;
    const int top = height - kClientHeight - border;
    Xdo({"mousemove", "--sync", std::to_string(x + border + at.x), std::to_string(y + top + at.y), "click", "1"});
  }

  void Keys(const std::vector<std::string>& keys) {
    std::vector<std::string> args = {"key", "--delay", "30"};
    args.insert(args.end(), keys.begin(), keys.end());
    Xdo(args);
  }
  void Type(const std::string& text) { Xdo({"type", "--delay", "30", text}); }

  fs::path SettingsFile(const fs::path& root) const { return root / "bin" / "Settings" / "CvDisp.cfg"; }

  e2e::VirtualScreen screen_{1024, 768};
  e2e::Scratch scratch_;
  std::unique_ptr<e2e::Started> program_;
};

// The file format's worked example: row 1 switched off, its label typed, OK.
TEST_F(WindowsDialogE2E, OkWritesTheWorkedExampleByteForByte) {
  scratch_.write("bin/Settings/CvDisp.cfg", e2e::read_file(TEST_DATA_DIR "/example.cfg"));
  Start();
  const std::string dialog = Window(kDialog);
  Click(dialog, CellCentre(1, 2));
  Keys({"space"});
  Click(dialog, CellCentre(1, 1));
  Type("Lc | arc ");
  Click(dialog, kOk);
  const e2e::Result result = Wait();
  EXPECT_EQ(result.status, 0);
  e2e::expect_no_box(result);
  EXPECT_EQ(scratch_.read("bin/Settings/CvDisp.cfg"), e2e::read_file(TEST_DATA_DIR "/example_saved.cfg"));
}

class CloseE2E : public WindowsDialogE2E, public ::testing::WithParamInterface<bool> {};

TEST_P(CloseE2E, CancelAndTheCloseBoxWriteNothing) {
  const std::string bytes = e2e::read_file(TEST_DATA_DIR "/example.cfg");
  scratch_.write("bin/Settings/CvDisp.cfg", bytes);
  Start();
  const std::string dialog = Window(kDialog);
  Click(dialog, CellCentre(2, 1));
  Type("changed");
  if (GetParam())
    Click(dialog, kCancel);
  else
    Keys({"alt+F4"});
  const e2e::Result result = Wait();
  EXPECT_EQ(result.status, 0);
  e2e::expect_no_box(result);
  EXPECT_EQ(scratch_.read("bin/Settings/CvDisp.cfg"), bytes);
}
INSTANTIATE_TEST_SUITE_P(Both, CloseE2E, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Cancel" : "CloseBox"; });

// The box comes before the dialog. OK opens the dialog, which Cancel then ends; Cancel in
// the box ends the program at once. Status 0 either way, and no file is made.
class MissingFileE2E : public WindowsDialogE2E, public ::testing::WithParamInterface<bool> {};

TEST_P(MissingFileE2E, ShowsTheBoxAndItsButtonsWork) {
  const bool go_on = GetParam();
  Start();
  const std::string box = Window(kErrorBox);
  Keys({go_on ? "Return" : "Escape"});
  if (go_on) Click(Window(kDialog), kCancel);
  const e2e::Result result = Wait();
  EXPECT_EQ(result.status, 0);
  const std::string path = e2e::seen_path(SettingsFile(scratch_.root()));
  e2e::expect_box(result, kErrorBox,
                  "Unable to open file \"" + path +
                      "\".\r\n\r\nPress OK to ignore and risk data corruption.\r\nPress Cancel to kill the program.",
                  kErrorBoxStyle);
  EXPECT_FALSE(scratch_.exists("bin/Settings/CvDisp.cfg"));
  EXPECT_FALSE(scratch_.exists("bin/Settings"));
}
INSTANTIATE_TEST_SUITE_P(Both, MissingFileE2E, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "OkThenCancel" : "Cancel"; });

// An add-on folder whose name is not ASCII (but in the ANSI code page), as a user's may be.
TEST_F(WindowsDialogE2E, NonAsciiFolderIsReadAndWritten) {
  const fs::path root = scratch_.root() / "Stra\xc3\x9f" "en B\xc3\xa4ume";
  fs::create_directories(root / "bin" / "Settings");
  e2e::write_file(SettingsFile(root), "H|Field|Label|Show\r\nK|Caption|L|On\r\n");
  Start(root);
  const std::string dialog = Window(kDialog);
  Click(dialog, CellCentre(1, 1));
  Type("Wi");
  Click(dialog, kOk);
  const e2e::Result result = Wait();
  EXPECT_EQ(result.status, 0);
  e2e::expect_no_box(result);
  EXPECT_EQ(e2e::read_file(SettingsFile(root)), "H|Field|Label|Show\r\nK|Caption|Wi|On\r\n");
}

}  // namespace
