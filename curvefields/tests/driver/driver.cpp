// Test-only Qt plugin: loaded into the unchanged curvefields by the end-to-end test
// (QT_QPA_GENERIC_PLUGINS=curvefieldsdriver), it plays the user. CURVEFIELDS_DRIVE lists
// steps separated by commas, each done once its window is on screen:
//   box:ok, box:cancel          print the message box ("BOX", caption, text, "END") and
//                               press the button
//   dialog:ok, dialog:cancel    press the dialog's OK or Cancel
//   dialog:close                close the dialog as its close box does
// A run that stalls ends with status 99.

#include <QApplication>
#include <QGenericPlugin>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

namespace {

class Driver : public QObject {
 public:
  Driver() : steps_(qEnvironmentVariable("CURVEFIELDS_DRIVE").split(u',', Qt::SkipEmptyParts)) {
    auto* poll = new QTimer(this);
    connect(poll, &QTimer::timeout, this, [this] { Step(); });
    poll->start(20);
    QTimer::singleShot(20000, this, [] {
      std::fputs("DRIVER STALLED\n", stdout);
      std::fflush(stdout);
      std::_Exit(99);
    });
  }

 private:
  static QWidget* Shown(const QString& name) {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible() && w->objectName() == name) return w;
    return nullptr;
  }

  static QMessageBox* ShownBox() {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) return box;
    return nullptr;
  }

  void Step() {
    if (steps_.isEmpty()) return;
    const QString step = steps_.first();
    if (step.startsWith(QStringLiteral("box:"))) {
      QMessageBox* box = ShownBox();
      if (!box) return;
      steps_.removeFirst();
      std::printf("BOX\n%s\n%s\nEND\n", box->windowTitle().toUtf8().constData(),
                  box->text().toUtf8().constData());
      std::fflush(stdout);
      box->button(step == QStringLiteral("box:ok") ? QMessageBox::Ok : QMessageBox::Cancel)->click();
      return;
    }
    QWidget* dialog = Shown(QStringLiteral("THDOpt"));
    if (!dialog || ShownBox()) return;
    steps_.removeFirst();
    if (step == QStringLiteral("dialog:close")) {
      dialog->close();
      return;
    }
    const QString name = step == QStringLiteral("dialog:ok") ? QStringLiteral("bbOK")
                                                             : QStringLiteral("bbCancel");
    if (auto* button = dialog->findChild<QPushButton*>(name)) button->click();
  }

  QStringList steps_;
};

}  // namespace

class DriverPlugin : public QGenericPlugin {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "driver.json")

 public:
  QObject* create(const QString&, const QString&) override { return new Driver(); }
};

#include "driver.moc"
