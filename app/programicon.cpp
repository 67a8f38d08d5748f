#include "app/programicon.h"

#include <QPainter>
#include <QPainterPath>

QImage programiconimage(int size) {
  QImage image(size, size, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing, true);
  // Drawn on a 32-unit grid, scaled to the size asked for.
  p.scale(size / 32.0, size / 32.0);
  // The panel: dark grey with a lighter rim.
  QPainterPath panel;
  panel.addRoundedRect(QRectF(1.5, 1.5, 29, 29), 5, 5);
  p.fillPath(panel, QColor(0x2b, 0x30, 0x38));
  p.setPen(QPen(QColor(0x8a, 0x94, 0xa3), 1.0));
  p.drawPath(panel);
  // Three fader slots and their caps at different heights.
  const double capy[3] = {17, 9, 13};
  for (int i = 0; i < 3; i++) {
    const double x = 8 + i * 8;
    p.fillRect(QRectF(x - 1, 6, 2, 21), QColor(0x10, 0x12, 0x16));
    p.fillRect(QRectF(x - 3.5, capy[i], 7, 4), QColor(0xe8, 0xea, 0xee));
    p.fillRect(QRectF(x - 3.5, capy[i] + 1.5, 7, 1), QColor(0x20, 0x24, 0x2a));
  }
  // The lamp above the middle fader: amber.
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0xff, 0xb0, 0x20));
  p.drawEllipse(QPointF(16, 4.5), 1.6, 1.6);
  p.end();
  return image;
}

QIcon programicon() {
  QIcon icon;
  for (int size : {16, 32, 48}) icon.addPixmap(QPixmap::fromImage(programiconimage(size)));
  return icon;
}
