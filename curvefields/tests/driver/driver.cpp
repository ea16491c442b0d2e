// Test-only Qt plugin: loaded into the unchanged curvefields by the dialog's end-to-end
// test (QT_QPA_GENERIC_PLUGINS=curvefieldsdriver). The test plays the user through the X
// server; this plugin stands in for what its bare X server lacks:
//   - a reader of message boxes: each box, once shown, is printed to standard output as
//     "BOX", its caption, its text and "END", one a line (wine's relay trace does the same
//     for the Windows program);
//   - the window manager: Alt+F4 asks the active window to close, as its close box does.
// A run that stalls ends with status 99.

#include <QApplication>
#include <QGenericPlugin>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

class Driver : public QObject {
 public:
  Driver() {
    auto* poll = new QTimer(this);
    connect(poll, &QTimer::timeout, this, [this] { PrintNewBoxes(); });
    poll->start(20);
    qApp->installEventFilter(this);
    QTimer::singleShot(60000, this, [] {
      std::fputs("DRIVER STALLED\n", stdout);
      std::fflush(stdout);
      std::_Exit(99);
    });
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_F4 || key->modifiers() != Qt::AltModifier) return false;
    QWidget* window = QApplication::activeWindow();
    for (QWidget* w : QApplication::topLevelWidgets())
      if (!window && w->isVisible()) window = w;
    if (window) window->close();
    return true;
  }

 private:
  void PrintNewBoxes() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* box = qobject_cast<QMessageBox*>(w);
      if (!box || !box->isVisible()) continue;
      bool seen = false;
      for (const QPointer<QMessageBox>& old : printed_) seen = seen || old == box;
      if (seen) continue;
      printed_.emplace_back(box);
      std::printf("BOX\n%s\n%s\nEND\n", box->windowTitle().toUtf8().constData(),
                  box->text().toUtf8().constData());
      std::fflush(stdout);
    }
  }

  std::vector<QPointer<QMessageBox>> printed_;
};

}  // namespace

class DriverPlugin : public QGenericPlugin {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "driver.json")

 public:
  QObject* create(const QString&, const QString&) override { return new Driver(); }
};

#include "driver.moc"
