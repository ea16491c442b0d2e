#pragma once
// The curve picture (Image1): curve.svg drawn group by group, so that each field's symbol
// can light up in the selection colour, fade when its field is off, take a press that picks
// its row, and show the field in a tip. Which group is which field, and how it looks, is
// the PictureMap's; this widget only draws it and reports what the user points at.

#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

#include "picture_map.h"

class CurvePicture : public QWidget {
  Q_OBJECT

 public:
  // The grid as the picture needs it, read whenever the picture shows it.
  using Source = std::function<picture::GridView()>;

  explicit CurvePicture(QWidget* parent = nullptr);

  // Reads the drawing from file (a resource path such as ":/curve.svg").
  bool load(const QString& file);

  void SetSource(Source source);
  // Reads the grid again and repaints if any group's look changed.
  void ShowFields();

  // The drawing's own size.
  QSize sizeHint() const override { return size_; }

  const picture::PictureMap& Map() const { return map_; }
  // The field group whose ink lies under pos (in the widget's pixels) or within a few
  // pixels of it (the nearest; the one drawn last on a tie); -1 when there is none.
  int GroupAt(QPointF pos) const;

  // The drawing's size in the widget: 1 at its own size, less where the dialog shrank.
  qreal Scale() const;
  // True when the palette asks for high contrast (IsHighContrastPalette): the picture is
  // then drawn in its colours.
  bool UsesSystemColours() const;

 signals:
  // A left press on the symbol of the field in row (title row 0).
  void fieldPressed(int row);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  bool event(QEvent* event) override;

 private:
  struct Layer {
    QImage image;  // the group alone, cut to its ink and a margin for the highlight's glow
    QImage ink;    // the same, its ink alone in black (high contrast)
    QRectF place;  // where it goes, in the drawing's pixels
  };

  void RenderLayers(qreal ratio);
  std::vector<picture::Look> Looks() const;

  QByteArray svg_;
  QSize size_;
  qreal ratio_ = 0;  // device pixel ratio the layers were rendered for
  QImage road_;
  QImage road_ink_;
  std::vector<Layer> layers_;  // one per PictureMap group, same order
  picture::PictureMap map_;
  Source source_;
  std::vector<picture::Look> shown_;
};
