// curvefields: the curve data fields dialog. No arguments; exit status 0 on every end.

#include <QDir>
#include <QGuiApplication>
#include <QScreen>

#include <string>

#include "application.h"
#include "hdopt.h"
#include "platform/os.h"
#include "screen_placement.h"
#include "settings.h"
#include "window_placement.h"

namespace {

// The settings file beside the program. The platform's one say in it, the separator
// before "CvDisp.cfg", comes from Qt: '\\' on Windows, '/' elsewhere.
std::string SettingsFile() {
  const char separator = QDir::separator().toLatin1();
  return settings::SettingsPath(settings::ProgramFolder(platform::program_path()), separator);
}

}  // namespace

int main(int argc, char** argv) {
  Application app(argc, argv);
  THDOpt dialog(SettingsFile());
  if (const QScreen* screen = DialogScreen()) {
    // On a small screen or at a large scale the dialog shrinks its picture to fit.
    const QRect available = screen->availableGeometry();
    const QSize frame = FrameExtra(dialog);
    dialog.Fit(FitDialog({available.x(), available.y(), available.width(), available.height()}, frame.width(),
                         frame.height(), 1));
    PlaceOnScreen(dialog, available);
  }
  dialog.show();
  app.exec();
  return 0;
}
