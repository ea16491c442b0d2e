#pragma once
// The curve data fields dialog: the picture, the grid of the settings file, OK and Cancel,
// and Up and Down for moving field rows.

#include <QString>
#include <QWidget>

#include <string>

#include "settings.h"
#include "ui_hdopt.h"

class THDOpt : public QWidget, public Ui::THDOpt {
  Q_OBJECT

 public:
  explicit THDOpt(QWidget* parent = nullptr);
  ~THDOpt() override;

  void FormCreate();
  void FormDestroy();
  void bbOKClick();
  void bbCancelClick();
  void bbUPClick();
  void bbDownClick();
  void ExchangeRow(int source, int target);
  void sgCvDataKeyPress(QChar& key);
  void sgCvDataMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
  void sgCvDataSelectCell(int col, int row, bool& can_select);

  // The dialog's side of the settings file: the list and the grid rows.
  void LoadSettings();
  void SaveSettings();

 private:
  void Toggle();
};

// The one dialog of the program.
extern THDOpt* HDOpt;

// The settings list and the file's path, held beside the dialog while it exists.
settings::SettingsList& CvDispList();
const std::string& CvDispPath();

// The folder in which the dialog looks for Settings/CvDisp.cfg. By default the folder of
// the program's executable; tests put their own files elsewhere.
void SetProgramFolder(const QString& folder);
