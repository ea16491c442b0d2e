// Widget tests: the real dialog under Qt Test, on settings files in a scratch folder.

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QSvgRenderer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/resource.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "application.h"
#include "curve_picture.h"
#include "cv_grid.h"
#include "grid_files.h"
#include "hdopt.h"
#include "screen_placement.h"
#include "settings.h"
#include "window_placement.h"

namespace {

struct Box {
  QString caption;
  QString text;
};

const QByteArray kExample = QByteArray::fromStdString(grid_files::kExample);
const QByteArray kSix = QByteArray::fromStdString(grid_files::kSix);

QByteArray ReadAll(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return "<missing>";
  return file.readAll();
}

void WriteAll(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  QCOMPARE(file.write(bytes), bytes.size());
}

// The question before another program's change to the file at path is overwritten.
QString Question(const QString& path) {
  return "Another program has changed the file \"" + path + "\" since it was opened.\r\n\r\n" +
         QStringLiteral("Press Yes to overwrite it with these settings.\r\nPress No to keep the other program's change.");
}

// Hands the first real message box shown to act, from a timer that runs in its modal loop.
void OnFirstBox(QTimer& timer, const std::function<void(QMessageBox*)>& act) {
  QObject::connect(&timer, &QTimer::timeout, [&timer, act] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* box = qobject_cast<QMessageBox*>(w);
      if (!box || !box->isVisible()) continue;
      timer.stop();
      act(box);
      return;
    }
  });
  timer.start(10);
}

QString Message(const QString& text) {
  return text + QStringLiteral("\r\n\r\nPress OK to ignore and risk data corruption.") +
         QStringLiteral("\r\nPress Cancel to kill the program.");
}

}  // namespace

class HDOptTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<QTemporaryDir> dir_;
  std::vector<Box> boxes_;
  // How the stand-in answers the overwrite question; the error box it answers OK.
  QMessageBox::StandardButton question_answer_ = QMessageBox::Yes;
  std::unique_ptr<THDOpt> dialog_;

  QString Folder() const { return QDir::toNativeSeparators(dir_->path()) + QDir::separator(); }
  QString FilePath() const { return dir_->filePath(QStringLiteral("Settings/CvDisp.cfg")); }
  // The settings file in the scratch folder, as the program builds it beside itself.
  std::string SettingsPath() const {
    return settings::SettingsPath(QFile::encodeName(Folder()).toStdString(), QDir::separator().toLatin1());
  }
  // A component of the form, by its name.
  template <class T = QPushButton>
  T* Part(const char* name) const {
    T* part = dialog_->findChild<T*>(QString::fromLatin1(name));
    if (!part) qFatal("no component %s", name);
    return part;
  }
  CvGrid* Grid() const { return Part<CvGrid>("sgCvData"); }

  // Opens the dialog on a file with these bytes; a null array leaves no file at all.
  void Open(const QByteArray& bytes) {
    if (!bytes.isNull()) {
      QVERIFY(QDir(dir_->path()).mkpath(QStringLiteral("Settings")));
      WriteAll(FilePath(), bytes);
    }
    dialog_ = std::make_unique<THDOpt>(SettingsPath());
    dialog_->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog_.get()));
    dialog_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(dialog_.get()));
  }

  QPoint CellCentre(int row, int col) const {
    return Grid()->visualRect(Grid()->model()->index(row - 1, col)).center();
  }

  void Press(int row, int col, Qt::MouseButton button = Qt::LeftButton) {
    QTest::mousePress(Grid()->viewport(), button, {}, CellCentre(row, col));
    QTest::mouseRelease(Grid()->viewport(), button, {}, CellCentre(row, col));
  }

  void Key(Qt::Key key) { QTest::keyClick(QApplication::focusWidget(), key); }

  void Click(QPushButton* button) { QTest::mouseClick(button, Qt::LeftButton); }

  QLineEdit* Editor() const { return qobject_cast<QLineEdit*>(Grid()->Editor()); }

  void ExpectCurrent(int row, int col) {
    QCOMPARE(Grid()->Col(), col);
    QCOMPARE(Grid()->Row(), row);
  }

  void ExpectButtons(bool up, bool down) {
    QCOMPARE(Part("bbUP")->isEnabled(), up);
    QCOMPARE(Part("bbDown")->isEnabled(), down);
  }

 private slots:
  void init() {
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    boxes_.clear();
    question_answer_ = QMessageBox::Yes;
    SetErrorBoxHook([this](const QString& caption, const QString& text) {
      boxes_.push_back({caption, text});
      return text.startsWith(QStringLiteral("Another program")) ? question_answer_ : QMessageBox::Ok;
    });
  }

  void cleanup() {
    dialog_.reset();
    SetErrorBoxHook({});
    dir_.reset();
  }

  void layoutFollowsTheDesign() {
    Open(kExample);
    QCOMPARE(dialog_->windowTitle(), QStringLiteral("Curve Data Fields"));
    QCOMPARE(dialog_->size(), QSize(516, 634));
    QCOMPARE(dialog_->minimumSize(), QSize(516, 634));
    QCOMPARE(dialog_->maximumSize(), QSize(516, 634));
    QCOMPARE(dialog_->font().pixelSize(), 11);
    QCOMPARE(dialog_->font().families().value(0), QStringLiteral("Tahoma"));
    QVERIFY(dialog_->font().families().contains(QStringLiteral("DejaVu Sans")));

    const std::pair<QWidget*, QRect> places[] = {
        {Part<CurvePicture>("Image1"), QRect(0, 0, 517, 472)},        {Part("bbOK"), QRect(315, 598, 90, 25)},
        {Part("bbCancel"), QRect(420, 598, 90, 25)},    {Part<QFrame>("CurveDataGroup"), QRect(0, 478, 517, 114)},
        {Grid(), QRect(6, 6, 458, 97)},       {Part("bbUP"), QRect(470, 30, 33, 25)},
        {Part("bbDown"), QRect(470, 61, 33, 25)},
    };
    for (const auto& [widget, rect] : places) QCOMPARE(widget->geometry(), rect);
    QCOMPARE(Grid()->parentWidget(), Part<QFrame>("CurveDataGroup"));
    QCOMPARE(Part("bbUP")->parentWidget(), Part<QFrame>("CurveDataGroup"));
    QCOMPARE(Part("bbDown")->parentWidget(), Part<QFrame>("CurveDataGroup"));
    // The curve drawing at its own size, with a group for each field it shows.
    QCOMPARE(Part<CurvePicture>("Image1")->sizeHint(), QSize(517, 472));
    QVERIFY(Part<CurvePicture>("Image1")->Map().GroupCount() > 0);
    for (QPushButton* button : {Part("bbOK"), Part("bbCancel"), Part("bbUP"), Part("bbDown")}) {
      QVERIFY(button->text().isEmpty());
      QVERIFY(!button->icon().isNull());
      QCOMPARE(button->iconSize(), QSize(16, 16));
      QVERIFY(!button->isDefault());
    }

    // Tab order: OK, Cancel, grid, Up, Down (the disabled arrows are skipped).
    QCOMPARE(Part("bbOK")->nextInFocusChain(), Part("bbCancel"));

    CvGrid* grid = Grid();
    QCOMPARE(grid->model()->columnCount(), 3);
    QCOMPARE(grid->columnWidth(0), 200);
    QCOMPARE(grid->columnWidth(1), 192);
    QCOMPARE(grid->columnWidth(2), 42);
    QCOMPARE(grid->horizontalHeader()->height(), 18);
    QVERIFY(!grid->verticalHeader()->isVisible());
    for (int r = 0; r < grid->model()->rowCount(); ++r) QCOMPARE(grid->rowHeight(r), 18);
    QCOMPARE(grid->selectionMode(), QAbstractItemView::SingleSelection);
    QCOMPARE(grid->selectionBehavior(), QAbstractItemView::SelectItems);
    QVERIFY(!grid->tabKeyNavigation());
    QVERIFY(!grid->horizontalHeader()->sectionsMovable());
    QCOMPARE(grid->horizontalHeader()->sectionResizeMode(0), QHeaderView::Interactive);

    // At start: column 0 of row 1 current, no editor, Up and Down off, OK on.
    ExpectCurrent(1, 0);
    QVERIFY(!Editor());
    ExpectButtons(false, false);
    QVERIFY(Part("bbOK")->isEnabled());
    QVERIFY(Part("bbCancel")->isEnabled());
    QCOMPARE(QCoreApplication::applicationName(), QStringLiteral("Horizontal Design Options"));
    QVERIFY(boxes_.empty());
  }

  void gridIsFilledFromTheFile() {
    Open(kExample);
    const QString expected[4][3] = {
        {"Data field", "Label", "Show"},
        {"Curve length", " Lc ", "On"},
        {"Arc", "", ""},
        {"Spiral length", "Ls", "On"},
    };
    QCOMPARE(Grid()->RowCount(), 4);
    QCOMPARE(Grid()->model()->rowCount(), 3);
    for (int row = 0; row < 4; ++row)
      for (int col = 0; col < 3; ++col) QCOMPARE(Grid()->Cell(row, col), expected[row][col]);
    QCOMPARE(Grid()->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Label"));
  }

  void cellsShowUtf8AndEndAtZeroByte() {
    const char raw[] = "K|Stra\xc3\x9f" "e|a\0b|On\r\n";
    Open(QByteArray(raw, sizeof raw - 1));
    QCOMPARE(Grid()->Cell(0, 0), QString::fromUtf8("Stra\xc3\x9f" "e"));
    QCOMPARE(Grid()->Cell(0, 1), QStringLiteral("a"));
  }

  // OK rebuilds every line from its row; untouched keys, BOM and non-UTF-8 bytes survive.
  void okWritesTheFileByteForByte() {
    Open(QByteArray("\xef\xbb\xbfID|Data field|Label|Show\r\n") + "LEN|Curve length| Lc |On\n" +
         "ARC|Arc\r" + "LAT|Caf\xe9|x|Off\r\n" + "SPI|Spiral length|Ls|On|spare");
    // Row 1 off by the space key, its label retyped as in the file format's example.
    Press(1, 2);
    Key(Qt::Key_Space);
    QCOMPARE(Grid()->Cell(1, 2), QStringLiteral("Off"));
    Press(1, 1);
    QVERIFY(Editor());
    Editor()->selectAll();
    QTest::keyClicks(Editor(), QStringLiteral("Lc | arc "));
    Click(Part("bbOK"));

    QCOMPARE(ReadAll(FilePath()), QByteArray("\xef\xbb\xbfID|Data field|Label|Show\r\n"
                                             "LEN|Curve length|Lc / arc|Off\r\n"
                                             "ARC|Arc||\r\n"
                                             "LAT|Caf\xe9|x|Off\r\n"
                                             "SPI|Spiral length|Ls|On\r\n"));
    QVERIFY(!dialog_->isVisible());
    QVERIFY(boxes_.empty());
  }

  void cancelAndCloseBoxWriteNothing_data() {
    QTest::addColumn<bool>("useCancel");
    QTest::newRow("Cancel") << true;
    QTest::newRow("close box") << false;
  }
  void cancelAndCloseBoxWriteNothing() {
    QFETCH(bool, useCancel);
    Open(kSix);
    Grid()->SelectCell(3, 1);
    Click(Part("bbUP"));
    QTest::keyClicks(Editor(), QStringLiteral("new"));
    Press(4, 2);
    Key(Qt::Key_Space);
    if (useCancel)
      Click(Part("bbCancel"));
    else
      QVERIFY(dialog_->close());
    QVERIFY(!dialog_->isVisible());
    QCOMPARE(ReadAll(FilePath()), kSix);
    QVERIFY(boxes_.empty());
  }

  void missingFileShowsTheErrorAndTheDesignGrid() {
    Open(QByteArray());
    QCOMPARE(boxes_.size(), std::size_t{1});
    QCOMPARE(boxes_[0].caption, QStringLiteral("Horizontal Design Options"));
    const QString path = Folder() + QStringLiteral("Settings") + QDir::separator() +
                         QStringLiteral("CvDisp.cfg");
    QCOMPARE(boxes_[0].text, Message("Unable to open file \"" + path + "\"."));
    QCOMPARE(QString::fromLocal8Bit(dialog_->Fields().Path()), path);

    QCOMPARE(Grid()->RowCount(), 5);
    for (int row = 0; row < 5; ++row)
      for (int col = 0; col < 3; ++col) QVERIFY(Grid()->Cell(row, col).isEmpty());
    QCOMPARE(dialog_->Fields().List().Count(), 0);
    QVERIFY(!Part("bbOK")->isEnabled());
    QVERIFY(Part("bbCancel")->isEnabled());
    // The design rows cannot move: nothing in the list stands behind them.
    for (int row = 1; row < 5; ++row) {
      Press(row, 0);
      ExpectButtons(false, false);
    }
    // A move asked for all the same fails before any cell changes, editor hidden.
    Press(3, 1);
    QTest::keyClicks(Editor(), QStringLiteral("x"));
    Guarded([this] { dialog_->ExchangeRow(3, 2); });
    QCOMPARE(boxes_.size(), std::size_t{2});
    QCOMPARE(boxes_[1].text, Message("List index (2) out of bounds."));
    QCOMPARE(Grid()->Cell(3, 1), QStringLiteral("x"));
    QVERIFY(Grid()->Cell(2, 1).isEmpty());
    QVERIFY(!Editor());
    QVERIFY(!QFile::exists(FilePath()));
  }

  // A save that fails shows the box and leaves the dialog open with its edits and the file
  // as it was; a further OK, once the cause is gone, writes the edits.
  void editingInsideALabelKeepsTheCursorAndUndo() {
    // Every change reaches the cell at once; that must not reset the text under the cursor.
    Open(kSix);
    Press(3, 1);
    Editor()->setText(QStringLiteral("abcd"));
    Editor()->setCursorPosition(1);
    QTest::keyClicks(Editor(), QStringLiteral("XY"));
    QCOMPARE(Editor()->text(), QStringLiteral("aXYbcd"));
    QCOMPARE(Editor()->cursorPosition(), 3);
    Key(Qt::Key_Right);
    Key(Qt::Key_Backspace);
    Key(Qt::Key_Backspace);
    QCOMPARE(Editor()->text(), QStringLiteral("aXcd"));
    QCOMPARE(Grid()->Cell(3, 1), QStringLiteral("aXcd"));
    QTest::keyClick(Editor(), Qt::Key_Z, Qt::ControlModifier);  // both deletions at once
    QCOMPARE(Editor()->text(), QStringLiteral("aXYbcd"));
    Click(Part("bbOK"));
    QCOMPARE(ReadAll(FilePath()), QByteArray(kSix).replace("|T|", "|aXYbcd|"));
  }

  void failedSaveKeepsDialogAndFile_data() {
    QTest::addColumn<bool>("folderGone");
    QTest::newRow("folder gone: create fails") << true;
    QTest::newRow("file size limit: write fails") << false;
  }
  void failedSaveKeepsDialogAndFile() {
    QFETCH(bool, folderGone);
    Open(kSix);
    Press(2, 1);
    Editor()->selectAll();
    QTest::keyClicks(Editor(), QStringLiteral("Lx"));
    const QString settings = dir_->filePath(QStringLiteral("Settings"));
    const QString aside = dir_->filePath(QStringLiteral("Aside"));

    if (folderGone) {
      QVERIFY(QDir().rename(settings, aside));
      Click(Part("bbOK"));
      QVERIFY(!QDir(settings).exists());
    } else {
      // Like a full disk: every write past a few bytes fails. SIGXFSZ keeps its default: the
      // save must not let it end the program.
      rlimit old{};
      QCOMPARE(getrlimit(RLIMIT_FSIZE, &old), 0);
      rlimit tight = old;
      tight.rlim_cur = 8;
      QCOMPARE(setrlimit(RLIMIT_FSIZE, &tight), 0);
      Click(Part("bbOK"));
      QCOMPARE(setrlimit(RLIMIT_FSIZE, &old), 0);
      QCOMPARE(ReadAll(FilePath()), kSix);
      QCOMPARE(QDir(settings).entryList(QDir::Files | QDir::Hidden),
               QStringList{QStringLiteral("CvDisp.cfg")});
    }
    // A file gone is another program's change: the user, asked first, chose to write.
    const QString path = QString::fromLocal8Bit(dialog_->Fields().Path());
    const std::size_t asked = folderGone ? 1 : 0;
    QCOMPARE(boxes_.size(), asked + 1);
    if (folderGone) QCOMPARE(boxes_[0].text, Question(path));
    const QString expected =
        folderGone ? "Unable to create file \"" + path + "\"." : QStringLiteral("Stream write error.");
    QCOMPARE(boxes_[asked].text, Message(expected));
    QVERIFY(dialog_->isVisible());
    QCOMPARE(Grid()->Cell(2, 1), QStringLiteral("Lx"));

    if (folderGone) QVERIFY(QDir().rename(aside, settings));
    Click(Part("bbOK"));
    QCOMPARE(boxes_.size(), asked + 1);
    QVERIFY(!dialog_->isVisible());
    QByteArray edited = kSix;
    edited.replace("LEN|Length|L|", "LEN|Length|Lx|");
    QCOMPARE(ReadAll(FilePath()), edited);
  }

  // Another program changed the file while the dialog was open: OK asks in the error box's
  // style; No writes nothing and leaves the dialog open with its edits, Yes writes them.
  void okAsksBeforeOverwritingAnotherProgramsChange() {
    Open(kSix);
    Press(2, 1);
    Editor()->selectAll();
    QTest::keyClicks(Editor(), QStringLiteral("Lx"));
    const QByteArray theirs = kSix + "NEW|Added|A|On\r\n";
    WriteAll(FilePath(), theirs);

    question_answer_ = QMessageBox::No;
    Click(Part("bbOK"));
    QCOMPARE(boxes_.size(), std::size_t{1});
    QCOMPARE(boxes_[0].caption, QStringLiteral("Horizontal Design Options"));
    QCOMPARE(boxes_[0].text, Question(QString::fromLocal8Bit(dialog_->Fields().Path())));
    QCOMPARE(ReadAll(FilePath()), theirs);
    QVERIFY(dialog_->isVisible());
    QCOMPARE(Grid()->Cell(2, 1), QStringLiteral("Lx"));

    question_answer_ = QMessageBox::Yes;
    Click(Part("bbOK"));
    QCOMPARE(boxes_.size(), std::size_t{2});
    QVERIFY(!dialog_->isVisible());
    QByteArray edited = kSix;
    edited.replace("LEN|Length|L|", "LEN|Length|Lx|");
    QCOMPARE(ReadAll(FilePath()), edited);
  }

  // The real question box, not the tests' stand-in: Yes and No with No the default and the
  // answer to Esc, the warning icon, plain text.
  void overwriteQuestionBoxDefaultsToNo() {
    SetErrorBoxHook({});
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton default_button = QMessageBox::NoButton;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    Qt::TextFormat format = Qt::AutoText;
    QTimer answer;
    OnFirstBox(answer, [&](QMessageBox* box) {
      buttons = box->standardButtons();
      default_button = box->standardButton(box->defaultButton());
      icon = box->icon();
      format = box->textFormat();
      QTest::keyClick(box, Qt::Key_Escape);
    });
    QVERIFY(!AskToOverwrite(QStringLiteral("changed")));
    QCOMPARE(buttons, QMessageBox::Yes | QMessageBox::No);
    QCOMPARE(default_button, QMessageBox::No);
    QCOMPARE(icon, QMessageBox::Warning);
    QCOMPARE(format, Qt::PlainText);
  }

  void errorBoxTextEndsInOneFullStop_data() {
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("first");
    QTest::newRow("adds") << "Stream write error" << "Stream write error.";
    QTest::newRow("keeps") << "Done." << "Done.";
    QTest::newRow("empty") << "" << ".";
  }
  void errorBoxTextEndsInOneFullStop() {
    QFETCH(QString, message);
    QFETCH(QString, first);
    QCOMPARE(ErrorBoxText(message), Message(first));
  }

  // An error that leaves any event handler reaches the box through the application object.
  void errorsInEventsReachTheBox() {
    struct Thrower : QObject {
      bool event(QEvent*) override { throw settings::Error("Thrown in an event"); }
    } thrower;
    QEvent event(QEvent::User);
    QCoreApplication::sendEvent(&thrower, &event);
    QCOMPARE(boxes_.size(), std::size_t{1});
    QCOMPARE(boxes_[0].text, Message("Thrown in an event."));
  }

  void toggleSwitchesExactlyOffToOn_data() {
    QTest::addColumn<QByteArray>("state");
    QTest::addColumn<QString>("after");
    QTest::newRow("Off") << QByteArray("Off") << "On";
    QTest::newRow("On") << QByteArray("On") << "Off";
    QTest::newRow("off") << QByteArray("off") << "Off";
    QTest::newRow("OFF") << QByteArray("OFF") << "Off";
    QTest::newRow("empty") << QByteArray("") << "Off";
    QTest::newRow("other") << QByteArray("Hidden") << "Off";
    QTest::newRow("blank Off") << QByteArray(" Off") << "Off";
  }
  void toggleSwitchesExactlyOffToOn() {
    QFETCH(QByteArray, state);
    QFETCH(QString, after);
    Open("H|a|b|c\r\nK1|x|y|On\r\nK2|x|y|" + state + "\r\nK3|x|y|On\r\n");
    Press(2, 2);
    Key(Qt::Key_Space);
    QCOMPARE(Grid()->Cell(2, 2), after);
    QCOMPARE(Grid()->Cell(1, 2), QStringLiteral("On"));
    QCOMPARE(Grid()->Cell(3, 2), QStringLiteral("On"));
  }

  void rowOneTogglesBySpaceNotByPress() {
    Open(kSix);
    Press(1, 2);
    ExpectCurrent(1, 2);
    QCOMPARE(Grid()->Cell(1, 2), QStringLiteral("On"));
    Press(1, 2);
    Press(1, 2);
    QCOMPARE(Grid()->Cell(1, 2), QStringLiteral("On"));
    Key(Qt::Key_Space);
    QCOMPARE(Grid()->Cell(1, 2), QStringLiteral("Off"));
    Key(Qt::Key_Space);
    QCOMPARE(Grid()->Cell(1, 2), QStringLiteral("On"));
    // Space elsewhere than column 2 changes nothing.
    Press(1, 0);
    Key(Qt::Key_Space);
    QCOMPARE(Grid()->Cell(1, 0), QStringLiteral("Radius"));
    QCOMPARE(Grid()->Cell(1, 2), QStringLiteral("On"));
  }

  // A left press toggles only when it lands on the current state cell itself; a press that
  // lands elsewhere at most moves the current cell.
  void pressTogglesOnlyTheCurrentStateCell_data() {
    QTest::addColumn<QString>("where");
    QTest::addColumn<QString>("state");  // row 3's state after the press
    QTest::addColumn<int>("row");        // the current cell after
    QTest::addColumn<int>("col");
    QTest::newRow("the current state cell") << "cell 3 2" << "Off" << 3 << 2;
    QTest::newRow("another row's state") << "cell 2 2" << "On" << 2 << 2;
    QTest::newRow("another row's caption") << "cell 2 0" << "On" << 2 << 0;
    QTest::newRow("another row's label") << "cell 2 1" << "On" << 2 << 1;
    QTest::newRow("its own caption") << "cell 3 0" << "On" << 3 << 0;
    QTest::newRow("the title row") << "title" << "On" << 3 << 2;
    QTest::newRow("a column border") << "border" << "On" << 3 << 2;
    QTest::newRow("the empty grid") << "empty" << "On" << 3 << 2;
  }
  void pressTogglesOnlyTheCurrentStateCell() {
    QFETCH(QString, where);
    QFETCH(QString, state);
    QFETCH(int, row);
    QFETCH(int, col);
    Open("H|a|b|c\r\nK1|x|y|On\r\nK2|x|y|On\r\nK3|x|y|On\r\n");
    Press(3, 2);
    QCOMPARE(Grid()->Cell(3, 2), QStringLiteral("On"));
    QHeaderView* title = Grid()->horizontalHeader();
    const QStringList words = where.split(u' ');
    if (words[0] == QLatin1String("cell")) {
      Press(words[1].toInt(), words[2].toInt());
    } else if (where == QLatin1String("title")) {
      QTest::mouseClick(title->viewport(), Qt::LeftButton, {}, QPoint(title->sectionViewportPosition(2) + 20, 9));
    } else if (where == QLatin1String("border")) {
      QTest::mouseClick(title->viewport(), Qt::LeftButton, {}, QPoint(title->sectionViewportPosition(1) - 1, 9));
    } else {
      QTest::mouseClick(Grid()->viewport(), Qt::LeftButton, {}, QPoint(50, Grid()->viewport()->height() - 4));
    }
    QCOMPARE(Grid()->Cell(3, 2), state);
    QCOMPARE(Grid()->Cell(2, 2), QStringLiteral("On"));
    ExpectCurrent(row, col);
    // A second press on a state cell that the first made current toggles it.
    if (col == 2 && row != 3) {
      Press(row, col);
      QCOMPARE(Grid()->Cell(row, col), QStringLiteral("Off"));
      QCOMPARE(Grid()->Cell(3, 2), QStringLiteral("On"));
    }
  }

  void pressOnStateCellFromCaptionOnlyMovesThere() {
    Open(kSix);
    Grid()->SelectCell(3, 0);
    Press(3, 2);
    ExpectCurrent(3, 2);
    QCOMPARE(Grid()->Cell(3, 2), QStringLiteral("On"));
  }

  void rightAndMiddlePressesNeverToggle() {
    Open(kSix);
    Grid()->SelectCell(3, 2);
    for (Qt::MouseButton button : {Qt::RightButton, Qt::MiddleButton}) {
      Press(3, 2, button);
      Press(4, 2, button);
    }
    QCOMPARE(Grid()->Cell(3, 2), QStringLiteral("On"));
    QCOMPARE(Grid()->Cell(4, 2), QStringLiteral("Off"));
    ExpectCurrent(3, 2);
  }

  void editorStandsOnColumnOneOnly() {
    Open(kSix);
    Press(2, 0);
    QVERIFY(!Editor());
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("zz"));
    QCOMPARE(Grid()->Cell(2, 0), QStringLiteral("Length"));
    ExpectCurrent(2, 0);  // typing never jumps to a cell by its text

    Key(Qt::Key_Right);  // the keyboard opens it as well as the mouse
    QVERIFY(Editor());
    QVERIFY(Editor()->isVisible());
    QCOMPARE(Editor()->geometry(), Grid()->visualRect(Grid()->model()->index(1, 1)));
    QCOMPARE(QApplication::focusWidget(), Editor());
    QCOMPARE(Editor()->text(), QStringLiteral("L"));
    QVERIFY(Editor()->hasSelectedText());  // the first key typed replaces the label
    QTest::keyClick(Editor(), Qt::Key_End);
    QTest::keyClicks(Editor(), QStringLiteral("Q"));
    QCOMPARE(Grid()->Cell(2, 1), QStringLiteral("LQ"));  // in the cell at every change
    // Left and Right leave the editor sideways only from the ends of its text.
    Key(Qt::Key_Left);
    Key(Qt::Key_Left);
    ExpectCurrent(2, 1);
    Key(Qt::Key_Left);
    ExpectCurrent(2, 0);
    Key(Qt::Key_Right);
    Key(Qt::Key_Right);
    ExpectCurrent(2, 1);  // all selected: Right goes to the end first
    Key(Qt::Key_Right);
    ExpectCurrent(2, 2);
    Key(Qt::Key_Left);

    Key(Qt::Key_Down);
    ExpectCurrent(3, 1);
    QVERIFY(Editor());
    QCOMPARE(Editor()->text(), QStringLiteral("T"));

    Press(3, 2);
    QVERIFY(!Editor());
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("ab"));
    QCOMPARE(Grid()->Cell(3, 2), QStringLiteral("On"));
    QCOMPARE(Grid()->Cell(2, 1), QStringLiteral("LQ"));
    Press(5, 1);
    QVERIFY(Editor());
    Press(5, 0);
    QVERIFY(!Editor());
  }

  void tabLeavesTheGrid() {
    Open(kSix);
    Press(3, 0);
    QVERIFY(Grid()->hasFocus());
    Key(Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), Part("bbUP"));
    ExpectCurrent(3, 0);
    Press(3, 1);
    QCOMPARE(QApplication::focusWidget(), Editor());
    Key(Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), Part("bbUP"));
    QVERIFY(Editor());
  }

  // Every attempt to make a cell current asks first, while the old cell is still current.
  void selectCellRunsBeforeTheMove() {
    Open(kSix);
    std::vector<QString> seen;
    QObject::connect(Grid(), &CvGrid::selectCell, dialog_.get(), [&](int row, int col) {
      seen.push_back(QStringLiteral("%1,%2 from %3,%4").arg(col).arg(row).arg(Grid()->Col()).arg(Grid()->Row()));
    });
    Press(3, 0);         // mouse
    Key(Qt::Key_Right);  // navigation key
    Click(Part("bbUP"));  // the move itself
    Press(2, 0);
    Press(2, 0);         // the cell that is already current
    const std::vector<QString> expected = {"0,3 from 0,1", "1,3 from 0,3", "1,2 from 1,3",
                                           "0,2 from 1,2", "0,2 from 0,2"};
    QCOMPARE(seen, expected);
  }

  void upAndDownFollowTheRowAskedFor_data() {
    QTest::addColumn<int>("rows");
    for (int rows : {3, 4, 5, 6, 9}) QTest::newRow(qPrintable(QString::number(rows))) << rows;
  }
  void upAndDownFollowTheRowAskedFor() {
    QFETCH(int, rows);
    QByteArray file = "H|a|b|c\r\n";
    for (int i = 1; i < rows; ++i) file += "K" + QByteArray::number(i) + "|x|y|On\r\n";
    Open(file);
    for (int row = 1; row < rows; ++row) {
      for (int col = 0; col < 3; ++col) {
        Press(row, col);
        ExpectCurrent(row, col);
        ExpectButtons(row >= 3, row >= 2 && row <= rows - 2);
      }
    }
    // By keys from the bottom up.
    for (int row = rows - 2; row >= 1; --row) {
      Key(Qt::Key_Up);
      ExpectButtons(row >= 3, row >= 2 && row <= rows - 2);
    }
  }

  void upOnRowThreeExchangesRowsAndLines() {
    Open(kSix);
    Press(3, 1);
    ExpectButtons(true, true);
    Click(Part("bbUP"));
    const QString row2[3] = {"Tangent", "T", "On"};
    const QString row3[3] = {"Length", "L", "Off"};
    for (int col = 0; col < 3; ++col) {
      QCOMPARE(Grid()->Cell(2, col), row2[col]);
      QCOMPARE(Grid()->Cell(3, col), row3[col]);
    }
    QCOMPARE(dialog_->Fields().List().Line(2), std::string("TAN|Tangent|T|On"));
    QCOMPARE(dialog_->Fields().List().Line(3), std::string("LEN|Length|L|Off"));
    ExpectCurrent(2, 1);
    ExpectButtons(false, true);
    QVERIFY(Editor());
    QCOMPARE(Editor()->text(), QStringLiteral("T"));
  }

  void movesAndEditsThenOkKeepEveryKey() {
    Open(kSix);
    Press(2, 0);
    Click(Part("bbDown"));  // LEN to row 3
    Click(Part("bbDown"));  // LEN to row 4
    ExpectCurrent(4, 0);
    Press(5, 1);
    Editor()->selectAll();
    // Blanks are trimmed, '|' becomes '/', the rest is stored as UTF-8.
    QTest::keyClicks(Editor(), QStringLiteral("  "));
    QTest::sendKeyEvent(QTest::Click, Editor(), Qt::Key_unknown, QString::fromUtf8("\xce\x94"), {});
    QTest::keyClicks(Editor(), QStringLiteral(" U|x "));
    Click(Part("bbUP"));    // DEF to row 4, LEN to row 5
    Click(Part("bbUP"));    // DEF to row 3
    Press(3, 2);
    Key(Qt::Key_Space);    // DEF off
    Key(Qt::Key_Up);       // by keys: a press now would toggle DEF again
    Key(Qt::Key_Up);
    Key(Qt::Key_Space);    // RAD off, the pinned row by key
    ExpectButtons(false, false);
    Press(4, 1);
    QTest::keyClick(Editor(), Qt::Key_End);
    QTest::keyClicks(Editor(), QStringLiteral("!"));
    Click(Part("bbOK"));    // straight from the editor
    QCOMPARE(ReadAll(FilePath()), QByteArray("HEAD|Data field|Label|Show\r\n"
                                             "RAD|Radius|R|Off\r\n"
                                             "TAN|Tangent|T|On\r\n"
                                             "DEF|Deflection|\xce\x94 U/x|Off\r\n"
                                             "EXT|External|E!|Off\r\n"
                                             "LEN|Length|L|Off\r\n"));
  }

  void labelTypedThenOkWithoutLeavingTheCell() {
    Open(kSix);
    Press(4, 1);
    QTest::keyClick(Editor(), Qt::Key_End);
    QTest::keyClicks(Editor(), QStringLiteral("o"));
    Click(Part("bbOK"));
    QByteArray expected = kSix;
    expected.replace("EXT|External|E|", "EXT|External|Eo|");
    QCOMPARE(ReadAll(FilePath()), expected);
  }

  void oneLineFileIsTheTitleRowAlone() {
    Open("K| Data | Label |Show");
    QCOMPARE(Grid()->RowCount(), 1);
    QCOMPARE(Grid()->model()->rowCount(), 0);
    QCOMPARE(Grid()->Cell(0, 1), QStringLiteral(" Label "));
    ExpectCurrent(-1, -1);
    QTest::mouseClick(Grid()->viewport(), Qt::LeftButton, {}, QPoint(50, 5));
    QTest::mouseClick(Grid()->horizontalHeader()->viewport(), Qt::LeftButton, {}, QPoint(50, 5));
    Grid()->setFocus();
    for (Qt::Key key : {Qt::Key_Down, Qt::Key_Right, Qt::Key_Space, Qt::Key_End}) Key(key);
    ExpectCurrent(-1, -1);
    QVERIFY(!Editor());
    ExpectButtons(false, false);
    Click(Part("bbOK"));
    QCOMPARE(ReadAll(FilePath()), QByteArray("K|Data|Label|Show\r\n"));
  }

  void emptyFileGivesAnEmptyGridAndStaysEmpty() {
    Open("");
    QCOMPARE(Grid()->RowCount(), 0);
    QCOMPARE(Grid()->model()->rowCount(), 0);
    QCOMPARE(Grid()->model()->columnCount(), 0);
    ExpectButtons(false, false);
    QVERIFY(Part("bbOK")->isEnabled());
    Click(Part("bbOK"));
    QVERIFY(!dialog_->isVisible());
    QCOMPARE(ReadAll(FilePath()), QByteArray(""));
    QVERIFY(boxes_.empty());
  }

  void scrollBarShowsWhenRowsDoNotFit() {
    Open(kSix);
    QVERIFY(Grid()->verticalScrollBar()->isVisible());
    QVERIFY(!Grid()->horizontalScrollBar()->isVisible());
    Press(1, 0);
    for (int i = 0; i < 4; ++i) Key(Qt::Key_Down);
    ExpectCurrent(5, 0);
    const QRect cell = Grid()->visualRect(Grid()->model()->index(4, 0));
    QVERIFY(Grid()->viewport()->rect().contains(cell));
  }

  // ---- Faults found by trying the dialog as a user, and the keyboard and window rules ----

  // After a failed read the title row is as empty as the rest, not Qt's column numbers.
  void titleRowIsEmptyAfterAFailedRead() {
    Open(QByteArray());
    QCOMPARE(Grid()->model()->columnCount(), 3);
    for (int col = 0; col < 3; ++col)
      QCOMPARE(Grid()->model()->headerData(col, Qt::Horizontal, Qt::DisplayRole).toString(), QString());
  }

  // A label longer than any editor's usual limit is edited whole: only what the user
  // changed changes.
  void longLabelIsEditedWhole() {
    const QByteArray label(40000, 'x');
    Open("H|a|b|c\r\nK1|Radius|R|On\r\nK2|Long|" + label + "|Off\r\n");
    Press(2, 1);
    QCOMPARE(Editor()->text().size(), 40000);
    QTest::keyClick(Editor(), Qt::Key_End);
    QTest::keyClick(Editor(), Qt::Key_Backspace);
    QTest::keyClicks(Editor(), QStringLiteral("yz"));
    Click(Part("bbOK"));
    QCOMPARE(ReadAll(FilePath()),
             "H|a|b|c\r\nK1|Radius|R|On\r\nK2|Long|" + label.left(39999) + "yz|Off\r\n");
  }

  // A line break that reaches a label becomes one blank as it enters: the editor shows it,
  // and the file keeps one line per row.
  void lineBreakEntersALabelAsOneBlank_data() {
    QTest::addColumn<bool>("paste");
    QTest::addColumn<QString>("inserted");
    QTest::addColumn<QString>("shown");
    QTest::newRow("paste LF") << true << "one\ntwo" << "Lone twoT";
    QTest::newRow("paste CR LF") << true << "one\r\ntwo\r\n" << "Lone two T";
    QTest::newRow("paste CR") << true << "\rone\rtwo" << "L one twoT";
    QTest::newRow("insert LF CR") << false << "one\n\rtwo" << "Lone  twoT";
  }
  void lineBreakEntersALabelAsOneBlank() {
    QFETCH(bool, paste);
    QFETCH(QString, inserted);
    QFETCH(QString, shown);
    Open("H|a|b|c\r\nK1|Radius|R|On\r\nK2|Length|LT|Off\r\nK3|Tangent|T|On\r\n");
    Press(2, 1);
    QTest::keyClick(Editor(), Qt::Key_Home);
    QTest::keyClick(Editor(), Qt::Key_Right);
    if (paste) {
      QApplication::clipboard()->setText(inserted);
      QTest::keyClick(Editor(), Qt::Key_V, Qt::ControlModifier);
    } else {
      Editor()->insert(inserted);
    }
    QCOMPARE(Editor()->text(), shown);
    QCOMPARE(Grid()->Cell(2, 1), shown);
    // The cursor stays after what was inserted.
    QCOMPARE(Editor()->cursorPosition(), shown.size() - 1);
    Click(Part("bbOK"));
    QCOMPARE(ReadAll(FilePath()), "H|a|b|c\r\nK1|Radius|R|On\r\nK2|Length|" +
                                      shown.trimmed().toUtf8() + "|Off\r\nK3|Tangent|T|On\r\n");
  }

  // The real error box, not the tests' stand-in: its text is plain text, so a path holding
  // markup shows as it is and the line breaks stay.
  void errorBoxShowsPlainText() {
    SetErrorBoxHook({});
    const QString folder = dir_->filePath(QStringLiteral("<b>bold</b>"));
    QVERIFY(QDir().mkpath(folder));
    QString format;
    QString text;
    QTimer answer;
    OnFirstBox(answer, [&](QMessageBox* box) {
      format = box->textFormat() == Qt::PlainText ? "plain" : "not plain";
      text = box->text();
      box->button(QMessageBox::Ok)->click();
    });
    const std::string path =
        settings::SettingsPath(QFile::encodeName(folder + u'/').toStdString(), '/');
    dialog_ = std::make_unique<THDOpt>(path);
    QCOMPARE(format, QStringLiteral("plain"));
    QCOMPARE(text, Message("Unable to open file \"" + QString::fromLocal8Bit(path) + "\"."));
    QVERIFY(text.contains(QStringLiteral("<b>bold</b>")));
  }

  // At the start the grid has the focus, on its current cell; the first Space neither saves
  // nor closes. Every control that takes the focus shows that it has it.
  void gridHasTheFocusAtStartAndFocusShows() {
    Open(kSix);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(Grid()));
    ExpectCurrent(1, 0);
    Key(Qt::Key_Space);
    QVERIFY(dialog_->isVisible());
    QCOMPARE(ReadAll(FilePath()), kSix);

    Press(3, 0);  // Up and Down enabled
    const std::vector<QWidget*> controls = {Part("bbOK"), Part("bbCancel"), Grid(), Part("bbUP"),
                                            Part("bbDown")};
    for (QWidget* control : controls) {
      QWidget* other = control == Part("bbOK") ? Part("bbCancel") : Part("bbOK");
      other->setFocus(Qt::OtherFocusReason);
      const QImage without = control->grab().toImage();
      control->setFocus(Qt::OtherFocusReason);  // as a program or a press gives it, not Tab
      QVERIFY(control->hasFocus());
      const QImage with = control->grab().toImage();
      QVERIFY2(with != without, qPrintable(control->objectName() + " shows no focus mark"));
    }
  }

  // When the focused arrow turns disabled, the focus goes back to the grid's current cell
  // (its editor in the label column), never on to the other arrow.
  void focusLeavesADisabledArrowForTheGrid_data() {
    QTest::addColumn<bool>("up");
    QTest::addColumn<int>("col");
    QTest::addColumn<int>("presses");
    QTest::addColumn<int>("endRow");
    QTest::newRow("Up, caption") << true << 0 << 2 << 2;
    QTest::newRow("Up, label") << true << 1 << 2 << 2;
    QTest::newRow("Down, state") << false << 2 << 3 << 5;
    QTest::newRow("Down, label") << false << 1 << 3 << 5;
  }
  void focusLeavesADisabledArrowForTheGrid() {
    QFETCH(bool, up);
    QFETCH(int, col);
    QFETCH(int, presses);
    QFETCH(int, endRow);
    Open(kSix);
    Grid()->SelectCell(up ? 4 : 2, col);
    QPushButton* arrow = Part(up ? "bbUP" : "bbDown");
    arrow->setFocus(Qt::TabFocusReason);
    for (int i = 0; i < presses; ++i) {
      QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(arrow));
      QTest::keyClick(arrow, Qt::Key_Space);
    }
    ExpectCurrent(endRow, col);
    QVERIFY(!arrow->isEnabled());
    QWidget* expected = col == 1 ? Editor() : static_cast<QWidget*>(Grid());
    QCOMPARE(QApplication::focusWidget(), expected);
    // The next key goes to the grid: nothing moves back.
    Key(Qt::Key_Space);
    ExpectCurrent(endRow, col);
  }

  // Enter on a focused button presses it; no button is the default, so Enter elsewhere
  // presses none.
  void enterPressesTheFocusedButton_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("key");
    QTest::newRow("Up, Enter") << "bbUP" << int(Qt::Key_Enter);
    QTest::newRow("Down, Return") << "bbDown" << int(Qt::Key_Return);
    QTest::newRow("OK, Return") << "bbOK" << int(Qt::Key_Return);
    QTest::newRow("Cancel, Enter") << "bbCancel" << int(Qt::Key_Enter);
  }
  void enterPressesTheFocusedButton() {
    QFETCH(QString, button);
    QFETCH(int, key);
    Open(kSix);
    Press(3, 2);
    Key(Qt::Key_Space);  // TAN off, so that OK has something to write
    QPushButton* pressed = Part(qPrintable(button));
    pressed->setFocus(Qt::TabFocusReason);
    QTest::keyClick(pressed, Qt::Key(key));
    QByteArray off = kSix;
    off.replace("TAN|Tangent|T|On", "TAN|Tangent|T|Off");
    if (button == "bbUP") ExpectCurrent(2, 2);
    if (button == "bbDown") ExpectCurrent(4, 2);
    QCOMPARE(dialog_->isVisible(), button == "bbUP" || button == "bbDown");
    QCOMPARE(ReadAll(FilePath()), button == "bbOK" ? off : kSix);
  }

  void enterElsewherePressesNoButton() {
    Open(kSix);
    for (QPushButton* button : dialog_->findChildren<QPushButton*>()) QVERIFY(!button->isDefault());
    Press(3, 0);
    Key(Qt::Key_Return);
    Key(Qt::Key_Enter);
    Press(3, 1);
    QTest::keyClick(Editor(), Qt::Key_Return);
    QTest::keyClick(Editor(), Qt::Key_Enter);
    QVERIFY(dialog_->isVisible());
    ExpectCurrent(3, 1);
    QCOMPARE(ReadAll(FilePath()), kSix);
  }

  // What a screen reader finds: every button named (the same words as its tip), the picture
  // named and described, each cell read with its whole row.
  void controlsAreNamed() {
    Open(kSix);
    const std::pair<const char*, QString> names[] = {{"bbOK", QStringLiteral("OK")},
                                                     {"bbCancel", QStringLiteral("Cancel")},
                                                     {"bbUP", QStringLiteral("Move up")},
                                                     {"bbDown", QStringLiteral("Move down")}};
    for (const auto& [part, name] : names) {
      QCOMPARE(Part(part)->accessibleName(), name);
      QCOMPARE(Part(part)->toolTip(), name);
      QVERIFY(Part(part)->text().isEmpty());  // still icon-only on screen
    }
    auto* picture = Part<CurvePicture>("Image1");
    QCOMPARE(picture->accessibleName(), QStringLiteral("Curve diagram"));
    QVERIFY(picture->accessibleDescription().contains(QStringLiteral("selection colour")));

    const auto row_text = [this](int row, int col) {
      return Grid()->model()->index(row - 1, col).data(Qt::AccessibleDescriptionRole).toString();
    };
    QCOMPARE(row_text(1, 0), QStringLiteral("Radius, R, On"));
    QCOMPARE(row_text(2, 2), QStringLiteral("Length, L, Off"));

    // A switch reads at once in the row's text (the AT-SPI test hears it told).
    Press(2, 2);
    Key(Qt::Key_Space);
    QCOMPARE(row_text(2, 0), QStringLiteral("Length, L, On"));
  }

  // On a screen too small for the design, or at a large scale, the picture shrinks until the
  // whole window fits; the grid keeps its title row and four field rows, the buttons their
  // sizes.
  void shrinksToFitTheScreen_data() {
    QTest::addColumn<QRect>("available");
    QTest::newRow("1280x1024 at 200 %") << QRect(0, 0, 640, 492);
    QTest::newRow("1920x1080 at 250 %") << QRect(0, 0, 768, 416);
    QTest::newRow("1280x1024 at 250 %") << QRect(0, 0, 512, 393);
  }
  void shrinksToFitTheScreen() {
    QFETCH(QRect, available);
    Open(kSix);
    const QSize frame(8, 30);
    const DialogFit fit = FitDialog({available.x(), available.y(), available.width(), available.height()},
                                    frame.width(), frame.height(), 1);
    QVERIFY(fit.shorter > 0);
    dialog_->Fit(fit);
    QCoreApplication::processEvents();
    QVERIFY(dialog_->width() + frame.width() <= available.width());
    QVERIFY(dialog_->height() + frame.height() <= available.height());
    const QRect client = dialog_->rect();
    for (const char* name : {"bbOK", "bbCancel"}) {
      QCOMPARE(Part(name)->size(), QSize(90, 25));
      QVERIFY(client.contains(Part(name)->geometry()));
    }
    auto* panel = Part<QFrame>("CurveDataGroup");
    QVERIFY(client.contains(panel->geometry().adjusted(0, 0, -1, 0)));
    for (const char* name : {"bbUP", "bbDown"}) {
      QCOMPARE(Part(name)->size(), QSize(33, 25));
      QVERIFY(panel->rect().contains(Part(name)->geometry()));
    }
    QCOMPARE(Grid()->height(), 97);
    QVERIFY(Part("bbUP")->geometry().left() > Grid()->geometry().right());
    QCOMPARE(Grid()->columnWidth(1), 192 - fit.narrower);
    // The title row and four field rows in view, no scroll bar across.
    QCOMPARE(Grid()->rowViewportPosition(3) + Grid()->rowHeight(3) <= Grid()->viewport()->height(), true);
    QVERIFY(!Grid()->horizontalScrollBar()->isVisible());
    auto* picture = Part<CurvePicture>("Image1");
    QCOMPARE(picture->geometry(), QRect(fit.picture.x, fit.picture.y, fit.picture.width, fit.picture.height));
    QVERIFY(picture->geometry().bottom() < panel->geometry().top());

  }

  // A window larger than the screen's available area keeps its title bar on that area.
  void windowIsPlacedWithItsTitleBarOnTheScreen_data() {
    QTest::addColumn<QRect>("available");
    QTest::addColumn<bool>("centredAcross");
    QTest::addColumn<bool>("centredDown");
    QTest::newRow("fits: centred") << QRect(0, 0, 1280, 1024) << true << true;
    QTest::newRow("1280x1024 at scale 2") << QRect(0, 0, 640, 512) << true << false;
    QTest::newRow("below a panel") << QRect(0, 30, 640, 482) << true << false;
    QTest::newRow("too small both ways") << QRect(20, 10, 400, 300) << false << false;
  }
  void windowIsPlacedWithItsTitleBarOnTheScreen() {
    QFETCH(QRect, available);
    QFETCH(bool, centredAcross);
    QFETCH(bool, centredDown);
    Open(kSix);
    PlaceOnScreen(*dialog_, available);
    const QRect frame = dialog_->frameGeometry();
    // Centred to the pixel, rounding towards the top left; else at the area's edge.
    if (centredAcross)
      QCOMPARE(frame.left() - available.left(), (available.width() - frame.width()) / 2);
    else
      QCOMPARE(frame.left(), available.left());
    if (centredDown)
      QCOMPARE(frame.top() - available.top(), (available.height() - frame.height()) / 2);
    else
      QCOMPARE(frame.top(), available.top());
    QVERIFY(available.contains(frame.topLeft()));
  }
};

int main(int argc, char** argv) {
  Application app(argc, argv);
  HDOptTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "hdopt_test.moc"
