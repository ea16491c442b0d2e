/*
 * Shows the settings file as a three-column grid and writes it back on OK. The settings list and
 * the grid run in parallel: line i of the list is row i of the grid, so a move swaps both, while
 * typed and toggled cells stay in the grid until SaveSettings builds them into the lines. The
 * constructor wires the signals through Guarded and then loads. The list and the path sit at file
 * scope and are shared with callers through the accessors.
 */
#include "hdopt.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QIcon>

#include "application.h"

THDOpt* HDOpt = nullptr;

namespace {

settings::SettingsList cv_disp_list;
std::string cv_disp_path;
QString program_folder;  // empty: the executable's folder

// The result ends in a separator so that a relative path can be appended: "/opt/x" becomes
// "/opt/x/". Asking for the executable's folder needs the application object to exist already.
std::string ProgramFolder() {
  QString folder = program_folder;
  if (folder.isEmpty()) folder = QDir::toNativeSeparators(QCoreApplication::applicationDirPath());
  if (!folder.endsWith(QDir::separator()) && !folder.endsWith(u'/')) folder += QDir::separator();
  return QFile::encodeName(folder).toStdString();
}

QByteArray Bytes(const std::string& text) {
  return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

// Borrows the bytes without copying, so the array must outlive the view and stay unchanged
// meanwhile.
std::string_view View(const QByteArray& bytes) {
  return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

}  // namespace

settings::SettingsList& CvDispList() { return cv_disp_list; }
const std::string& CvDispPath() { return cv_disp_path; }
// Takes effect at the next LoadSettings; since the constructor loads, call this before creating
// the dialog.
void SetProgramFolder(const QString& folder) { program_folder = folder; }

THDOpt::THDOpt(QWidget* parent) : QWidget(parent) {
  setupUi(this);
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint);
  setFixedSize(516, 634);

  // Tahoma at 11 pixels; where Tahoma is missing, the closest common sans serif.
  QFont face = font();
  face.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans"),
                    QStringLiteral("Liberation Sans"), QStringLiteral("Arial")});
  face.setStyleHint(QFont::SansSerif);
  face.setPixelSize(11);
  setFont(face);

  Image1->load(QStringLiteral(":/curve.svg"));
  bbOK->setIcon(QIcon(QStringLiteral(":/ok.svg")));
  bbCancel->setIcon(QIcon(QStringLiteral(":/cancel.svg")));
  bbUP->setIcon(QIcon(QStringLiteral(":/up.svg")));
  bbDown->setIcon(QIcon(QStringLiteral(":/down.svg")));

  connect(bbOK, &QPushButton::clicked, this, [this] { Guarded([this] { bbOKClick(); }); });
  connect(bbCancel, &QPushButton::clicked, this, [this] { Guarded([this] { bbCancelClick(); }); });
  connect(bbUP, &QPushButton::clicked, this, [this] { Guarded([this] { bbUPClick(); }); });
  connect(bbDown, &QPushButton::clicked, this, [this] { Guarded([this] { bbDownClick(); }); });
  connect(sgCvData, &TCvGrid::selectCell, this, [this](int col, int row) {
    Guarded([&] {
      bool can_select = true;
      sgCvDataSelectCell(col, row, can_select);
    });
  });
  connect(sgCvData, &TCvGrid::mouseDown, this,
          [this](Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y) {
            Guarded([&] { sgCvDataMouseDown(button, shift, x, y); });
          });
  connect(sgCvData, &TCvGrid::keyPress, this,
          [this](QChar& key) { Guarded([&] { sgCvDataKeyPress(key); }); });

  // An error here is shown before the dialog is; after OK the dialog opens as designed.
  Guarded([this] { FormCreate(); });
}

THDOpt::~THDOpt() { FormDestroy(); }

void THDOpt::FormCreate() {
  // The name is the caption of the error box, so it is set before loading, which may fail.
  QCoreApplication::setApplicationName(QStringLiteral("Horizontal Design Options"));
  LoadSettings();
}

void THDOpt::FormDestroy() { cv_disp_list.Clear(); }

void THDOpt::LoadSettings() {
  // OK stays off unless the file was read, so that an unreadable file is never replaced.
  bbOK->setEnabled(false);
  // Stored before the read and used again by SaveSettings, so a later SetProgramFolder does not
  // redirect the save.
  cv_disp_path = settings::SettingsPath(ProgramFolder(), QDir::separator().toLatin1());
  const std::string bytes = settings::ReadSettingsFile(cv_disp_path);
  cv_disp_list.Load(bytes);

  const int lines = cv_disp_list.Count();
  sgCvData->SetRowCount(lines);
  for (int i = 0; i < lines; ++i) {
    const std::array<std::string, 3> cells = settings::RowCells(cv_disp_list.Line(i));
    for (int col = 0; col < 3; ++col) sgCvData->SetCellBytes(col, i, Bytes(cells[static_cast<std::size_t>(col)]));
  }
  // Reached only when nothing above threw.
  bbOK->setEnabled(true);
}

void THDOpt::SaveSettings() {
  const int total = cv_disp_list.Count();
  for (int i = 0; i < total; ++i) {
    // The three arrays are named locals because the views passed to BuildValue point into them.
    const QByteArray c0 = sgCvData->CellBytes(0, i);
    const QByteArray c1 = sgCvData->CellBytes(1, i);
    const QByteArray c2 = sgCvData->CellBytes(2, i);
    cv_disp_list.StoreValue(i, settings::BuildValue(View(c0), View(c1), View(c2)));
  }
  settings::WriteSettingsFile(cv_disp_path, cv_disp_list.Bytes());
}

void THDOpt::bbOKClick() {
  // If saving throws, close is skipped and the dialog stays open with the edits still in the grid.
  SaveSettings();
  close();
}

void THDOpt::bbCancelClick() { close(); }

void THDOpt::bbUPClick() {
  const int row = sgCvData->Row();
  // The target is not checked here; the limits come from the button states that sgCvDataSelectCell
  // sets.
  ExchangeRow(row, row - 1);
}

void THDOpt::bbDownClick() {
  const int row = sgCvData->Row();
  ExchangeRow(row, row + 1);
}

// Swaps the line and its cells together, because SaveSettings pairs them by index.
void THDOpt::ExchangeRow(int source, int target) {
  const int col = sgCvData->Col();
  sgCvData->SetEditing(false);
  cv_disp_list.ExchangeLines(target, source);
  for (int c = 0; c < 3; ++c) sgCvData->ExchangeCells(c, target, source);
  // The selection follows the moved row, so pressing the button again carries the same field
  // further.
  sgCvData->SelectCell(col, target);
}

void THDOpt::Toggle() {
  const int col = sgCvData->Col();
  const int row = sgCvData->Row();
  if (col < 0 || row < 0) return;
  // Only the exact text "Off" turns to "On"; anything else, an empty cell included, turns to
  // "Off".
  const bool off = sgCvData->Cell(col, row) == QStringLiteral("Off");
  sgCvData->SetCell(col, row, off ? QStringLiteral("On") : QStringLiteral("Off"));
}

void THDOpt::sgCvDataKeyPress(QChar& key) {
  if (sgCvData->Col() == 2 && key == u' ') Toggle();
}

void THDOpt::sgCvDataMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers, int, int) {
  if (sgCvData->Row() != 1 && sgCvData->Col() == 2 && button == Qt::LeftButton) Toggle();
}

void THDOpt::sgCvDataSelectCell(int col, int row, bool&) {
  sgCvData->SetEditing(col == 1);
  // A move is offered only between lines that the settings list holds: after a failed
  // read the list is empty and the design rows cannot move.
  const int lines = cv_disp_list.Count();
  // With five lines and five rows, among rows 1 to 4 Up is on at 3 and 4 and Down at 2 and 3. Row
  // 1 therefore keeps its place and row 2 cannot rise above it.
  bbUP->setEnabled(row != 1 && row != 2 && row < lines);
  bbDown->setEnabled(row != 1 && row != sgCvData->RowCount() - 1 && row + 1 < lines);
}
