/*
 * Draws the curve picture from an SVG and turns presses and hovers into settings rows. load splits
 * the drawing into a road image and one cropped layer per field group; layers_ and the map's
 * groups share one index. ShowFields pulls the current grid view from the source into the map, and
 * paintEvent then colours each layer by its look. Presses and tips refresh the view first, then
 * find the nearest ink with GroupAt. Layers are rendered again whenever the screen's pixel ratio
 * or the widget's scale changes.
 */
#include "curve_picture.h"

#include <QFile>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QSvgRenderer>
#include <QTextDocument>
#include <QToolTip>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <cmath>
#include <functional>
#include <utility>

#include "symbol_colours.h"
#include "system_colours.h"

namespace {

// The ids of the groups directly under the drawing's root, in drawing order.
std::vector<std::string> TopGroups(const QByteArray& svg) {
  std::vector<std::string> ids;
  QXmlStreamReader reader(svg);
  int depth = 0;
  while (!reader.atEnd()) {
    const auto token = reader.readNext();
    if (token == QXmlStreamReader::StartElement) {
      // The root element is depth 1, so depth 2 means directly under it; groups nested deeper are
      // passed over. A group without an id adds an empty string, which PictureMap filters out.
      if (++depth == 2 && reader.name() == u"g") {
        ids.push_back(reader.attributes().value(QLatin1String("id")).toString().toStdString());
      }
    } else if (token == QXmlStreamReader::EndElement) {
      --depth;
    }
  }
  return ids;
}

bool IsField(QStringView id) { return id.startsWith(QLatin1String(picture::PictureMap::kIdPrefix.data(), picture::PictureMap::kIdPrefix.size())); }

// The drawing with the top-level groups that `shown` refuses hidden.
QByteArray WithGroups(const QByteArray& svg, const std::function<bool(QStringView id)>& shown) {
  QByteArray out;
  QXmlStreamReader reader(svg);
  QXmlStreamWriter writer(&out);
  int depth = 0;
  while (!reader.atEnd()) {
    const auto token = reader.readNext();
    if (token == QXmlStreamReader::StartElement) ++depth;
    if (token == QXmlStreamReader::StartElement && depth == 2 && reader.name() == u"g" &&
        !shown(reader.attributes().value(QLatin1String("id")))) {
      // Only the start tag is rewritten. The group's children and end tag are copied as they come,
      // so the document stays well formed and the whole group is hidden by its display attribute.
      writer.writeStartElement(reader.namespaceUri().toString(), reader.name().toString());
      writer.writeAttributes(reader.attributes());
      writer.writeAttribute(QStringLiteral("display"), QStringLiteral("none"));
    } else {
      writer.writeCurrentToken(reader);
    }
    if (token == QXmlStreamReader::EndElement) --depth;
  }
  return out;
}

QImage Render(const QByteArray& svg, QSize size, qreal ratio) {
  // Sizes are rounded up so that no part is cut off: 101 units at ratio 1.25 give 126.25, hence
  // 127 pixels. The image keeps a pixel ratio of 1 while it is painted; callers set the real one
  // afterwards.
  QImage image(QSize(qCeil(size.width() * ratio), qCeil(size.height() * ratio)),
               QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  QSvgRenderer(svg).render(&painter, QRectF(0, 0, image.width(), image.height()));
  return image;
}

// The rectangle of pixels that carry ink, widened by margin and kept inside the image.
QRect InkRect(const QImage& image, int margin) {
  // The bounds start inside out, so the first inked pixel sets all four, and right stays at -1
  // when there is no ink at all.
  int left = image.width(), top = image.height(), right = -1, bottom = -1;
  for (int y = 0; y < image.height(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      if (qAlpha(line[x]) == 0) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  if (right < 0) return {};
  return QRect(QPoint(left, top), QPoint(right, bottom)).adjusted(-margin, -margin, margin, margin) & image.rect();
}

// The ink widened by kGlow pixels on every side: a soft halo that finds the eye.
QImage Glow(const QImage& tinted) {
  QImage glow(tinted.size(), QImage::Format_ARGB32_Premultiplied);
  glow.fill(Qt::transparent);
  glow.setDevicePixelRatio(tinted.devicePixelRatio());
  QPainter painter(&glow);
  // One device pixel in the painter's logical units. At ratio 1.5 the reach is 3 pixels and each
  // step is 2/3 of a unit, so the copies land on whole pixels.
  const qreal step = 1 / tinted.devicePixelRatio();
  const int reach = qRound(picture::kGlow * tinted.devicePixelRatio());
  for (int dx = -reach; dx <= reach; ++dx) {
    for (int dy = -reach; dy <= reach; ++dy) {
      // Stamps the image at each offset inside a circle, which rounds the halo. The result is no
      // larger than the input, so the input needs an empty margin around its ink; RenderLayers
      // leaves one.
      if (dx * dx + dy * dy <= reach * reach) painter.drawImage(QPointF(dx * step, dy * step), tinted);
    }
  }
  return glow;
}

}  // namespace

CurvePicture::CurvePicture(QWidget* parent) : QWidget(parent) {
  // Qt no longer clears the background for this widget, so paintEvent has to fill the whole
  // rectangle itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

bool CurvePicture::load(const QString& file) {
  QFile in(file);
  // A file that cannot be opened leaves the previous drawing in place.
  if (!in.open(QIODevice::ReadOnly)) return false;
  svg_ = in.readAll();
  size_ = QSvgRenderer(svg_).defaultSize();
  // The map must be replaced before RenderLayers, which makes one layer for each of its groups.
  // The new map has no rows until ShowFields fills it.
  map_ = picture::PictureMap(TopGroups(svg_));
  RenderLayers(devicePixelRatioF());
  ShowFields();
  // ShowFields repaints only when a look changed, so a new drawing with the same looks needs its
  // own update.
  update();
  return size_.isValid();
}

void CurvePicture::SetSource(Source source) {
  source_ = std::move(source);
  ShowFields();
}

void CurvePicture::ShowFields() {
  // Without a source the view is empty and all groups are drawn plain.
  map_.Show(source_ ? source_() : picture::GridView{});
  std::vector<picture::Look> looks = Looks();
  // The map already holds the new view at this point, so changed labels reach the tips even when
  // no repaint is needed.
  if (looks == shown_) return;
  shown_ = std::move(looks);
  update();
}

std::vector<picture::Look> CurvePicture::Looks() const {
  std::vector<picture::Look> looks;
  for (int group = 0; group < map_.GroupCount(); ++group) looks.push_back(map_.LookOf(group));
  return looks;
}

void CurvePicture::RenderLayers(qreal ratio) {
  ratio_ = ratio;
  layers_.clear();
  // The road and the construction lines: all that is not a field.
  road_ = Render(WithGroups(svg_, [](QStringView id) { return !IsField(id); }), size_, ratio);
  road_.setDevicePixelRatio(ratio);
  road_ink_ = InkOf(road_);

  // Room for the halo plus one pixel, in device pixels: at ratio 1.5 this is 4.5, rounded up to 5.
  const int margin = qCeil((picture::kGlow + 1) * ratio);
  for (const std::string& id : map_.Groups()) {
    const QString only = QString::fromStdString(id);
    // Each group is rendered alone but at full size, so the position of its ink is its place in
    // the drawing; only then is it cropped.
    const QImage whole = Render(WithGroups(svg_, [&only](QStringView shown) { return shown == only; }), size_, ratio);
    const QRect ink = InkRect(whole, margin);
    Layer layer;
    layer.image = whole.copy(ink);
    layer.image.setDevicePixelRatio(ratio);
    layer.ink = InkOf(layer.image);
    // Back from device pixels to drawing units: x = 30 at ratio 1.5 becomes 20.
    layer.place = QRectF(ink.x() / ratio, ink.y() / ratio, ink.width() / ratio, ink.height() / ratio);
    layers_.push_back(std::move(layer));
  }
}

// The smaller of the two factors, so that the whole drawing fits: 400 by 300 in a widget of 200 by
// 300 gives 0.5. An empty size gives 1 and avoids dividing by zero.
qreal CurvePicture::Scale() const {
  if (size_.isEmpty()) return 1;
  return std::min(qreal(width()) / size_.width(), qreal(height()) / size_.height());
}

void CurvePicture::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // High contrast: the palette's own colours, as the grid and the buttons have them.
  const bool high_contrast = UsesSystemColours();
  const QPalette& colours = palette();
  painter.fillRect(rect(), high_contrast ? colours.color(QPalette::Base) : QColor(Qt::white));
  if (svg_.isEmpty()) return;
  const qreal scale = Scale();
  // ratio_ is device pixels per drawing unit: a screen ratio of 2 at scale 0.5 needs layers at
  // ratio 1. With the painter's scale below, a layer pixel then covers one screen pixel.
  if (ratio_ != devicePixelRatioF() * scale) RenderLayers(devicePixelRatioF() * scale);
  // A dialog shrunk to fit its screen shows the whole drawing smaller, drawn for that size.
  painter.scale(scale, scale);
  const QColor text = colours.color(QPalette::Active, QPalette::Text);
  QColor off = colours.color(QPalette::Disabled, QPalette::Text);
  // An invalid colour makes the faded case below fall back to the text colour at reduced opacity.
  if (off == text || off == colours.color(QPalette::Base)) off = QColor();  // no colour of its own
  painter.drawImage(QPointF(0, 0), high_contrast ? Tinted(road_ink_, text) : road_);
  const QColor highlight = colours.color(QPalette::Highlight);
  // Outside high contrast the looks take colours chosen by their contrast with the paper
  // (SymbolColoursFor); a high-contrast scheme's own colours are the user's choice.
  const auto rgb = [](const QColor& c) {
    return Rgb{static_cast<std::uint8_t>(c.red()), static_cast<std::uint8_t>(c.green()), static_cast<std::uint8_t>(c.blue())};
  };
  const auto qcolor = [](Rgb c) { return QColor(c.red, c.green, c.blue); };
  const picture::SymbolColours symbols = picture::SymbolColoursFor(rgb(QColor(Qt::white)), rgb(highlight));
  // Layers are painted in drawing order, so later groups lie over earlier ones as in the artwork.
  for (int group = 0; group < static_cast<int>(layers_.size()); ++group) {
    const Layer& layer = layers_[static_cast<std::size_t>(group)];
    const picture::Look look = map_.LookOf(group);
    switch (look) {
      case picture::Look::Plain:
        painter.drawImage(layer.place.topLeft(), high_contrast ? Tinted(layer.ink, text) : layer.image);
        break;
      case picture::Look::Faded:
        if (!high_contrast) {
          painter.drawImage(layer.place.topLeft(), Tinted(layer.image, qcolor(symbols.faded)));
          break;
        }
        if (off.isValid()) {
          painter.drawImage(layer.place.topLeft(), Tinted(layer.ink, off));
          break;
        }
        painter.setOpacity(picture::kFadedOpacity);
        painter.drawImage(layer.place.topLeft(), Tinted(layer.ink, text));
        painter.setOpacity(1);
        break;
      case picture::Look::Current:
      case picture::Look::CurrentFaded: {
        // A field switched off stays faded while current, so that the switch shows at once.
        const bool faded = look == picture::Look::CurrentFaded;
        QColor colour = qcolor(faded ? symbols.current_faded : symbols.current);
        qreal opacity = 1.0;
        if (high_contrast) {
          colour = highlight;
          opacity = faded ? picture::kFadedOpacity : 1.0;
        }
        const QImage tinted = Tinted(high_contrast ? layer.ink : layer.image, colour);
        // The halo goes under the symbol and fades with it: in high contrast a faded current field
        // gets 0.3 * 0.4 = 0.12. The opacity must return to 1 afterwards, or the following layers
        // would be drawn too faint.
        painter.setOpacity(picture::kGlowOpacity * opacity);
        painter.drawImage(layer.place.topLeft(), Glow(tinted));
        painter.setOpacity(opacity);
        painter.drawImage(layer.place.topLeft(), tinted);
        painter.setOpacity(1);
        break;
      }
    }
  }
}

bool CurvePicture::UsesSystemColours() const { return UsesHighContrast(palette()); }

// Returns the group whose ink is nearest to the position, or -1 when none is within reach.
int CurvePicture::GroupAt(QPointF widget_pos) const {
  const QPointF pos = widget_pos / Scale();
  // Dividing by the scale keeps the reach constant on screen: at scale 0.5 it is 6 drawing units,
  // still 3 widget pixels.
  const qreal kReach = picture::kReach / Scale();
  int best = -1;
  double best_distance = kReach + 0.5;
  for (int group = 0; group < static_cast<int>(layers_.size()); ++group) {
    const Layer& layer = layers_[static_cast<std::size_t>(group)];
    // A cheap test on the layer's rectangle that spares the pixel scan for layers too far away.
    if (!layer.place.adjusted(-kReach, -kReach, kReach, kReach).contains(pos)) continue;
    const qreal ratio = layer.image.devicePixelRatio();
    const QPointF at = (pos - layer.place.topLeft()) * ratio;
    const int reach = qCeil(kReach * ratio);
    for (int y = qFloor(at.y()) - reach; y <= qFloor(at.y()) + reach; ++y) {
      for (int x = qFloor(at.x()) - reach; x <= qFloor(at.x()) + reach; ++x) {
        // The scan window may extend beyond the cropped image, so positions outside it are skipped
        // before the pixel is read.
        if (!layer.image.valid(x, y) || qAlpha(layer.image.pixel(x, y)) < picture::kInkAlpha) continue;
        // Measured to the pixel's centre and brought back to drawing units, the same measure as
        // best_distance.
        const double distance = std::hypot(x + 0.5 - at.x(), y + 0.5 - at.y()) / ratio;
        // On equal distances the later group wins, which is the one painted on top.
        if (distance <= best_distance) {
          best_distance = distance;
          best = group;
        }
      }
    }
  }
  return best;
}

void CurvePicture::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  // Rows may have moved since the last refresh, and RowOf answers from the stored view.
  ShowFields();
  const int row = map_.RowOf(GroupAt(event->position()));
  // A press away from any field gives -1 and emits nothing.
  if (row > 0) emit fieldPressed(row);
}

bool CurvePicture::event(QEvent* event) {
  if (event->type() != QEvent::ToolTip) return QWidget::event(event);
  auto* help = static_cast<QHelpEvent*>(event);
  ShowFields();  // labels typed since the last change of the current cell
  const int group = GroupAt(help->pos());
  const QString tip = QString::fromStdString(map_.Tip(group));
  // The tip is also empty when no group was hit, so the index into layers_ below is never -1.
  if (tip.isEmpty()) {
    QToolTip::hideText();
    event->ignore();
  } else {
    // Plain text: a label may hold '<' and '&'.
    const QRectF& place = layers_[static_cast<std::size_t>(group)].place;
    // The rectangle is the layer's place in widget coordinates; Qt hides the tip once the pointer
    // leaves it.
    QToolTip::showText(help->globalPos(), Qt::convertFromPlainText(tip, Qt::WhiteSpaceNoWrap), this,
                       QRectF(place.topLeft() * Scale(), place.size() * Scale()).toAlignedRect());
  }
  return true;
}
