// Widget tests of the curve picture in the real dialog: what the user sees of each field's
// symbol as the grid changes, and what a press or a hover on a symbol does. Looks are read
// from the dialog's pixels against the drawing as Qt renders it, group by group.

#include <QDir>
#include <QFile>
#include <QHelpEvent>
#include <QLineEdit>
#include <QPainter>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QToolTip>
#include <QtTest>

#include <algorithm>
#include <map>
#include <set>
#include <memory>

#include "application.h"
#include "curve_picture.h"
#include "cv_grid.h"
#include "hdopt.h"
#include "picture_look.h"
#include "settings.h"
#include "window_placement.h"

namespace {

using picture_look::Name;
using picture_look::Seen;

picture_look::Rgb PixelRgb(QRgb c) { return {qRed(c), qGreen(c), qBlue(c)}; }

QByteArray Shipped() {
  QFile file(QStringLiteral(SHIPPED_SETTINGS));
  if (!file.open(QIODevice::ReadOnly)) qFatal("no shipped settings file");
  return file.readAll();
}

// The shipped file's keys in row order, row 1 first, and which are on.
struct ShippedField {
  QString key;
  bool on;
};
std::vector<ShippedField> ShippedFields() {
  std::vector<ShippedField> fields;
  const auto lines = Shipped().split('\n');
  for (qsizetype i = 1; i < lines.size(); ++i) {
    const QList<QByteArray> cells = lines[i].trimmed().split('|');
    if (cells.size() == 4) fields.push_back({QString::fromLatin1(cells[0]), cells[3] == "On"});
  }
  return fields;
}

}  // namespace

class CurvePictureTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<QTemporaryDir> dir_;
  std::unique_ptr<THDOpt> dialog_;
  QSvgRenderer drawing_{QStringLiteral(":/curve.svg")};
  QImage plain_;                  // the whole drawing as Qt renders it, nothing highlighted
  QImage road_;                   // the road and construction lines alone
  std::map<QString, QImage> ink_;  // each field group rendered alone, by Qt's own element path

  CurvePicture* Picture() const { return dialog_->findChild<CurvePicture*>(QStringLiteral("Image1")); }
  CvGrid* Grid() const { return dialog_->findChild<CvGrid*>(QStringLiteral("sgCvData")); }
  QPushButton* Button(const char* name) const { return dialog_->findChild<QPushButton*>(QString::fromLatin1(name)); }

  void Open(const QByteArray& bytes) {
    QVERIFY(QDir(dir_->path()).mkpath(QStringLiteral("Settings")));
    QFile file(dir_->filePath(QStringLiteral("Settings/CvDisp.cfg")));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
    file.close();
    const QString folder = QDir::toNativeSeparators(dir_->path()) + QDir::separator();
    dialog_ = std::make_unique<THDOpt>(
        settings::SettingsPath(QFile::encodeName(folder).toStdString(), QDir::separator().toLatin1()));
    dialog_->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog_.get()));
    QVERIFY(Picture());
  }

  const QImage& Ink(const QString& key) {
    const QString id = QStringLiteral("field-") + key;
    auto found = ink_.find(id);
    if (found != ink_.end()) return found->second;
    QImage image(plain_.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    drawing_.render(&painter, id, drawing_.boundsOnElement(id));
    painter.end();
    return ink_[id] = image;
  }

  // How the picture shows a field's group now: over the group's solid ink where no road
  // line runs beneath, mostly the selection colour (current), lighter than drawn (faded)
  // or as drawn (plain).
  QImage Shot() const { return Picture()->grab().toImage().convertToFormat(QImage::Format_ARGB32); }

  Seen Look(const QString& key) { return Look(key, Shot()); }
  Seen Look(const QString& key, const QImage& shot) {
    const QRgb highlight = Picture()->palette().color(QPalette::Highlight).rgb();
    const QImage& ink = Ink(key);
    picture_look::Tally tally;
    for (int y = 0; y < ink.height(); ++y) {
      for (int x = 0; x < ink.width(); ++x) {
        if (qAlpha(ink.pixel(x, y)) < 250 || picture_look::Lightness(PixelRgb(road_.pixel(x, y))) < 750) continue;
        tally.Add(PixelRgb(shot.pixel(x, y)), PixelRgb(plain_.pixel(x, y)), PixelRgb(highlight));
      }
    }
    return tally.Verdict();
  }

  // Every group of the shipped file as seen: current for current_key, faded for Off fields,
  // both for current_key when it is Off.
  void ExpectShippedLooks(const QString& current_key, const std::map<QString, bool>& switched = {}) {
    const QImage shot = Shot();
    for (const ShippedField& field : ShippedFields()) {
      bool on = field.on;
      if (auto it = switched.find(field.key); it != switched.end()) on = it->second;
      const Seen expected = field.key == current_key ? (on ? Seen::Current : Seen::CurrentFaded)
                            : on                     ? Seen::Plain
                                                     : Seen::Faded;
      const Seen seen = Look(field.key, shot);
      if (seen != expected)
        QFAIL(qPrintable(QStringLiteral("%1 is %2, expected %3").arg(field.key, Name(seen), Name(expected))));
    }
  }

  // A point on the key's symbol: a solid ink pixel of its group that no other group's ink
  // comes near, the middle one in reading order.
  QPoint OnSymbol(const QString& key) {
    const QImage& ink = Ink(key);
    std::vector<QPoint> clear;
    for (int y = 2; y < ink.height() - 2; ++y) {
      for (int x = 2; x < ink.width() - 2; ++x) {
        if (qAlpha(ink.pixel(x, y)) < 250) continue;
        bool alone = true;
        for (const ShippedField& other : ShippedFields()) {
          if (other.key == key) continue;
          const QImage& near = Ink(other.key);
          for (int dy = -5; dy <= 5 && alone; ++dy)
            for (int dx = -5; dx <= 5 && alone; ++dx)
              if (near.valid(x + dx, y + dy) && qAlpha(near.pixel(x + dx, y + dy)) > 0) alone = false;
          if (!alone) break;
        }
        if (alone) clear.emplace_back(x, y);
      }
    }
    if (clear.empty()) qFatal("no clear point on %s", qPrintable(key));
    return clear[clear.size() / 2];
  }

  QPoint CellCentre(int row, int col) const {
    return Grid()->visualRect(Grid()->model()->index(row - 1, col)).center();
  }
  void PressCell(int row, int col) {
    QTest::mousePress(Grid()->viewport(), Qt::LeftButton, {}, CellCentre(row, col));
    QTest::mouseRelease(Grid()->viewport(), Qt::LeftButton, {}, CellCentre(row, col));
  }
  void PressPicture(QPoint at, Qt::MouseButton button = Qt::LeftButton) {
    QTest::mousePress(Picture(), button, {}, at);
    QTest::mouseRelease(Picture(), button, {}, at);
  }
  void Key(Qt::Key key) { QTest::keyClick(QApplication::focusWidget(), key); }
  QLineEdit* Editor() const { return qobject_cast<QLineEdit*>(Grid()->Editor()); }
  QString State(int row) const { return Grid()->Cell(row, 2); }

  void ExpectCurrent(int row, int col) {
    QCOMPARE(Grid()->Row(), row);
    QCOMPARE(Grid()->Col(), col);
  }

 private slots:
  void initTestCase() {
    QVERIFY(drawing_.isValid());
    plain_ = QImage(drawing_.defaultSize(), QImage::Format_ARGB32);
    plain_.fill(Qt::white);
    QPainter painter(&plain_);
    drawing_.render(&painter);
    painter.end();
    road_ = QImage(plain_.size(), QImage::Format_ARGB32);
    road_.fill(Qt::white);
    painter.begin(&road_);
    drawing_.render(&painter, QStringLiteral("road"), drawing_.boundsOnElement(QStringLiteral("road")));
  }

  void init() {
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    SetErrorBoxHook([](const QString&, const QString&) { return QMessageBox::Ok; });
  }

  void cleanup() {
    dialog_.reset();
    SetErrorBoxHook({});
    dir_.reset();
  }

  void everyShippedFieldHasItsGroup() {
    Open(Shipped());
    for (const ShippedField& field : ShippedFields()) {
      const QString id = QStringLiteral("field-") + field.key;
      QVERIFY2(drawing_.elementExists(id), qPrintable(id));
      const auto& groups = Picture()->Map().Groups();
      QVERIFY2(std::count(groups.begin(), groups.end(), id.toStdString()) == 1, qPrintable(id));
    }
    QCOMPARE(Picture()->Map().GroupCount(), static_cast<int>(ShippedFields().size()));
  }

  void highlightFollowsTheCurrentRow_data() {
    QTest::addColumn<QList<Qt::Key>>("keys");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("key");
    QTest::newRow("at start") << QList<Qt::Key>{} << 1 << "RAD";
    QTest::newRow("down to an On field") << QList<Qt::Key>{Qt::Key_Down} << 2 << "DEFL";
    QTest::newRow("right stays on the row") << QList<Qt::Key>{Qt::Key_Down, Qt::Key_Right, Qt::Key_Right} << 2 << "DEFL";
    QTest::newRow("down to an Off field")
        << QList<Qt::Key>(9, Qt::Key_Down) << 10 << "ARCA";
    QTest::newRow("the last row") << QList<Qt::Key>(27, Qt::Key_Down) << 28 << "WIDV";
  }

  void highlightFollowsTheCurrentRow() {
    QFETCH(QList<Qt::Key>, keys);
    QFETCH(int, row);
    QFETCH(QString, key);
    Open(Shipped());
    Grid()->setFocus();
    for (Qt::Key k : keys) Key(k);
    QCOMPARE(Grid()->Row(), row);
    ExpectShippedLooks(key);
  }

  void pressOnACellMovesTheHighlight() {
    Open(Shipped());
    PressCell(3, 1);
    ExpectShippedLooks(QStringLiteral("TANI"));
    PressCell(2, 0);
    ExpectShippedLooks(QStringLiteral("DEFL"));
  }

  void togglesFadeAndUnfadeAtOnce() {
    Open(Shipped());
    const QString tani = QStringLiteral("TANI"), defl = QStringLiteral("DEFL");
    PressCell(3, 2);  // Tangent length in, On
    Key(Qt::Key_Space);
    QCOMPARE(State(3), QStringLiteral("Off"));
    ExpectShippedLooks(tani, {{tani, false}});  // highlighted and faded at once
    Key(Qt::Key_Space);
    ExpectShippedLooks(tani);
    Key(Qt::Key_Space);
    Key(Qt::Key_Up);
    ExpectShippedLooks(defl, {{tani, false}});
    PressCell(2, 2);  // a press on the current state cell toggles it
    QCOMPARE(State(2), QStringLiteral("Off"));
    Key(Qt::Key_Down);
    ExpectShippedLooks(tani, {{tani, false}, {defl, false}});
    Key(Qt::Key_Space);
    Key(Qt::Key_Down);
    ExpectShippedLooks(QStringLiteral("TANO"), {{defl, false}});
  }

  void highlightMovesWithItsRow() {
    Open(Shipped());
    PressCell(3, 0);
    QTest::mouseClick(Button("bbDown"), Qt::LeftButton);
    ExpectCurrent(4, 0);
    QCOMPARE(Grid()->Cell(4, 0), QStringLiteral("Tangent length in"));
    ExpectShippedLooks(QStringLiteral("TANI"));
    QTest::mouseClick(Button("bbUP"), Qt::LeftButton);
    QTest::mouseClick(Button("bbUP"), Qt::LeftButton);
    ExpectCurrent(2, 0);
    QCOMPARE(Grid()->Cell(2, 0), QStringLiteral("Tangent length in"));
    ExpectShippedLooks(QStringLiteral("TANI"));
  }

  void pressOnASymbolMakesItsRowCurrent_data() {
    QTest::addColumn<int>("startCol");
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("up");
    QTest::addColumn<bool>("down");
    QTest::newRow("label column keeps the editor") << 1 << "SPLO" << 6 << true << true;
    QTest::newRow("caption column") << 0 << "PINT" << 13 << true << true;
    QTest::newRow("the pinned first row") << 0 << "RAD" << 1 << false << false;
    QTest::newRow("row 2 cannot go up") << 1 << "DEFL" << 2 << false << true;
    QTest::newRow("the last row cannot go down") << 0 << "WIDV" << 28 << true << false;
    QTest::newRow("state column toggles nothing") << 2 << "TANO" << 4 << true << true;
  }

  void pressOnASymbolMakesItsRowCurrent() {
    QFETCH(int, startCol);
    QFETCH(QString, key);
    QFETCH(int, row);
    QFETCH(bool, up);
    QFETCH(bool, down);
    Open(Shipped());
    PressCell(3, startCol);  // Tangent length in, On
    const QString states = [this] {
      QString all;
      for (int r = 1; r < Grid()->RowCount(); ++r) all += State(r) + u' ';
      return all;
    }();
    PressPicture(OnSymbol(key));
    ExpectCurrent(row, startCol);
    QCOMPARE(Editor() != nullptr, startCol == 1);
    if (startCol == 1) QCOMPARE(Editor()->text(), Grid()->Cell(row, 1));
    QCOMPARE(Button("bbUP")->isEnabled(), up);
    QCOMPARE(Button("bbDown")->isEnabled(), down);
    QString after;
    for (int r = 1; r < Grid()->RowCount(); ++r) after += State(r) + u' ';
    QCOMPARE(after, states);
    ExpectShippedLooks(key);
  }

  void pressesThatPickNothing_data() {
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<int>("button");
    QTest::newRow("blank paper") << QPoint(480, 300) << int(Qt::LeftButton);
    QTest::newRow("a road edge") << QPoint(50, 460) << int(Qt::LeftButton);
    QTest::newRow("the curve start line's words") << QPoint(250, 395) << int(Qt::LeftButton);
    QTest::newRow("right button on a symbol") << QPoint(-1, -1) << int(Qt::RightButton);
    QTest::newRow("middle button on a symbol") << QPoint(-1, -1) << int(Qt::MiddleButton);
  }

  void pressesThatPickNothing() {
    QFETCH(QPoint, at);
    QFETCH(int, button);
    Open(Shipped());
    PressCell(5, 2);
    if (at == QPoint(-1, -1)) at = OnSymbol(QStringLiteral("SPLO"));
    PressPicture(at, Qt::MouseButton(button));
    ExpectCurrent(5, 2);
    QCOMPARE(State(5), QStringLiteral("On"));
    ExpectShippedLooks(QStringLiteral("SPLI"));
  }

  void unknownKeysHighlightNothing() {
    Open("HEAD|Data field|Label|Show\r\n"
         "XYZ|Something else|X|On\r\n"
         "rad|Radius|R|Off\r\n"
         "QQQ|Another|Q|Off\r\n");
    ExpectCurrent(1, 0);
    // Nothing is current in the picture; the radius, under its key in other letter case,
    // is off; fields the file does not list are drawn as they are.
    for (const ShippedField& field : ShippedFields()) {
      const Seen expected = field.key == QLatin1String("RAD") ? Seen::Faded : Seen::Plain;
      QCOMPARE(Name(Look(field.key)), Name(expected));
    }
    PressPicture(OnSymbol(QStringLiteral("RAD")));
    ExpectCurrent(2, 0);
    QCOMPARE(Name(Look(QStringLiteral("RAD"))), Name(Seen::CurrentFaded));  // it is Off
    PressPicture(OnSymbol(QStringLiteral("TANI")));  // no row has it
    ExpectCurrent(2, 0);
  }

  // A dialog shrunk to fit a small screen draws the whole picture smaller: a press on a
  // symbol where it is now drawn picks its row, and the highlight moves there.
  void shrunkPictureKeepsItsSymbols_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("row");
    QTest::newRow("R") << QStringLiteral("RAD") << 1;
    QTest::newRow("T") << QStringLiteral("TANI") << 3;
  }
  void shrunkPictureKeepsItsSymbols() {
    QFETCH(QString, key);
    QFETCH(int, row);
    Open(Shipped());
    dialog_->Fit(FitDialog({0, 0, 768, 416}, 0, 30, 1));  // 1920x1080 at 250 %
    const qreal scale = Picture()->Scale();
    QVERIFY(scale < 0.6);
    PressCell(Grid()->RowCount() - 1, 0);
    const QPoint on = (QPointF(OnSymbol(key)) * scale).toPoint();
    const QImage before = Shot();
    PressPicture(on);
    ExpectCurrent(row, 0);
    // The symbol pressed is drawn anew (in the selection colour), another one is not.
    const QImage after = Shot();
    const auto changed = [&](QPoint at) {
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
          if (before.pixel(at + QPoint(dx, dy)) != after.pixel(at + QPoint(dx, dy))) return true;
      return false;
    };
    QVERIFY(changed(on));
    const QString other = key == QStringLiteral("RAD") ? QStringLiteral("TANI") : QStringLiteral("RAD");
    QVERIFY(!changed((QPointF(OnSymbol(other)) * scale).toPoint()));
  }

  // Under a high-contrast palette the picture takes its colours from it: the background,
  // lines and symbols in the text colour, the current field in the highlight, fields
  // switched off in the disabled text colour; the buttons' glyphs in the button-text colour.
  void highContrastDrawsInThePalettesColours() {
    QPalette black;
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
      black.setColor(group, QPalette::Window, Qt::black);
      black.setColor(group, QPalette::Base, Qt::black);
      black.setColor(group, QPalette::Button, Qt::black);
      black.setColor(group, QPalette::Highlight, QColor(0x1a, 0xeb, 0xff));
      black.setColor(group, QPalette::HighlightedText, Qt::black);
      const QColor text = group == QPalette::Disabled ? QColor(0x3f, 0xf2, 0x3f) : QColor(Qt::white);
      for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        black.setColor(group, role, text);
    }
    Open(Shipped());
    const QImage designed = Shot();
    dialog_->setPalette(black);
    QVERIFY(Picture()->UsesSystemColours());
    const QImage shot = Shot();
    QVERIFY(shot != designed);

    // Nothing of the artwork's own colours is left: its red curve and magenta symbols (red
    // well above green) are gone, since every ink of this palette has as much green as red;
    // the background is the palette's.
    const auto reddish = [](const QImage& image) {
      int count = 0;
      for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) count += qRed(image.pixel(x, y)) > qGreen(image.pixel(x, y)) + 40;
      return count;
    };
    const auto blacks = [](const QImage& image) {
      int count = 0;
      for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) count += (image.pixel(x, y) & 0xffffff) == 0;
      return count;
    };
    QVERIFY(reddish(designed) > 500);
    QCOMPARE(reddish(shot), 0);
    QVERIFY(blacks(shot) > shot.width() * shot.height() / 2);

    // Field by field: the current one in the highlight, an Off one in the disabled text
    // colour, an On one in the text colour, over its solid ink.
    const auto share = [&](const QString& key, const QColor& colour) {
      const QImage& ink = Ink(key);
      int solid = 0, matching = 0;
      for (int y = 0; y < ink.height(); ++y)
        for (int x = 0; x < ink.width(); ++x) {
          if (qAlpha(ink.pixel(x, y)) < 250 || picture_look::Lightness(PixelRgb(road_.pixel(x, y))) < 750) continue;
          ++solid;
          if (picture_look::Distance(PixelRgb(shot.pixel(x, y)), PixelRgb(colour.rgb())) < 60) ++matching;
        }
      return solid == 0 ? 0.0 : double(matching) / solid;
    };
    const std::vector<ShippedField> fields = ShippedFields();
    const auto on = std::find_if(fields.begin() + 1, fields.end(), [](const ShippedField& f) { return f.on; });
    const auto off = std::find_if(fields.begin() + 1, fields.end(), [](const ShippedField& f) { return !f.on; });
    QVERIFY(on != fields.end() && off != fields.end());
    QVERIFY(share(fields.front().key, QColor(0x1a, 0xeb, 0xff)) > 0.8);
    QVERIFY(share(on->key, Qt::white) > 0.8);
    QVERIFY(share(off->key, QColor(0x3f, 0xf2, 0x3f)) > 0.8);

    // The glyphs: white on the enabled OK, green (disabled) on Up, nothing of their own
    // colours left.
    const auto glyph_colours = [](QPushButton* button) {
      const QImage image = button->icon().pixmap(16, button->isEnabled() ? QIcon::Normal : QIcon::Disabled).toImage();
      std::set<QRgb> colours;
      for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
          if (qAlpha(image.pixel(x, y)) == 255) colours.insert(image.pixel(x, y) & 0xffffff);
      return colours;
    };
    QCOMPARE(glyph_colours(Button("bbOK")), (std::set<QRgb>{0xffffff}));
    QVERIFY(!Button("bbUP")->isEnabled());
    QCOMPARE(glyph_colours(Button("bbUP")), (std::set<QRgb>{0x3ff23f}));

    // The designed look comes back with the ordinary palette.
    dialog_->setPalette(QPalette());
    QVERIFY(!Picture()->UsesSystemColours());
    QCOMPARE(Shot(), designed);
  }

  void hoverShowsCaptionAndLabel() {
    Open(Shipped());
    auto hover = [this](QPoint at) {
      QHelpEvent event(QEvent::ToolTip, at, Picture()->mapToGlobal(at));
      QApplication::sendEvent(Picture(), &event);
      return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    QString tip = hover(OnSymbol(QStringLiteral("SPLO")));
    QVERIFY2(tip.contains(QStringLiteral("Data field: Spiral length out")), qPrintable(tip));
    QVERIFY2(tip.contains(QStringLiteral("Label: So")), qPrintable(tip));

    // A label typed a moment ago, with markup characters shown as they are.
    PressCell(6, 1);
    Editor()->selectAll();
    QTest::keyClicks(Editor(), QStringLiteral("<b>So</b> & more"));
    tip = hover(OnSymbol(QStringLiteral("SPLO")));
    QVERIFY2(tip.contains(QStringLiteral("&lt;b&gt;So&lt;/b&gt; &amp; more")), qPrintable(tip));

    QToolTip::hideText();
    QTRY_VERIFY(!QToolTip::isVisible());
    QCOMPARE(hover(QPoint(480, 300)), QString());
  }
};

QTEST_MAIN(CurvePictureTest)
#include "curve_picture_test.moc"
