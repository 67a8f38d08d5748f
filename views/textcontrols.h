// The drawn controls of the bitmap buttons and the text widgets: the film-strip button
// (BMPBUTN), the text button (TEXTBUTN) and the text drawn on a film-strip frame
// (TEXTBMPBTN). Each takes its value on the GUI thread when the dirty list drains
// (setdrawnvalue), works out what it shows there and repaints through repaintcontrol only
// when something visible changed. GUI thread only.
#pragma once

#include <QImage>

#include "views/textstyle.h"
#include "views/viewwindow.h"

// The face drawn for the description files' default face and for any face the machine
// lacks, so that renders match on every machine.
constexpr const char* TEXT_DEFAULTFACE = "DejaVu Sans Mono";

// A film-strip button: one frame of its strip, the column by the press state (0 normal,
// 1 focused, 2 pressed), the row by the value. Its "font" items T (transparent key pixel)
// and W (top of its siblings) are read at the first draw. Not opaque: a transparent key
// shows the view behind it.
class BMPBUTN : public VIEWCONTROL {
 public:
  BMPBUTN(QWidget* parent, VIEWOBJECT* widget, CONTROLKIND kind);
  // The strip from the image cache; a width or height that is not 0 becomes the frame's.
  void loadstrip(const char* name, int width, int height);
  void setdrawnvalue(int32_t value) override;

  // The row and blank state of the value as the button draws it now (for the tests).
  struct CHOICE {
    int row = 0;
    bool blank = false;
  };
  CHOICE choose() const;

  bool pressed = false;  // held down by the pointer
  bool focused = false;  // drawn with the focus (the views never give focus)
  int keyx = -1, keyy = -1;
  bool geometrydone = false;
  bool ontop = false;  // font item W:T: above its siblings
  int rows = 1, columns = 1;
  std::string stripname;
  QImage strip;  // as loaded; a keyed copy when the font names a key pixel

 protected:
  void paintEvent(QPaintEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  // The strip's rows and columns and the font items, once: at the first paint, or after the
  // first show once the event loop runs again (a button that a later sibling covers whole is
  // never painted until its W item has put it on top).
  void readgeometry();
};

// The selected channel's picture: the channel's 64 x 32 tile of the strip-picture file (a
// 1-bit picture, tile 1 at the top) recoloured by the display state and turned by the
// orientation. The file (the binding's "id") is read again whenever the bound object raises
// its reload flag, and on every draw while no picture could be read. Without a picture it
// draws nothing, and a tile past the picture's end draws what of it the picture holds (none:
// nothing), so the view shows through.
class CHANPIC : public VIEWCONTROL {
 public:
  CHANPIC(QWidget* parent, VIEWOBJECT* widget, CONTROLKIND kind);
  void setdrawnvalue(int32_t value) override;
  // The tile drawn for the value now: 0 for none (the background).
  int tile() const;

  QImage picture;  // as read (turned when drawn); null when none
  int pictureheight = 0, picturewidth = 0;  // as read, before the turn
  uint64_t reloads = 0;
  QRgb filepalette[2] = {0, 0};  // the file's palette entries 0 and 1 (1-bit BMP)
  bool filepaletteknown = false;

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  void reload();
};

// A text button: background colour and one line of text, turned by the view's orientation,
// with an optional marker picture. bitmap: a text drawn on a film-strip frame (TEXTBMPBTN).
// The style texts and the text of a text button that no console object binds (the
// program's own screens), kept by the widget that owns the button.
struct OWNTEXT {
  std::string colours, font, text;
};

class TEXTBUTN : public VIEWCONTROL {
 public:
  TEXTBUTN(QWidget* parent, VIEWOBJECT* widget, bool bitmap);
  // Frame size; a bitmap text also loads the strip (0 takes the image's size).
  void setframe(const char* name, int width, int height);
  // Stores the value, runs the pipeline and repaints when something visible changed.
  void setdrawnvalue(int32_t value) override;
  // Marker picture from the image cache with its opacity in percent.
  void loadpicture(const std::string& name, int opacity);

  const bool bitmap;
  TEXTSTYLE style;
  QImage stripimage;
  QImage marker;
  int lastrow = -1, lastcolumn = -1;  // strip row and column of the frame drawn last
  COLOUR lastfore = 0, lastback = 0;
  int lastmarker = -1;
  std::string lasttext;
  bool drawnonce = false;
  // Unbound: the colours, font and text come from here, not from a binding's item.
  const OWNTEXT* own = nullptr;
  QRgb centre = 0;          // centre pixel of the frame drawn last
  uint64_t repaints = 0;    // repaints asked for (the tests)

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  void format();
  // An unbound text's line that is wider than the control gets a smaller font height.
  void fitowntext();
  int ownfontheight = 0;  // the unbound text's font height as given, before any fit
  int striprow() const;
};

// The font of a style: its face (the default one for none or "Lucida Console"), its size in
// points at 96 dots per inch, bold.
class QFont;
QFont stylefont(const TEXTSTYLE& style);

// The up-down arrows beside a text of the TEXTUD kind: the up arrow steps the bound value by
// +1, the down arrow by -1, held to 0 .. range - 1 of the object, changed with source UI.
class QToolButton;
class TEXTSPIN : public QWidget {
 public:
  TEXTSPIN(QWidget* parent, VIEWOBJECT* widget, Qt::Orientation direction);
  QToolButton* up;
  QToolButton* down;
  VIEWOBJECT* widget;
};
// The step of a spin: the bound object's value + delta, held to its range, with source UI.
// GUI thread; the object takes the console lock itself.
void textspinstep(VIEWOBJECT* widget, int delta);
