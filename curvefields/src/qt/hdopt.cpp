#include "hdopt.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFont>
#include <QIcon>
#include <QPainter>
#include <QPushButton>
#include <QSvgRenderer>

#include <utility>

#include "accessible_text.h"
#include "application.h"
#include "system_colours.h"

namespace {

QString Text(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// A glyph in one colour at ratio times its 16 pixels: its ink painted in colour.
QPixmap GlyphIn(const QString& file, const QColor& colour, int ratio) {
  QImage image(16 * ratio, 16 * ratio, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  {
    QPainter painter(&image);
    QSvgRenderer(file).render(&painter);
  }
  QPixmap pixmap = QPixmap::fromImage(Tinted(InkOf(image), colour));
  pixmap.setDevicePixelRatio(ratio);
  return pixmap;
}

}  // namespace

// Shows the FieldGrid's state when a handler ends, also when it ends in an error: the
// error box then comes up over what the FieldGrid holds.
class THDOpt::ShowOnExit {
 public:
  explicit ShowOnExit(THDOpt& dialog) : dialog_(dialog) {}
  ShowOnExit(const ShowOnExit&) = delete;
  ShowOnExit& operator=(const ShowOnExit&) = delete;
  ~ShowOnExit() { dialog_.ShowFields(); }

 private:
  THDOpt& dialog_;
};

THDOpt::THDOpt(std::string settings_path, QWidget* parent)
    : QWidget(parent), settings_path_(std::move(settings_path)) {
  ui_.setupUi(this);
  for (QWidget* control : findChildren<QWidget*>()) design_.insert(control, control->geometry());
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint);
  setWindowTitle(QString::fromUtf8(FieldGrid::kDialogCaption));
  setFixedSize(516, 634);

  // Tahoma at 11 pixels; where Tahoma is missing, the closest common sans serif.
  QFont face = font();
  face.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans"),
                    QStringLiteral("Liberation Sans"), QStringLiteral("Arial")});
  face.setStyleHint(QFont::SansSerif);
  face.setPixelSize(11);
  setFont(face);
  // The buttons are auto-default in the form: Enter presses the focused one, as Space
  // does, and the style marks the focused one. Outside a QDialog none is ever the default.

  ui_.Image1->load(QStringLiteral(":/curve.svg"));
  ui_.Image1->SetSource([this] { return picture::ViewOf(fields_); });
  ShowGlyphs();
  // Icon-only buttons: their names for screen readers, and the same words as their tips.
  const std::pair<QPushButton*, std::string_view> names[] = {{ui_.bbOK, accessible::kOkName},
                                                             {ui_.bbCancel, accessible::kCancelName},
                                                             {ui_.bbUP, accessible::kUpName},
                                                             {ui_.bbDown, accessible::kDownName}};
  for (const auto& [button, name] : names) {
    button->setAccessibleName(Text(name));
    button->setToolTip(Text(name));
  }
  ui_.Image1->setAccessibleName(Text(accessible::kPictureName));
  ui_.CurveDataGroup->setAccessibleName(Text(accessible::kPanelName));
  ui_.sgCvData->setAccessibleName(Text(accessible::kGridName));
  ui_.Image1->setAccessibleDescription(Text(accessible::kPictureDescription));

  ui_.sgCvData->SetFields(fields_);

  connect(ui_.bbOK, &QPushButton::clicked, this, [this] { Guarded([this] { bbOKClick(); }); });
  connect(ui_.bbCancel, &QPushButton::clicked, this, [this] { Guarded([this] { bbCancelClick(); }); });
  connect(ui_.bbUP, &QPushButton::clicked, this, [this] { Guarded([this] { bbUPClick(); }); });
  connect(ui_.bbDown, &QPushButton::clicked, this, [this] { Guarded([this] { bbDownClick(); }); });
  connect(ui_.sgCvData, &CvGrid::selectCell, this,
          [this](int row, int col) { Guarded([&] { sgCvDataSelectCell(row, col); }); });
  connect(ui_.sgCvData, &CvGrid::mouseDown, this,
          [this](Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y) {
            Guarded([&] { sgCvDataMouseDown(button, shift, x, y); });
          });
  connect(ui_.sgCvData, &CvGrid::keyPress, this,
          [this](QChar key) { Guarded([&] { sgCvDataKeyPress(key); }); });
  connect(ui_.sgCvData, &CvGrid::keyDown, this, [this](FieldGrid::KeyStroke stroke, FieldGrid::KeyFocus focus) {
    Guarded([&] { sgCvDataKeyDown(stroke, focus); });
  });
  // A press on a field's symbol moves the current cell to its row as any move does.
  connect(ui_.Image1, &CurvePicture::fieldPressed, this,
          [this](int row) { Guarded([&] { ui_.sgCvData->SelectCell(row, fields_.Col()); }); });

  // An error here is shown before the dialog is; after OK the dialog opens as designed.
  Guarded([this] { FormCreate(); });
  // The grid has the focus at the start, on its current cell: a first key never presses
  // a button.
  ui_.sgCvData->setFocus(Qt::OtherFocusReason);
}

THDOpt::~THDOpt() {
  // The widgets show fields_ to the last: they go first, while it still exists (QWidget's
  // own destructor would delete them only after the members).
  qDeleteAll(findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
}

void THDOpt::Fit(const DialogFit& fit) {
  setFixedSize(kDesignWidth - fit.narrower, kDesignHeight - fit.shorter);
  ui_.Image1->setGeometry(fit.picture.x, fit.picture.y, fit.picture.width, fit.picture.height);
  const std::pair<QWidget*, Follows> controls[] = {
      {ui_.bbOK, Follows::BottomRight}, {ui_.bbCancel, Follows::BottomRight},
      {ui_.CurveDataGroup, Follows::BottomWidth}, {ui_.sgCvData, Follows::Width},
      {ui_.bbUP, Follows::Right}, {ui_.bbDown, Follows::Right}};
  // The columns first: a grid narrowed before them would count on a scroll bar across.
  ui_.sgCvData->SetLabelNarrower(fit.narrower);
  for (const auto& [control, follows] : controls) {
    const QRect d = design_.value(control);
    const ScreenRect r = Fitted({d.x(), d.y(), d.width(), d.height()}, follows, fit);
    control->setGeometry(r.x, r.y, r.width, r.height);
  }
}

void THDOpt::changeEvent(QEvent* event) {
  if (event->type() == QEvent::PaletteChange) ShowGlyphs();
  QWidget::changeEvent(event);
}

void THDOpt::ShowGlyphs() {
  const std::pair<QPushButton*, QString> glyphs[] = {{ui_.bbOK, QStringLiteral(":/ok.svg")},
                                                     {ui_.bbCancel, QStringLiteral(":/cancel.svg")},
                                                     {ui_.bbUP, QStringLiteral(":/up.svg")},
                                                     {ui_.bbDown, QStringLiteral(":/down.svg")}};
  const bool high_contrast = UsesHighContrast(palette());
  for (const auto& [button, file] : glyphs) {
    if (!high_contrast) {
      button->setIcon(QIcon(file));
      continue;
    }
    // High contrast: the glyphs in the button-text colour, greyed in the disabled one.
    QIcon icon;
    for (const int ratio : {1, 2}) {
      icon.addPixmap(GlyphIn(file, palette().color(QPalette::Active, QPalette::ButtonText), ratio), QIcon::Normal);
      icon.addPixmap(GlyphIn(file, palette().color(QPalette::Disabled, QPalette::ButtonText), ratio),
                     QIcon::Disabled);
    }
    button->setIcon(icon);
  }
}

void THDOpt::FormCreate() {
  QCoreApplication::setApplicationName(QString::fromUtf8(FieldGrid::kApplicationTitle));
  LoadSettings();
}

void THDOpt::LoadSettings() {
  const ShowOnExit show(*this);
  fields_.LoadSettings(settings_path_);
}

bool THDOpt::SaveSettings() {
  return fields_.SaveSettings(
      [](const std::string& question) { return AskToOverwrite(QString::fromLocal8Bit(question)); });
}

void THDOpt::ShowFields() {
  ui_.sgCvData->ShowFields();
  ui_.Image1->ShowFields();
  ShowButtons();
}

void THDOpt::ShowButtons() {
  ui_.bbOK->setEnabled(fields_.OkEnabled());
  const std::pair<QPushButton*, bool> arrows[] = {{ui_.bbUP, fields_.UpEnabled()},
                                                  {ui_.bbDown, fields_.DownEnabled()}};
  for (const auto& [arrow, enabled] : arrows) {
    // A focused arrow that turns disabled gives the focus back to the grid; Qt would hand
    // it on to the next control, the other arrow, where the next key would undo the move.
    if (!enabled && focusWidget() == arrow) ui_.sgCvData->setFocus(Qt::OtherFocusReason);
    arrow->setEnabled(enabled);
  }
}

void THDOpt::bbOKClick() {
  // Kept another program's change: the dialog stays open with the user's edits.
  if (SaveSettings()) close();
}

void THDOpt::bbCancelClick() { close(); }

void THDOpt::bbUPClick() {
  if (fields_.UpEnabled()) ExchangeRow(fields_.Row(), fields_.Row() - 1);
}

void THDOpt::bbDownClick() {
  if (fields_.DownEnabled()) ExchangeRow(fields_.Row(), fields_.Row() + 1);
}

void THDOpt::ExchangeRow(int source, int target) {
  const ShowOnExit show(*this);
  fields_.ExchangeRow(source, target);
  ui_.sgCvData->ShowFields();
  // The FieldGrid made row target current; the view moves there as any move does, asking.
  ui_.sgCvData->SelectCell(fields_.Row(), fields_.Col());
}

void THDOpt::sgCvDataKeyPress(QChar key) {
  const ShowOnExit show(*this);
  fields_.KeyPress(key.unicode());
}

void THDOpt::sgCvDataKeyDown(FieldGrid::KeyStroke stroke, FieldGrid::KeyFocus focus) {
  const ShowOnExit show(*this);
  const FieldGrid::KeyDecision decision = fields_.KeyDown(stroke, focus);
  ui_.sgCvData->ShowFields();
  // A moved row: the view moves with it as after Up and Down, asking.
  if (decision.action == FieldGrid::KeyAction::MoveUp || decision.action == FieldGrid::KeyAction::MoveDown)
    ui_.sgCvData->SelectCell(fields_.Row(), fields_.Col());
  ui_.sgCvData->FollowKey(decision);
}

void THDOpt::sgCvDataMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers, int x, int y) {
  const ShowOnExit show(*this);
  using Button = FieldGrid::MouseButton;
  const FieldGrid::Cell at = ui_.sgCvData->CellAt(x, y);
  fields_.MouseDown(button == Qt::LeftButton    ? Button::Left
                    : button == Qt::RightButton ? Button::Right
                                                : Button::Middle,
                    at.row, at.col);
}

void THDOpt::sgCvDataSelectCell(int row, int col) {
  fields_.SelectCell(row, col);
  // The view is about to move: only the editing switch and the buttons follow now.
  ui_.sgCvData->ShowEditing();
  ui_.Image1->ShowFields();
  ShowButtons();
}
