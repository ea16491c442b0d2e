// The dialog end to end, one table for both front-ends: each case is a settings file, what
// the user does (presses, keys, typing, pastes) and what must come of it (the file's bytes,
// the boxes shown, the exit status). It runs against the Qt program and, as
// "wine.curvefields.", against curvefields.exe under wine, so that any difference between
// the two fails. The program lies in a scratch add-on folder and runs on a private X
// server, started from another working folder; xdotool plays the user, xclip holds what
// is pasted. The Qt program loads a test-only plugin (driver/) that prints its message
// boxes and plays the window manager's Alt+F4, which the bare X server lacks; wine's relay
// trace shows the Windows program's boxes, and wine handles Alt+F4 itself.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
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
// The question before another program's change is overwritten, in the same style:
// MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2 | MB_TASKMODAL.
constexpr unsigned kQuestionStyle = 0x2134;

// The dialog's client area and where its parts lie in it, in pixels at 96 DPI, as both
// front-ends lay it out.
constexpr int kClientWidth = 516;
constexpr int kClientHeight = 634;
constexpr int kColumnWidths[3] = {200, 192, 42};
constexpr int kGridLeft = 6 + 2;       // the grid in its panel, inside its 2-pixel frame
constexpr int kTitleTop = 478 + 6 + 2;  // the panel at y 478
constexpr int kRowHeight = 18;
constexpr int kPictureHeight = 472;

struct Point {
  int x = 0;
  int y = 0;
};

int ColumnLeft(int col) {
  int x = kGridLeft;
  for (int c = 0; c < col; ++c) x += kColumnWidths[c];
  return x;
}

// The centre of row `row`'s cell in column col, row 0 being the title row.
Point CellCentre(int row, int col) {
  return {ColumnLeft(col) + kColumnWidths[col] / 2, kTitleTop + row * kRowHeight + kRowHeight / 2};
}

constexpr Point kOk = {315 + 45, 598 + 12};
constexpr Point kCancel = {420 + 45, 598 + 12};
constexpr Point kUp = {470 + 16, 478 + 30 + 12};
// Low on the grid's vertical scroll bar, at its right edge: its down arrow or its trough.
constexpr Point kScrollBar = {6 + 458 - 2 - 7, 478 + 6 + 97 - 2 - 8};

// What the user does, one step at a time.
struct Step {
  enum Kind {
    Press,           // left press and release at `at`
    WheelDown,       // one notch of the mouse wheel down, at `at`
    DragBorder,      // drag the title row's border right of column col by dx pixels
    Key,             // xdotool key names, as "space" or "ctrl+v"
    Type,            // typed text (ASCII)
    Paste,           // put text on the clipboard, then Ctrl+V
    BoxOk,           // the error box's OK (Enter), once it is shown
    BoxCancel,       // the error box's Cancel (Esc)
    BoxYes,          // the overwrite question's Yes (Y), once it is shown
    BoxNo,           // the overwrite question's No (N)
    OtherWrites,     // another program writes `text` into the settings file
    Snap,            // remember how the picture looks
    PictureChanged,  // the picture looks different from the last Snap
  };
  Kind kind;
  Point at{};
  std::string text;
  int col = 0;
  int dx = 0;
};

Step Make(Step::Kind kind, Point at = {}, std::string text = {}, int col = 0, int dx = 0) {
  return {kind, at, std::move(text), col, dx};
}
Step PressCell(int row, int col) { return Make(Step::Press, CellCentre(row, col)); }
Step PressAt(Point at) { return Make(Step::Press, at); }
Step WheelDown() { return Make(Step::WheelDown, CellCentre(2, 0)); }
Step DragBorder(int col, int dx) { return Make(Step::DragBorder, {}, "", col, dx); }
Step Key(std::string keys) { return Make(Step::Key, {}, std::move(keys)); }
Step Type(std::string text) { return Make(Step::Type, {}, std::move(text)); }
Step Paste(std::string text) { return Make(Step::Paste, {}, std::move(text)); }
const Step kOkPressed = PressAt(kOk);
const Step kCancelPressed = PressAt(kCancel);
const Step kCloseBox = Key("alt+F4");
const Step kBoxOk = Make(Step::BoxOk);
const Step kBoxCancel = Make(Step::BoxCancel);
const Step kBoxYes = Make(Step::BoxYes);
const Step kBoxNo = Make(Step::BoxNo);
Step OtherWrites(std::string bytes) { return Make(Step::OtherWrites, {}, std::move(bytes)); }

// The key that answers a box, for the steps that answer one; nullptr for the others.
const char* BoxKey(Step::Kind kind) {
  switch (kind) {
    case Step::BoxOk: return "Return";
    case Step::BoxCancel: return "Escape";
    case Step::BoxYes: return "y";
    case Step::BoxNo: return "n";
    default: return nullptr;
  }
}

// A box a case expects: the error box for a message, "%s" standing for the file's path, as
// most cases write it; or the question before overwriting another program's change.
struct Shown {
  Shown(const char* error_message) : message(error_message) {}  // NOLINT(google-explicit-constructor)
  static Shown OverwriteQuestion() {
    Shown question("");
    question.question = true;
    return question;
  }
  std::string message;
  bool question = false;
};
const Step kSnap = Make(Step::Snap);
const Step kPictureChanged = Make(Step::PictureChanged);

struct DialogCase {
  const char* name;
  std::optional<std::string> file;   // Settings/CvDisp.cfg beside the program; none if absent
  std::vector<Step> steps;
  std::optional<std::string> saved;  // the file afterwards; none: no file at all
  // The error boxes shown, in order: their messages, "%s" standing for the file's path.
  std::vector<Shown> boxes = {};
  const char* folder = "addon";  // the add-on folder, in the scratch folder
};

void PrintTo(const DialogCase& c, std::ostream* os) { *os << c.name; }

std::string Read(const char* name) { return e2e::read_file(fs::path(TEST_DATA_DIR) / name); }

const std::string kThree =
    "H|Field|Label|Show\r\nK1|Radius|R|On\r\nK2|Length|Lm|On\r\nK3|Tangent|T|Off\r\n";
const std::string kTwo = "H|Field|Label|Show\r\nK1|Radius|R|On\r\nK2|Length|Lm|On\r\n";
// Fields whose keys the picture draws.
const std::string kFields = "HEAD|Data field|Label|Show\r\nRAD|Radius|R|On\r\nDEFL|Deflection|U|On\r\n"
                            "TANI|Tangent in|Ti|On\r\n";
// kThree as another program leaves it: a line edited and one appended.
const std::string kThreeEdited =
    "H|Field|Label|Show\r\nK1|Radius|Rc|On\r\nK2|Length|Lm|On\r\nK3|Tangent|T|Off\r\nK4|Chord|C|On\r\n";
std::string Rows(int count) {
  std::string file = "H|Field|Label|Show\r\n";
  for (int row = 1; row <= count; ++row) file.append("K").append(std::to_string(row)).append("|Field|L|On\r\n");
  return file;
}
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  text.replace(text.find(from), from.size(), to);
  return text;
}

const DialogCase kCases[] = {
    // Files, OK, Cancel, the close box and the error box.
    {"WorkedExample", Read("example.cfg"),
     {PressCell(1, 2), Key("space"), PressCell(1, 1), Type("Lc | arc "), kOkPressed},
     Read("example_saved.cfg")},
    {"LineEndsAndCellsRewritten", "HEAD| Field |Label|Show\nRAD|Radius| R |On\rARC|Arc", {kOkPressed},
     "HEAD|Field|Label|Show\r\nRAD|Radius|R|On\r\nARC|Arc||\r\n"},
    {"ShippedFileComesBack", Read("../../src/Settings/CvDisp.cfg"), {kOkPressed},
     Read("../../src/Settings/CvDisp.cfg")},
    {"CancelWritesNothing", Read("example.cfg"), {PressCell(2, 1), Type("changed"), PressCell(1, 2), Key("space"), kCancelPressed},
     Read("example.cfg")},
    {"CloseBoxWritesNothing", Read("example.cfg"), {PressCell(2, 1), Type("changed"), kCloseBox}, Read("example.cfg")},
    {"MissingFileBoxCancelEnds", std::nullopt, {kBoxCancel}, std::nullopt, {"Unable to open file \"%s\""}},
    {"MissingFileBoxOkThenOkDisabled", std::nullopt, {kBoxOk, kOkPressed, kCancelPressed}, std::nullopt,
     {"Unable to open file \"%s\""}},
    {"NonAsciiFolder", "H|Field|Label|Show\r\nK|Caption|L|On\r\n", {PressCell(1, 1), Type("Wi"), kOkPressed},
     "H|Field|Label|Show\r\nK|Caption|Wi|On\r\n", {}, "Stra\xc3\x9f" "en B\xc3\xa4ume"},

    // Moves, edits and switches.
    {"MovesAndEditsKeepEveryKey", Rows(5),
     {PressCell(3, 1), Type("x"), Key("Down"), PressAt(kUp), PressCell(4, 2), Key("space"), kOkPressed},
     "H|Field|Label|Show\r\nK1|Field|L|On\r\nK2|Field|L|On\r\nK4|Field|L|On\r\nK3|Field|x|Off\r\nK5|Field|L|On\r\n"},

    // A press toggles only the current state cell itself; row 1 only by key.
    {"SecondPressOnAStateCellTogglesIt", kThree,
     {PressCell(2, 2), PressCell(2, 2), PressCell(3, 2), PressCell(3, 2), PressCell(1, 2), PressCell(1, 2),
      PressCell(1, 2), kOkPressed},
     Replaced(Replaced(kThree, "Lm|On", "Lm|Off"), "T|Off", "T|On")},
    {"RowOneSwitchesByKeyOnly", kThree, {PressCell(1, 2), PressCell(1, 2), Key("space"), kOkPressed},
     Replaced(kThree, "R|On", "R|Off")},
    {"PressesOnOtherCellsSwitchNothing", kThree,
     {PressCell(2, 2), PressCell(3, 0), PressCell(2, 2), PressCell(3, 1), PressCell(2, 2), PressCell(3, 2),
      kOkPressed},
     kThree},
    {"PressesOnTitleBorderAndEmptyGridSwitchNothing", kTwo,
     {PressCell(2, 2), PressCell(0, 2), PressCell(4, 0), DragBorder(0, 30), kOkPressed},
     kTwo},
    // The label editor goes with its cell: typing while it is scrolled away edits nothing.
    {"TypingWhileTheLabelIsScrolledAwayEditsNothing", Rows(8),
     {PressCell(1, 1), Key("End"), WheelDown(), Type("zz"), kOkPressed}, Rows(8)},
    {"PressOnTheScrollBarSwitchesNothing", Rows(8), {PressCell(2, 2), PressAt(kScrollBar), kOkPressed}, Rows(8)},

    // Keys as Windows users have them: F2 edits from the label's end, Esc in the editor
    // puts back the label as it was when editing began (all of it selected again), Alt+Up
    // and Alt+Down move the current row as the arrow buttons do, row 1 pinned.
    {"F2TypesAfterTheLabel", kThree, {PressCell(2, 1), Key("F2"), Type("x"), kOkPressed},
     Replaced(kThree, "Lm|On", "Lmx|On")},
    {"F2OnlyOnALabel", kThree, {PressCell(2, 2), Key("F2"), Key("space"), kOkPressed},
     Replaced(kThree, "Lm|On", "Lm|Off")},
    {"EscPutsBackTheLabel", kThree,
     {PressCell(2, 1), Type("new"), Key("Escape"), Key("Down"), Key("F2"), Type("s"), Key("Escape"), Type("z"),
      kOkPressed},
     Replaced(kThree, "T|Off", "z|Off")},
    {"AltArrowsMoveRowsAsTheButtons", Rows(4),
     {PressCell(3, 2), Key("alt+Up"), Key("alt+Up"), Key("space"), PressCell(3, 1), Key("alt+Down"), Type("y"),
      Key("alt+Down"), PressCell(1, 0), Key("alt+Down"), kOkPressed},
     "H|Field|Label|Show\r\nK1|Field|L|On\r\nK3|Field|L|Off\r\nK4|Field|L|On\r\nK2|Field|y|On\r\n"},

    // Labels: the paste rule and the byte rule.
    {"PasteKeepsEveryLine", kTwo, {PressCell(2, 1), Key("End"), Paste("Line one\r\nsecond line\nthird\rfourth"), kOkPressed},
     Replaced(kTwo, "Lm|On", "LmLine one second line third fourth|On")},
    {"AnsiBytesTheUserLeftStay", "H|Field|Label|Show\r\nK|Caption|L\xe4|On\r\nM|Caf\xe9|\xe9t\xe9|Off\r\n",
     {PressCell(1, 1), Key("End"), Type("x"), kOkPressed},
     "H|Field|Label|Show\r\nK|Caption|L\xe4x|On\r\nM|Caf\xe9|\xe9t\xe9|Off\r\n"},

    // Another program changes the file while the dialog is open: OK asks before overwriting
    // its change. No keeps it and writes nothing; the dialog stays open with the user's edits,
    // and a later OK asks again. The same bytes written again are no change.
    {"OtherProgramsChangeOverwrittenOnYes", kThree,
     {PressCell(2, 1), Type("x"), OtherWrites(kThreeEdited), kOkPressed, kBoxYes},
     Replaced(kThree, "|Lm|", "|x|"), {Shown::OverwriteQuestion()}},
    {"OtherProgramsChangeKeptOnNo", kThree,
     {PressCell(2, 1), Type("x"), OtherWrites(kThreeEdited), kOkPressed, kBoxNo, kCancelPressed},
     kThreeEdited, {Shown::OverwriteQuestion()}},
    {"OkAfterNoAsksAgain", kThree,
     {PressCell(2, 1), Type("x"), OtherWrites(kThreeEdited), kOkPressed, kBoxNo, kOkPressed, kBoxYes},
     Replaced(kThree, "|Lm|", "|x|"), {Shown::OverwriteQuestion(), Shown::OverwriteQuestion()}},
    {"SameBytesWrittenAgainAreNoChange", kThree, {PressCell(2, 1), Type("x"), OtherWrites(kThree), kOkPressed},
     Replaced(kThree, "|Lm|", "|x|")},

    // The picture answers a switch of the current row at once.
    {"PictureShowsASwitchAtOnce", kFields,
     {PressCell(2, 2), kSnap, Key("space"), kPictureChanged, kSnap, Key("space"), kPictureChanged, kOkPressed},
     kFields},
};

class Dialog : public ::testing::TestWithParam<DialogCase> {
 protected:
  void SetUp() override {
    for (const char* tool : {"Xvfb", "xdotool", "xclip", "import"}) {
      if (e2e::run_tool({"sh", "-c", std::string("command -v ") + tool}).status != 0)
        GTEST_SKIP() << "needs " << tool << " (tools/bootstrap installs it)";
    }
    screen_ = std::make_unique<e2e::VirtualScreen>(1024, 768);
    fs::create_directories(scratch_.root() / "elsewhere" / "Settings");
    scratch_.write("elsewhere/Settings/CvDisp.cfg", kDecoy);
  }

  fs::path Root() const { return scratch_.root() / GetParam().folder; }
  fs::path SettingsFile() const { return Root() / "bin" / "Settings" / "CvDisp.cfg"; }

  void Start() {
    fs::create_directories(Root() / "bin");
    const fs::path exe = Root() / "bin" / e2e::program().filename();
    fs::copy_file(e2e::program(), exe, fs::copy_options::overwrite_existing);
    std::vector<std::string> env = {screen_->display_entry(), "LANG=C.UTF-8"};
    if (e2e::native()) {
      env.insert(env.end(), {"QT_QPA_PLATFORM=xcb", "QT_PLUGIN_PATH=" DRIVER_PLUGIN_PATH,
                             "QT_QPA_GENERIC_PLUGINS=curvefieldsdriver"});
    }
    // A program that joins a headless wine session still going down cannot make its window
    // and ends at once (status 0, no box): such a start is tried again, after that session.
    // A program that showed a box, or died of an exception, is not.
    for (int attempt = 1;; ++attempt) {
      if (!e2e::native()) e2e::end_wine_session();
      gone_.reset();
      program_ = std::make_unique<e2e::Started>(exe, std::vector<std::string>{}, scratch_.root() / "elsewhere", env);
      if (e2e::native() || attempt == 3 || !EndedUnseen()) return;
      retried_ += "start " + std::to_string(attempt) + " ended with status " + std::to_string(gone_->status) +
                  ":\n" + gone_->log + "\n";
    }
  }

  // True when the program has ended (gone_ then holds how).
  bool Gone() {
    if (!gone_ && program_->ended()) gone_ = program_->wait(0);
    return gone_.has_value();
  }

  // Waits until the program shows a window or ends; true when it ended having shown nothing:
  // no window, no box, and no exception of the program in wine's log.
  bool EndedUnseen() {
    for (int attempt = 0; attempt < 300; ++attempt) {
      if (!Xdo({"search", "--onlyvisible", "--name", std::string("^(") + kDialog + "|" + kErrorBox + ")$"}).empty())
        return false;
      if (Gone())
        return gone_->boxes.empty() && gone_->log.find("Unhandled") == std::string::npos;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }

  std::string Xdo(const std::vector<std::string>& args) {
    std::vector<std::string> words = {"xdotool"};
    words.insert(words.end(), args.begin(), args.end());
    return e2e::run_tool(words, {screen_->display_entry()}).output;
  }

  // The X window of a top-level window with this caption, once it is on the screen. Looking
  // stops as soon as the program has ended: the case then fails at once, saying how it ended.
  std::string Window(const std::string& caption) {
    for (int attempt = 0; attempt < 300; ++attempt) {
      std::istringstream found(Xdo({"search", "--onlyvisible", "--name", "^" + caption + "$"}));
      std::string id;
      if (found >> id) return id;
      if (Gone()) {
        ADD_FAILURE() << "no window \"" << caption << "\": the program ended with status " << gone_->status
                      << "\nstandard output:\n" << gone_->output << "\nstandard error:\n"
                      << (e2e::native() ? gone_->errors : gone_->log) << retried_;
        return {};
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ADD_FAILURE() << "no window \"" << caption << "\" within 30 s" << retried_;
    return {};
  }

  // Where a window lies on the screen, and where its client area begins: the Qt window has
  // no frame on a bare X server, wine draws its own (equal borders, the caption on top).
  struct Place {
    int x = 0, y = 0, width = 0, height = 0;
  };
  Place PlaceOf(const std::string& window) {
    std::istringstream shell(Xdo({"getwindowgeometry", "--shell", window}));
    Place place;
    for (std::string line; std::getline(shell, line);) {
      const std::string name = line.substr(0, line.find('='));
      const int value = std::atoi(line.substr(line.find('=') + 1).c_str());
      if (name == "X") place.x = value;
      if (name == "Y") place.y = value;
      if (name == "WIDTH") place.width = value;
      if (name == "HEIGHT") place.height = value;
    }
    return place;
  }
  Point Client() {
    const Place place = PlaceOf(dialog_);
    const int border = (place.width - kClientWidth) / 2;
    return {place.x + border, place.y + place.height - kClientHeight - border};
  }
  // A move to a point of the dialog's client area. (Not --sync: it waits for the pointer to
  // leave where it was, for ever when it is there already; the X server keeps the order.)
  std::vector<std::string> At(Point at) {
    const Point client = Client();
    return {"mousemove", std::to_string(client.x + at.x), std::to_string(client.y + at.y)};
  }

  std::string Picture() {
    const Point client = Client();
    const fs::path shot = scratch_.root() / "picture.rgb";
    e2e::run_tool({"import", "-window", "root", "-crop",
                   std::to_string(kClientWidth) + "x" + std::to_string(kPictureHeight) + "+" +
                       std::to_string(client.x) + "+" + std::to_string(client.y),
                   "-depth", "8", "rgb:" + shot.string()},
                  {screen_->display_entry()});
    return e2e::read_file(shot);
  }

  // One step; false when its window never appeared, which ends the case.
  bool Do(const Step& step) {
    if (dialog_.empty() && !BoxKey(step.kind)) {
      dialog_ = Window(kDialog);
      if (dialog_.empty()) return false;
    }
    switch (step.kind) {
      case Step::Press: {
        std::vector<std::string> args = At(step.at);
        args.insert(args.end(), {"click", "1"});
        Xdo(args);
        break;
      }
      case Step::WheelDown: {
        std::vector<std::string> args = At(step.at);
        args.insert(args.end(), {"click", "5"});
        Xdo(args);
        break;
      }
      case Step::DragBorder: {
        const Point border = {ColumnLeft(step.col + 1), kTitleTop + kRowHeight / 2};
        std::vector<std::string> args = At(border);
        args.insert(args.end(), {"mousedown", "1"});
        const std::vector<std::string> to = At({border.x + step.dx, border.y});
        args.insert(args.end(), to.begin(), to.end());
        args.insert(args.end(), {"mouseup", "1"});
        Xdo(args);
        break;
      }
      case Step::Key:
        Xdo({"key", "--delay", "30", step.text});
        break;
      case Step::Type:
        Xdo({"type", "--delay", "30", step.text});
        break;
      case Step::Paste:
        // xclip holds the clipboard until the X server goes.
        e2e::run_tool({"sh", "-c", "printf '%s' \"$1\" | xclip -selection clipboard", "paste", step.text},
                      {screen_->display_entry()});
        Xdo({"key", "--delay", "30", "ctrl+v"});
        break;
      case Step::OtherWrites:
        e2e::write_file(SettingsFile(), step.text);
        break;
      case Step::BoxOk:
      case Step::BoxCancel:
      case Step::BoxYes:
      case Step::BoxNo: {
        const std::string box = Window(kErrorBox);
        if (box.empty()) return false;
        const Place place = PlaceOf(box);
        Xdo({"mousemove", std::to_string(place.x + place.width / 2),
             std::to_string(place.y + place.height / 2), "key", BoxKey(step.kind)});
        // The box goes before the next step looks for the dialog.
        for (int attempt = 0; attempt < 100 && !Xdo({"search", "--onlyvisible", "--name", kErrorBox}).empty(); ++attempt)
          std::this_thread::sleep_for(std::chrono::milliseconds(50));
        break;
      }
      case Step::Snap:
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        picture_ = Picture();
        break;
      case Step::PictureChanged: {
        bool changed = false;
        for (int attempt = 0; attempt < 20 && !changed; ++attempt) {
          std::this_thread::sleep_for(std::chrono::milliseconds(150));
          const std::string now = Picture();
          changed = !now.empty() && now != picture_;
        }
        EXPECT_TRUE(changed) << "the picture did not change";
        break;
      }
    }
    return true;
  }

  const std::string kDecoy = "DECOY| working | folder |On\r\n";
  e2e::Scratch scratch_;
  std::unique_ptr<e2e::VirtualScreen> screen_;
  std::unique_ptr<e2e::Started> program_;
  std::optional<e2e::Result> gone_;  // how the program ended, once a step saw it gone
  std::string retried_;              // the starts that wine failed, for the message
  std::string dialog_;
  std::string picture_;
};

TEST_P(Dialog, DoesWhatTheUserPressed) {
  const DialogCase& c = GetParam();
  if (c.file) {
    fs::create_directories(SettingsFile().parent_path());
    e2e::write_file(SettingsFile(), *c.file);
  }
  Start();
  for (const Step& step : c.steps) {
    if (!Do(step)) return;  // the program is gone or never showed the window: nothing to drive
  }
  const e2e::Result result = gone_ ? *gone_ : program_->wait(30);
  EXPECT_EQ(result.status, 0);

  if (c.saved) {
    EXPECT_EQ(e2e::read_file(SettingsFile()), *c.saved);
  } else {
    EXPECT_FALSE(fs::exists(SettingsFile().parent_path()));
  }
  EXPECT_EQ(scratch_.read("elsewhere/Settings/CvDisp.cfg"), kDecoy);

  // The boxes, read from the Qt program's plugin or from wine's trace of MessageBoxA.
  std::string printed;
  std::vector<e2e::Box> traced;
  const std::string path = e2e::seen_path(SettingsFile());
  for (const Shown& box : c.boxes) {
    std::string text = box.message;
    if (box.question) {
      text = "Another program has changed the file \"" + path + "\" since it was opened.\r\n\r\n"
             "Press Yes to overwrite it with these settings.\r\nPress No to keep the other program's change.";
    } else {
      if (const auto at = text.find("%s"); at != std::string::npos) text.replace(at, 2, path);
      text += ".\r\n\r\nPress OK to ignore and risk data corruption.\r\nPress Cancel to kill the program.";
    }
    printed += std::string("BOX\n") + kErrorBox + "\n" + text + "\nEND\n";
    traced.push_back({text, kErrorBox, box.question ? kQuestionStyle : kErrorBoxStyle});
  }
  if (e2e::native()) {
    EXPECT_EQ(result.output, printed);
  } else {
    EXPECT_EQ(result.boxes, traced);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, Dialog, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
