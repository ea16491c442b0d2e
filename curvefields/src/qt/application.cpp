#include "application.h"

#include <QIcon>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <utility>

#include "field_grid.h"

namespace {

ErrorBoxHook error_box_hook;

// The modal box in the error box's style: the application's title as caption, the text as
// it is (a path holding "<b>" stays "<b>", and the line breaks stay line breaks).
QMessageBox::StandardButton AskUser(const QString& text, QMessageBox::Icon icon, QMessageBox::StandardButtons buttons,
                                    QMessageBox::StandardButton default_button,
                                    QMessageBox::StandardButton escape_button) {
  const QString caption = QCoreApplication::applicationName();
  if (error_box_hook) return error_box_hook(caption, text);
  QMessageBox box(icon, caption, text, buttons);
  box.setTextFormat(Qt::PlainText);
  box.setDefaultButton(default_button);
  box.setEscapeButton(escape_button);
  return static_cast<QMessageBox::StandardButton>(box.exec());
}

}  // namespace

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
  setWindowIcon(QIcon(QStringLiteral(":/app.svg")));
}

bool Application::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& e) {
    ShowError(QString::fromLocal8Bit(e.what()));
  } catch (...) {
    ShowError(QStringLiteral("Unknown error"));
  }
  return false;
}

QString ErrorBoxText(const QString& message) {
  return QString::fromStdString(FieldGrid::ErrorBoxText(message.toStdString()));
}

void ShowError(const QString& message) {
  if (AskUser(ErrorBoxText(message), QMessageBox::Critical, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok,
              QMessageBox::Cancel) == QMessageBox::Ok)
    return;
  // Ends here and now: no further handler, no destructor of the dialog, nothing written.
  std::fflush(nullptr);
  std::_Exit(0);
}

bool AskToOverwrite(const QString& question) {
  // No, the default, keeps the other program's change: a stray Enter loses nothing.
  return AskUser(question, QMessageBox::Warning, QMessageBox::Yes | QMessageBox::No, QMessageBox::No,
                 QMessageBox::No) == QMessageBox::Yes;
}

void Guarded(const std::function<void()>& handler) {
  try {
    handler();
  } catch (const std::exception& e) {
    ShowError(QString::fromLocal8Bit(e.what()));
  } catch (...) {
    ShowError(QStringLiteral("Unknown error"));
  }
}

void SetErrorBoxHook(ErrorBoxHook hook) { error_box_hook = std::move(hook); }
