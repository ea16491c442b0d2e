#include "application.h"

#include <QIcon>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <utility>

#include "field_grid.h"

namespace {

ErrorBoxHook error_box_hook;

QMessageBox::StandardButton AskUser(const QString& caption, const QString& text) {
  if (error_box_hook) return error_box_hook(caption, text);
  QMessageBox box(QMessageBox::Critical, caption, text, QMessageBox::Ok | QMessageBox::Cancel);
  // A message box shows its text as it is: a path holding "<b>" stays "<b>", and the
  // line breaks stay line breaks.
  box.setTextFormat(Qt::PlainText);
  box.setDefaultButton(QMessageBox::Ok);
  box.setEscapeButton(QMessageBox::Cancel);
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
  if (AskUser(QCoreApplication::applicationName(), ErrorBoxText(message)) == QMessageBox::Ok)
    return;
  // Ends here and now: no further handler, no destructor of the dialog, nothing written.
  std::fflush(nullptr);
  std::_Exit(0);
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
