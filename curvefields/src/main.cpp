// curvefields: the curve data fields dialog. No arguments; exit status 0 on every end.

#include <QGuiApplication>
#include <QScreen>
#include <QStyle>

#include "application.h"
#include "hdopt.h"

int main(int argc, char** argv) {
  Application app(argc, argv);
  HDOpt = new THDOpt();
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    HDOpt->setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, HDOpt->size(),
                                           screen->availableGeometry()));
  HDOpt->show();
  app.exec();
  delete HDOpt;
  HDOpt = nullptr;
  return 0;
}
