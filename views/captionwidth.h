// A message box as narrow as its text leaves the window manager's title bar too short for
// its caption ("KVX C... ngine"): the box is widened to hold the caption whole beside the
// title bar's own buttons. Header only: the monitor program uses it as well.
#pragma once

#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>

// The width a window needs for its caption in a title bar: the caption in the window's font
// with a third more for a bolder title font, and 120 pixels for the title bar's icon and
// buttons.
inline int captionwidth(const QWidget& window) {
  return QFontMetrics(window.font()).horizontalAdvance(window.windowTitle()) * 4 / 3 + 120;
}

// Gives the box at least the width of its caption (before it is shown).
inline void widenforcaption(QMessageBox& box) {
  auto* grid = qobject_cast<QGridLayout*>(box.layout());
  if (grid == nullptr) return;
  grid->addItem(new QSpacerItem(captionwidth(box), 0, QSizePolicy::Minimum, QSizePolicy::Minimum),
                grid->rowCount(), 0, 1, grid->columnCount());
}
