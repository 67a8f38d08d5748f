// The drawn film-strip buttons and text buttons on Qt's offscreen platform: each control is
// rendered into an image and looked at in chosen pixels.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QToolButton>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "config/comperr.h"
#include "core/aobject.h"
#include "core/bindview.h"
#include "core/objtype.h"
#include "core/engineiface.h"
#include "core/subobject.h"
#include "core/vorthane.h"
#include "foundation/records.h"
#include "tests/support/freshstate.h"
#include "tests/support/linesource.h"
#include "views/textcontrols.h"
#include "objects/consolestate.h"
#include "views/views.h"
#include "views/viewwindow.h"
#include "viewsapp.h"

namespace {

using viewstest::hostmain;
using viewstest::mainwin;
using viewstest::qtapp;

const char* TEXTCONSOLE = R"(HIERARCHY {
  SECTION SELECT {
    OBJECT ON ( range=2 )
    OBJECT SOLO ( range=256 )
    OBJECT LEVEL ( range=256 )
    OBJECT EQON ( range=2 )
    OBJECT EQEXIST ( range=2 value=1 )
    OBJECT CHNUM ( range=240 )
    OBJECT CHTYPE ( range=9 )
    OBJECT INUSE ( range=2 )
    OBJECT CHANLOCK ( range=2 )
    OBJECT CURFLD ( range=240 )
    OBJECT METER ( range=3 )
    SECTION INSERT ( count=2 ) {
      OBJECT IDENT ( range=1000 )
      OBJECT ON ( range=2 )
      OBJECT PARM ( count=4 range=128 )
    }
  }
  SECTION ORV {
    OBJECT CHAN ( count=6 )
  }
}
VIEW ( name=buttons id=none class=CHILDW x=0 y=0 w=800 h=600 ) {
  SECTION SELECT {
    OBJECT ON {
      WIDGET ( class=BUTTON x=0 y=0 w=25 h=25 id=BMP_MUTE_25_25 )
    }
    OBJECT SOLO {
      WIDGET ( class=BUTTON x=30 y=0 w=25 h=25 id=BMP_FOUR_25_25 format="F2" )
    }
    OBJECT LEVEL {
      WIDGET ( class=BUTTON x=60 y=0 w=25 h=25 id=BMP_FOUR_25_25 font="T:0~0" )
    }
    OBJECT EQON {
      WIDGET ( class=BUTTON x=90 y=0 w=25 h=25 id=BMP_FIVE_25_25 format="{aE}" )
    }
    OBJECT CHNUM {
      WIDGET ( class=TEXTX x=0 y=40 w=481 h=51 id=BMP_MACHBOX_481_51 format="%d" )
    }
    OBJECT CHTYPE {
      WIDGET ( class=TEXT x=0 y=100 w=200 h=40 format="WWW" font="A:C,H:20" colours="f:ffffff,b:0" )
    }
    OBJECT INUSE {
      WIDGET ( class=TEXT x=0 y=150 w=200 h=40 format="ABCD" cursor=BMP_CUR40 colours="f:0,b:0" )
    }
    OBJECT METER {
      WIDGET ( class=TEXTUD x=300 y=0 w=60 h=30 )
    }
    OBJECT CURFLD {
      WIDGET ( class=CHANPIC x=0 y=200 w=64 h=32 id=CHANPICFILE )
    }
    SECTION INSERT {
      OBJECT IDENT {
        WIDGET ( class=TEXTX x=0 y=250 w=25 h=25 id=BMP_FOUR_25_25 format="%d" )
      }
      OBJECT ON {
        WIDGET ( class=BUTTON x=30 y=250 w=25 h=25 id=BMP_FOUR_25_25 format="{IO}" )
      }
    }
  }
}
)";

// A strip of frames, each filled with its own colour: red by column, green by row.
QImage strip(int columns, int rows, int fw = 25, int fh = 25) {
  QImage image(columns * fw, rows * fh, QImage::Format_RGB32);
  QPainter p(&image);
  for (int c = 0; c < columns; ++c) {
    for (int r = 0; r < rows; ++r) p.fillRect(c * fw, r * fh, fw, fh, QColor(40 + c * 80, 20 + r * 40, 7));
  }
  return image;
}
QRgb framecolour(int column, int row) { return qRgb(40 + column * 80, 20 + row * 40, 7); }

// A 1-bit BMP file 64 x 128 (palette entry 0 black, 1 white) whose tile 3 (rows 64-95) has
// its top-left 32 x 16 quarter at index 1, written byte by byte.
void writechanpics(const std::string& file) {
  const int w = 64, h = 128, stride = 8;
  std::string bytes;
  auto put32 = [&](uint32_t v) {
    for (int k = 0; k < 4; ++k) bytes.push_back(static_cast<char>((v >> (8 * k)) & 0xff));
  };
  auto put16 = [&](uint16_t v) {
    bytes.push_back(static_cast<char>(v & 0xff));
    bytes.push_back(static_cast<char>(v >> 8));
  };
  bytes += "BM";
  put32(62 + stride * h);
  put32(0);
  put32(62);
  put32(40);
  put32(w);
  put32(h);
  put16(1);
  put16(1);
  put32(0);
  put32(stride * h);
  put32(2835);
  put32(2835);
  put32(2);
  put32(0);
  put32(0x00000000);  // entry 0: black
  put32(0x00ffffff);  // entry 1: white
  for (int row = h - 1; row >= 0; --row) {  // bottom-up
    for (int b = 0; b < stride; ++b) {
      const bool set = row >= 64 && row < 80 && b < 4;
      bytes.push_back(static_cast<char>(set ? 0xff : 0x00));
    }
  }
  std::ofstream(file, std::ios::binary) << bytes;
}


class TextControls : public FRESHSTATE {
 protected:
  void SetUp() override {
    FRESHSTATE::SetUp();
    qtapp();
    thecore = &core;
    core.init();
    main = std::make_unique<QWidget>();
    main->resize(800, 600);
    mainwin = main.get();
    host.mainwindow = hostmain;
    installviewfactories(host);
    workingconfig.screenrotation = 0;
    clearskinimages();
    putskinimage("BMP_MUTE_25_25", strip(3, 2));
    putskinimage("BMP_FOUR_25_25", strip(1, 4));
    putskinimage("BMP_FIVE_25_25", strip(1, 5));
    putskinimage("BMP_MACHBOX_481_51", strip(1, 2, 481, 51));
    QImage cursor(4, 4, QImage::Format_RGB32);
    cursor.fill(qRgb(255, 255, 255));
    cursor.setPixel(0, 0, qRgb(0, 0, 255));  // the key: drawn transparent
    putskinimage("BMP_CUR40", cursor);
    // The strip-picture file: 1 bit, four tiles of 64 x 32; tile 3 has its top left
    // quarter set.
    folder = std::filesystem::temp_directory_path() /
             ("kvx_chanpic_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder / "temp");
    // The program's working folder, where the channel picture keeps its private copy.
    oldcwd = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    const std::string file = (folder / "vfd.bmp").string();
    writechanpics(file);
    std::string text = TEXTCONSOLE;
    text.replace(text.find("CHANPICFILE"), 11, "\"" + file + "\"");
    LINESOURCE source(text);
    try {
      core.parse(source);
      core.start();
    } catch (PROTOCOMPERR code) {
      FAIL() << "compile error " << code;
    }
    core.hierarchyready = 1;
  }
  void TearDown() override {
    // What the console's own updates posted is drained here, so no post is left waiting
    // for the next test.
    QCoreApplication::sendPostedEvents();
    QApplication::processEvents();
    removeviewfactories();
    main.reset();
    mainwin = nullptr;
    FRESHSTATE::TearDown();
    std::filesystem::current_path(oldcwd);
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }

  AOBJECT* object(const char* path) {
    const int type = findtypepath(path);
    return type >= 0 ? core.getobject(type) : nullptr;
  }
  template <class CONTROL>
  CONTROL* control(const char* path) {
    AOBJECT* o = object(path);
    if (o == nullptr) return nullptr;
    for (SUBOBJECT* b = o->subobjects; b != nullptr; b = b->next) {
      VIEWOBJECT* w = nullptr;
      if (auto* k = dynamic_cast<SUBOBJECT_VIEW_BUTTON*>(b)) w = k->widget.get();
      if (auto* k = dynamic_cast<SUBOBJECT_VIEWTEXTLIKE*>(b)) w = k->widget.get();
      if (auto* k = dynamic_cast<SUBOBJECT_VIEW_CHANPIC*>(b)) w = k->widget.get();
      if (w == nullptr) continue;
      MSWWINDOW* win = dynamic_cast<MSWWINDOW*>(findviewwindow(0));
      if (win == nullptr || win->window.isNull()) return nullptr;
      for (QObject* c : win->window->children()) {
        if (auto* v = dynamic_cast<CONTROL*>(c); v && v->widget == w) return v;
      }
    }
    return nullptr;
  }
  // The control as drawn on a transparent image.
  static QImage render(QWidget* c) {
    QImage image(c->size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    c->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
  }

  VORTHANE core;
  std::unique_ptr<QWidget> main;
  VIEWHOST host;
  std::filesystem::path folder;
  std::filesystem::path oldcwd;
};

TEST_F(TextControls, SpinStepsHeldToTheRange) {
  AOBJECT* meter = object("SELECT/METER");
  ASSERT_NE(meter, nullptr);
  TEXTSPIN* spin = nullptr;
  MSWWINDOW* win = dynamic_cast<MSWWINDOW*>(findviewwindow(0));
  ASSERT_NE(win, nullptr);
  for (QObject* c : win->window->children()) {
    if (auto* s = dynamic_cast<TEXTSPIN*>(c)) spin = s;
  }
  ASSERT_NE(spin, nullptr);
  for (int k = 0; k < 4; ++k) spin->up->click();
  EXPECT_EQ(meter->getvalue(), 2);
  for (int k = 0; k < 4; ++k) spin->down->click();
  EXPECT_EQ(meter->getvalue(), 0);
  spin->up->click();
  EXPECT_EQ(meter->getvalue(), 1);
}

TEST_F(TextControls, ChannelPicture) {
  CHANPIC* pic = control<CHANPIC>("SELECT/CURFLD");
  ASSERT_NE(pic, nullptr);
  pic->setdrawnvalue(3);
  QImage image = render(pic);
  ASSERT_FALSE(pic->picture.isNull());
  // Tile 3: rows 64-95; display state 0 colours: foreground 00ffff on ff0000.
  EXPECT_EQ(image.pixel(5, 5), qRgb(0, 255, 255));
  EXPECT_EQ(image.pixel(50, 25), qRgb(255, 0, 0));
  // Display state 1: 00ff00 on 505000.
  pic->widget->binding->viewstate = 1;
  image = render(pic);
  EXPECT_EQ(image.pixel(5, 5), qRgb(0, 255, 0));
  EXPECT_EQ(image.pixel(50, 25), qRgb(0x50, 0x50, 0));
  // A channel past the console's six strips shows the background of the display state; a
  // tile past the picture's four draws nothing (the transparent ground stays).
  pic->setdrawnvalue(7);
  image = render(pic);
  EXPECT_EQ(image.pixel(5, 5), qRgb(0x50, 0x50, 0));
  EXPECT_EQ(image.pixel(60, 28), qRgb(0x50, 0x50, 0));
  for (int beyond : {5, 6}) {
    pic->setdrawnvalue(beyond);
    image = render(pic);
    EXPECT_EQ(image.pixel(5, 5), qRgba(0, 0, 0, 0)) << beyond;
    EXPECT_EQ(image.pixel(60, 28), qRgba(0, 0, 0, 0)) << beyond;
  }
  // Orientation 2: tile 3 turned half round, its set quarter at the bottom right.
  pic->widget->binding->viewstate = 0;
  pic->widget->orientation = 2;
  pic->setdrawnvalue(3);
  image = render(pic);
  EXPECT_EQ(image.pixel(60, 28), qRgb(0, 255, 255));
  EXPECT_EQ(image.pixel(5, 5), qRgb(255, 0, 0));
  // The picture is read once, until the reload flag is raised.
  EXPECT_EQ(pic->reloads, 1u);
  // It was read from a private copy of the strip-picture file.
  auto bytes = [](const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  EXPECT_EQ(bytes(folder / "temp" / "chanpic.bmp"), bytes(folder / "vfd.bmp"));
  // A picture that cannot be copied leaves the control without one; the next draw tries again.
  std::filesystem::remove(folder / "temp" / "chanpic.bmp");
  std::filesystem::remove(folder / "temp");
  pic->picture = QImage();
  image = render(pic);
  EXPECT_TRUE(pic->picture.isNull());
  EXPECT_EQ(image.pixel(5, 5), qRgba(0, 0, 0, 0)) << "without a picture nothing is drawn";
  EXPECT_EQ(image.pixel(60, 28), qRgba(0, 0, 0, 0));
  std::filesystem::create_directories(folder / "temp");
  render(pic);
  EXPECT_FALSE(pic->picture.isNull());
}

// Where the channel picture draws nothing (no picture, a tile past its end) the view it
// lies on shows through; a tile it has covers the view.
TEST_F(TextControls, WhereTheChannelPictureDrawsNothingItsViewShows) {
  CHANPIC* pic = control<CHANPIC>("SELECT/CURFLD");
  ASSERT_NE(pic, nullptr);
  EXPECT_FALSE(pic->testAttribute(Qt::WA_OpaquePaintEvent)) << "the view is drawn beneath it";
  MSWWINDOW* win = dynamic_cast<MSWWINDOW*>(findviewwindow(0));
  ASSERT_NE(win, nullptr);
  QImage ground(8, 8, QImage::Format_RGB32);
  ground.fill(qRgb(0x12, 0x34, 0x56));
  win->window->background = ground;
  auto shown = [&] {
    QImage image(win->window->size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    win->window->render(&image);
    return image;
  };
  // The picture's place in the view: (0, 200), 64 x 32.
  std::filesystem::remove_all(folder / "temp");  // no private copy: no picture
  pic->picture = QImage();
  pic->setdrawnvalue(3);
  QImage image = shown();
  EXPECT_TRUE(pic->picture.isNull());
  EXPECT_EQ(image.pixel(5, 205), qRgb(0x12, 0x34, 0x56));
  EXPECT_EQ(image.pixel(60, 228), qRgb(0x12, 0x34, 0x56));
  std::filesystem::create_directories(folder / "temp");
  image = shown();
  ASSERT_FALSE(pic->picture.isNull());
  EXPECT_EQ(image.pixel(5, 205), qRgb(0, 255, 255)) << "tile 3's set quarter";
  EXPECT_EQ(image.pixel(60, 228), qRgb(255, 0, 0));
  pic->setdrawnvalue(5);
  image = shown();
  EXPECT_EQ(image.pixel(5, 205), qRgb(0x12, 0x34, 0x56));
  EXPECT_EQ(image.pixel(60, 228), qRgb(0x12, 0x34, 0x56));
}

TEST_F(TextControls, FilmStripButtonFrames) {
  BMPBUTN* mute = control<BMPBUTN>("SELECT/ON");
  ASSERT_NE(mute, nullptr);
  mute->setdrawnvalue(1);
  mute->pressed = true;
  EXPECT_EQ(render(mute).pixel(12, 12), framecolour(2, 1));
  mute->pressed = false;
  mute->focused = true;
  EXPECT_EQ(render(mute).pixel(12, 12), framecolour(1, 1));
  mute->focused = false;
  mute->setdrawnvalue(5);  // past the last row: the last row
  EXPECT_EQ(render(mute).pixel(12, 12), framecolour(0, 1));
  mute->setdrawnvalue(-3);  // a negative row shows row 0
  EXPECT_EQ(render(mute).pixel(12, 12), framecolour(0, 0));

  // Flashing 129: row 3 with the print part F2, row 1 with any other.
  BMPBUTN* flash = control<BMPBUTN>("SELECT/SOLO");
  ASSERT_NE(flash, nullptr);
  flash->setdrawnvalue(129);
  EXPECT_EQ(render(flash).pixel(12, 12), framecolour(0, 3));
  BMPBUTN* plain = control<BMPBUTN>("SELECT/LEVEL");
  plain->setdrawnvalue(129);
  EXPECT_EQ(render(plain).pixel(12, 12), framecolour(0, 1));

  // aE shows row 4 while the EQ is absent.
  BMPBUTN* eq = control<BMPBUTN>("SELECT/EQON");
  eq->setdrawnvalue(0);
  EXPECT_EQ(render(eq).pixel(12, 12), framecolour(0, 0));
  object("SELECT/EQEXIST")->value = 0;
  EXPECT_EQ(render(eq).pixel(12, 12), framecolour(0, 4));
}

TEST_F(TextControls, KeyPixelAndTurnedButton) {
  // T:0~0: the colour of the strip's top-left pixel is transparent.
  BMPBUTN* keyed = control<BMPBUTN>("SELECT/LEVEL");
  keyed->setdrawnvalue(0);
  EXPECT_EQ(qAlpha(render(keyed).pixel(12, 12)), 0);
  EXPECT_EQ(qAlpha(render(control<BMPBUTN>("SELECT/SOLO")).pixel(12, 12)), 255);
  // The shared image of the cache keeps its colours.
  EXPECT_EQ(qAlpha(skinimage("BMP_FOUR_25_25", 0).pixel(0, 0)), 255);

  // Orientation 1 on a 25 x 75 control: a 75 x 25 frame turned a quarter clockwise, its
  // left end at the top.
  putskinimage("BMP_WIDE_75_25", [] {
    QImage i(75, 25, QImage::Format_RGB32);
    QPainter p(&i);
    p.fillRect(0, 0, 37, 25, Qt::red);
    p.fillRect(37, 0, 38, 25, Qt::blue);
    return i;
  }());
  BMPBUTN* turned = control<BMPBUTN>("SELECT/ON");
  turned->loadstrip("BMP_WIDE_75_25", 75, 25);
  turned->geometrydone = false;
  turned->widget->orientation = 1;
  turned->resize(25, 75);
  turned->setdrawnvalue(0);
  const QImage image = render(turned);
  EXPECT_EQ(image.pixel(12, 5), qRgb(255, 0, 0));
  EXPECT_EQ(image.pixel(12, 70), qRgb(0, 0, 255));
}

// Every orientation fills the whole control with the chosen frame: no edge row or column is
// left unpainted or taken from the neighbouring frame.
TEST_F(TextControls, TurnedButtonsCoverTheirControlWithTheirFrame) {
  putskinimage("BMP_PAIR_25_25", strip(3, 1));
  BMPBUTN* button = control<BMPBUTN>("SELECT/ON");
  button->loadstrip("BMP_PAIR_25_25", 25, 25);
  button->geometrydone = false;
  button->resize(25, 25);
  button->setdrawnvalue(0);
  for (int o = 0; o < 4; ++o) {
    for (const bool pressed : {false, true}) {
      SCOPED_TRACE(testing::Message() << "orientation " << o << (pressed ? " pressed" : ""));
      button->widget->orientation = o;
      button->pressed = pressed;
      const QImage image = render(button);
      const QRgb expect = framecolour(pressed ? 2 : 0, 0);
      for (const QPoint at : {QPoint(0, 0), QPoint(24, 0), QPoint(0, 24), QPoint(24, 24),
                              QPoint(12, 0), QPoint(0, 12), QPoint(24, 12), QPoint(12, 24)}) {
        SCOPED_TRACE(testing::Message() << at.x() << "," << at.y());
        EXPECT_EQ(image.pixel(at), expect);
      }
    }
  }
  button->pressed = false;
  button->widget->orientation = 0;
}

TEST_F(TextControls, TextOnAFilmStripFrame) {
  TEXTBUTN* box = control<TEXTBUTN>("SELECT/CHNUM");
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->style.framewidth, 481);
  EXPECT_EQ(box->style.frameheight, 51);
  EXPECT_EQ(box->style.rows, 2);
  box->setdrawnvalue(5);  // row 1 of 2
  QImage image = render(box);
  EXPECT_EQ(image.pixel(470, 45), framecolour(0, 1));
  EXPECT_EQ(box->centre, framecolour(0, 1));

  // At orientation 2 the frame is turned half round and covers the control.
  putskinimage("BMP_HALVES_100_20", [] {
    QImage i(100, 20, QImage::Format_RGB32);
    QPainter p(&i);
    p.fillRect(0, 0, 50, 20, Qt::red);
    p.fillRect(50, 0, 50, 20, Qt::blue);
    return i;
  }());
  box->setframe("BMP_HALVES_100_20", 100, 20);
  box->widget->orientation = 2;
  box->resize(100, 20);
  box->setdrawnvalue(0);
  image = render(box);
  EXPECT_EQ(image.pixel(2, 18), qRgb(0, 0, 255));
  EXPECT_EQ(image.pixel(97, 1), qRgb(255, 0, 0));
}

TEST_F(TextControls, CentredTextAndMarker) {
  TEXTBUTN* centred = control<TEXTBUTN>("SELECT/CHTYPE");
  ASSERT_NE(centred, nullptr);
  centred->setdrawnvalue(0);
  EXPECT_STREQ(centred->style.text, "WWW");
  QImage image = render(centred);
  int left = image.width(), right = -1;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (qRed(image.pixel(x, y)) > 128) {
        left = std::min(left, x);
        right = std::max(right, x);
      }
    }
  }
  ASSERT_GT(right, left);
  EXPECT_NEAR((left + right) / 2.0, 100.0, 3.0);

  // A marker named with 40 is drawn at 40 % over the black background.
  TEXTBUTN* marked = control<TEXTBUTN>("SELECT/INUSE");
  ASSERT_NE(marked, nullptr);
  object("SELECT/INUSE")->value = 0;
  marked->setdrawnvalue(0);
  EXPECT_EQ(marked->style.markeropacity, 40);
  EXPECT_EQ(marked->style.markerwidth, 4);
  image = render(marked);
  EXPECT_NEAR(qGreen(image.pixel(1, 20)), 102, 3);  // left half of the marker at x -2..1
  EXPECT_EQ(qGreen(image.pixel(30, 20)), 0);
  // The marker after the m-th character stays within the text when m is beyond it.
  object("SELECT/INUSE")->value = 99;
  marked->setdrawnvalue(1);
  EXPECT_EQ(marked->style.markerpos, 99);
  image = render(marked);
  EXPECT_EQ(qGreen(image.pixel(1, 20)), 0);
}

// On a view turned a quarter the marker lies across the control's width at the text's
// start (its top), inside the control like the text.
TEST_F(TextControls, AMarkerOnAQuarterTurnedTextStaysOnTheControl) {
  TEXTBUTN* marked = control<TEXTBUTN>("SELECT/INUSE");
  ASSERT_NE(marked, nullptr);
  object("SELECT/INUSE")->value = 0;
  marked->widget->orientation = 1;
  marked->resize(40, 200);
  marked->setdrawnvalue(0);
  const QImage image = render(marked);
  for (int x : {2, 20, 37}) {
    SCOPED_TRACE(x);
    EXPECT_NEAR(qGreen(image.pixel(x, 1)), 102, 3);
    EXPECT_EQ(qGreen(image.pixel(x, 6)), 0);
  }
}

TEST_F(TextControls, RepaintOnlyWhenSomethingVisibleChanged) {
  TEXTBUTN* fixed = control<TEXTBUTN>("SELECT/CHTYPE");  // "WWW" for every value
  ASSERT_NE(fixed, nullptr);
  fixed->setdrawnvalue(1);
  const uint64_t before = fixed->repaints;
  fixed->setdrawnvalue(2);
  fixed->setdrawnvalue(3);
  EXPECT_EQ(fixed->repaints, before);
  // The always-repaint flag of the binding.
  auto* b = dynamic_cast<SUBOBJECT_VIEWTEXTLIKE*>(fixed->widget->binding);
  ASSERT_NE(b, nullptr);
  b->repaint = 1;
  fixed->setdrawnvalue(4);
  EXPECT_EQ(fixed->repaints, before + 1);
  b->repaint = 0;
  // A text whose value shows: repainted on a change only.
  TEXTBUTN* number = control<TEXTBUTN>("SELECT/CHNUM");
  number->setdrawnvalue(7);
  const uint64_t n = number->repaints;
  number->setdrawnvalue(7);
  EXPECT_EQ(number->repaints, n);
  number->setdrawnvalue(8);
  EXPECT_EQ(number->repaints, n + 1);
}

}  // namespace

// An insert's buttons show its plug-in: IO lights the ON button while a known plug-in is not
// bypassed; the plug-in name button's frame row follows the bypass parameter (its value with
// description flag 2).
TEST_F(TextControls, InsertButtonsFollowThePluginAndItsBypass) {
  const int ident = findtypepath("SELECT/INSERT/IDENT"), on = findtypepath("SELECT/INSERT/ON"),
            parm = findtypepath("SELECT/INSERT/PARM");
  auto controlof = [&]<class CONTROL>(int type, CONTROL*) -> CONTROL* {
    AOBJECT* o = core.getobject(type, 1);
    MSWWINDOW* win = dynamic_cast<MSWWINDOW*>(findviewwindow(0));
    if (o == nullptr || win == nullptr || win->window.isNull()) return nullptr;
    for (SUBOBJECT* b = o->subobjects; b != nullptr; b = b->next) {
      VIEWOBJECT* w = nullptr;
      if (auto* k = dynamic_cast<SUBOBJECT_VIEW_BUTTON*>(b)) w = k->widget.get();
      if (auto* k = dynamic_cast<SUBOBJECT_VIEWTEXTLIKE*>(b)) w = k->widget.get();
      for (QObject* c : win->window->children())
        if (auto* v = dynamic_cast<CONTROL*>(c); v && w && v->widget == w) return v;
    }
    return nullptr;
  };
  BMPBUTN* onbutton = controlof(on, static_cast<BMPBUTN*>(nullptr));
  TEXTBUTN* namebutton = controlof(ident, static_cast<TEXTBUTN*>(nullptr));
  ASSERT_NE(onbutton, nullptr);
  ASSERT_NE(namebutton, nullptr);
  AOBJECT* bypass = core.getobject(parm, 1, 0);
  auto rows = [&](int32_t identvalue, int32_t bypassvalue) {
    core.getobject(ident, 1)->value = identvalue;
    bypass->value = bypassvalue;
    onbutton->setdrawnvalue(3);  // the ON object's own value does not count
    namebutton->setdrawnvalue(identvalue);
    auto row = [](const QImage& i) {
      for (int r = 0; r < 4; ++r)
        if (i.pixel(12, 12) == framecolour(0, r)) return r;
      return -1;
    };
    return std::pair{row(render(onbutton)), row(render(namebutton))};
  };
  EXPECT_EQ(rows(7, 0), (std::pair{0, 0})) << "no descriptor for plug-in 7";
  auto* d = new PLUGINDESCR;  // the core's plug-in map owns it
  d->setcount(2);
  core.plugins[7] = d;
  EXPECT_EQ(rows(7, 0), (std::pair{1, 1})) << "active";
  EXPECT_EQ(rows(7, 1), (std::pair{0, 0})) << "bypassed";
  EXPECT_EQ(rows(0, 0), (std::pair{0, 0})) << "no plug-in";
  d->flags = 2;
  EXPECT_EQ(rows(7, 2), (std::pair{0, 2})) << "flag 2: the bypass value is the row";
  EXPECT_EQ(rows(7, 9), (std::pair{0, 3})) << "held to the last row";
}

// The plug-in name button asks for a repaint when the bypass moves its frame row, though its
// own value (the plug-in) stays the same; an update that changes nothing asks for none.
TEST_F(TextControls, APluginButtonRepaintsWhenItsBypassMovesTheRow) {
  const int ident = findtypepath("SELECT/INSERT/IDENT"), parm = findtypepath("SELECT/INSERT/PARM");
  AOBJECT* name = core.getobject(ident, 0);
  AOBJECT* bypass = core.getobject(parm, 0, 0);
  ASSERT_NE(name, nullptr);
  ASSERT_NE(bypass, nullptr);
  TEXTBUTN* button = control<TEXTBUTN>("SELECT/INSERT/IDENT");
  ASSERT_NE(button, nullptr);
  auto* d = new PLUGINDESCR;  // the core's plug-in map owns it
  d->setcount(2);
  core.plugins[7] = d;
  name->value = 7;
  bypass->value = 0;
  button->setdrawnvalue(7);
  const uint64_t first = button->repaints;
  EXPECT_EQ(button->lastrow, 1);
  struct STEP {
    int32_t bypass;
    int row;
    uint64_t repaints;
  };
  const STEP steps[] = {{0, 1, 0}, {1, 0, 1}, {1, 0, 1}, {0, 1, 2}};
  for (const STEP& step : steps) {
    SCOPED_TRACE(step.bypass);
    bypass->value = step.bypass;
    button->setdrawnvalue(7);
    EXPECT_EQ(button->lastrow, step.row);
    EXPECT_EQ(button->repaints - first, step.repaints);
  }
}
