#pragma once
// The curve data fields dialog: the picture, the grid of the settings file, OK and Cancel,
// and Up and Down for moving field rows. The grid's state and rules are a FieldGrid; the
// dialog shows it in its widgets and hands it what the user does.

#include <QHash>
#include <QRect>
#include <QWidget>

#include <string>

#include "field_grid.h"
#include "ui_hdopt.h"
#include "window_placement.h"

class THDOpt : public QWidget {
  Q_OBJECT

 public:
  // settings_path: the settings file, read now and written on OK. An error while reading
  // it is shown in the error box before the constructor returns (FormCreate).
  explicit THDOpt(std::string settings_path, QWidget* parent = nullptr);
  ~THDOpt() override;

  // The grid's state, for reading.
  const FieldGrid& Fields() const { return fields_; }

  // Moves grid row source to row target and back (FieldGrid::ExchangeRow), then makes row
  // target current in the view as a user's move would. Rows count from the title row, 0.
  void ExchangeRow(int source, int target);

  // Lays the dialog out shrunk as fit says (FitDialog), the picture scaled to its place.
  void Fit(const DialogFit& fit);

 protected:
  void changeEvent(QEvent* event) override;

 private slots:
  void FormCreate();
  void bbOKClick();
  void bbCancelClick();
  void bbUPClick();
  void bbDownClick();
  void sgCvDataKeyPress(QChar key);
  // A key of the grid's key table that is no step: F2, Esc in the editor, Alt+Up, Alt+Down.
  void sgCvDataKeyDown(FieldGrid::KeyStroke stroke, FieldGrid::KeyFocus focus);
  void sgCvDataMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
  // The grid is about to make cell (row, col) current; row 0 is the title row.
  void sgCvDataSelectCell(int row, int col);

 private:
  class ShowOnExit;

  void LoadSettings();
  // False when the user kept another program's change to the file: nothing was written.
  bool SaveSettings();
  // Shows the FieldGrid's state: cells and editor in the grid, which buttons are enabled.
  void ShowFields();
  void ShowButtons();
  void ShowGlyphs();

  Ui::THDOpt ui_;
  QHash<QWidget*, QRect> design_;  // every control's place in the form, at its designed size
  FieldGrid fields_;
  const std::string settings_path_;
};
