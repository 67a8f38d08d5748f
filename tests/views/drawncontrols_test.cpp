// The slider, knob, meter, EQ dial, EQ graph, dynamics graph and panner on Qt's offscreen
// platform: each control bound by the views' factories, drawn into its picture and looked at
// in chosen pixels (a distinct colour per colour letter; one pixel of slack where lines are
// anti-aliased), dragged with mouse events, and its updates compared with full paints.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "config/comperr.h"
#include "core/aobject.h"
#include "core/bindview.h"
#include "core/objtype.h"
#include "core/subobject.h"
#include "core/vorthane.h"
#include "foundation/records.h"
#include "objects/casts.h"
#include "objects/consolestate.h"
#include "objects/lamps.h"
#include "objects/pots.h"
#include "tests/support/freshstate.h"
#include "tests/support/linesource.h"
#include "tests/support/picturecompare.h"
#include "views/drawncontrols.h"
#include "views/graphmath.h"
#include "views/views.h"
#include "views/viewwindow.h"
#include "viewsapp.h"

namespace {

using viewstest::hostmain;
using viewstest::mainwin;
using viewstest::qtapp;

const char* CONSOLE = R"(HIERARCHY {
  SECTION WORK {
    SECTION CHAN ( count=1 ) {
      OBJECT METER ( range=30 )
      OBJECT PEAK ( range=30 )
      OBJECT OVERLOAD ( range=2 )
    }
  }
  SECTION BUS {
    SECTION CHAN ( count=1 ) {
      SECTION EQBAND ( count=1 ) {
        OBJECT GAIN ( range=61 )
        OBJECT FREQUENCY ( range=131 )
      }
    }
  }
  SECTION SELECT {
    OBJECT CHNUM ( range=24 )
    OBJECT SOLO ( range=100 )
    OBJECT LEVEL ( range=30 )
    OBJECT EQEXIST ( range=2 value=1 )
    OBJECT EQGRAPH
    SECTION EQBAND ( count=8 ) {
      OBJECT ON ( range=2 )
    }
    SECTION DYN ( count=2 ) {
      OBJECT ON ( range=2 )
      OBJECT DYNGRAPH
      OBJECT METER ( range=101 )
    }
    SECTION FIELD {
      OBJECT TYPE ( range=15 )
      OBJECT XPAN ( range=201 )
      OBJECT YPAN ( range=201 )
      OBJECT RADIUS ( range=201 )
      OBJECT ANGLE ( range=360 )
    }
  }
}
VIEW ( name=graphs id=none class=CHILDW x=0 y=0 w=1400 h=900 ) {
  SECTION WORK {
    SECTION CHAN {
      OBJECT METER {
        WIDGET ( class=VU x=0 y=0 w=20 h=290 p1=10 colours="f:0000ff,b:101010" )
      }
    }
  }
  SECTION BUS {
    SECTION CHAN {
      SECTION EQBAND {
        OBJECT GAIN {
          WIDGET ( class=EQ x=30 y=0 w=120 h=120 factor=4 offset=30 p1=13 p2=0 )
          WIDGET ( class=KNOB x=30 y=130 w=40 h=40 )
        }
        OBJECT FREQUENCY {
          WIDGET ( class=TEXT x=30 y=180 w=40 h=20 factor=3 )
        }
      }
    }
  }
  SECTION SELECT {
    OBJECT LEVEL {
      WIDGET ( class=SLIDER x=160 y=0 w=30 h=200 option=M colours="B:203040" )
      WIDGET ( class=SLIDER x=200 y=0 w=30 h=200 colours="F:ffffff~304050" )
      WIDGET ( class=EQPIC x=700 y=400 w=480 h=320 colours="B:101010,G:808080,a:ffff00" )
    }
    OBJECT SOLO {
      WIDGET ( class=KNOB x=240 y=0 w=60 h=60 )
    }
    OBJECT CHNUM {
      WIDGET ( class=KNOB x=240 y=70 w=48 h=48 p1=360 )
    }
    OBJECT EQGRAPH {
      WIDGET ( class=EQPIC x=310 y=0 w=480 h=320 format=XB colours="B:101010,L:0000ff,G:404040,C:00ff00,S:ff0000,a:ffff00" )
    }
    SECTION DYN {
      OBJECT DYNGRAPH {
        WIDGET ( class=DYNPIC x=0 y=400+DYN*210 w=200 h=200 p1=DYN colours="B:101010,G:808080,r:ff0000,w:00ff00" )
      }
      OBJECT METER {
        WIDGET ( class=VU x=210 y=400+DYN*40 w=200 h=20 format=Dh colours="f:00ff00,b:000000" )
        WIDGET ( class=VU x=420 y=400+DYN*40 w=20 h=200 format=G colours="f:00ff00,b:000000,F:808080,B:202020" )
      }
    }
    SECTION FIELD {
      OBJECT XPAN {
        WIDGET ( class=SF x=800 y=0 w=200 h=200 id=BMP_PAN_200_200 cursor=BMP_REF10 format=XC )
        WIDGET ( class=SF x=1010 y=0 w=200 h=200 id=BMP_PAN_200_200 format=RM )
      }
    }
  }
}
)";

QRgb rgb(QRgb c) { return c & 0xffffff; }

// True when a pixel within one of (x, y) has the colour's strong channels above 100 and
// its dark channels below 90 (the colours are pure primaries or white).
bool near(const QImage& image, int x, int y, QRgb colour) {
  for (int dy = -1; dy <= 1; ++dy) {
    for (int dx = -1; dx <= 1; ++dx) {
      if (!image.rect().contains(x + dx, y + dy)) continue;
      const QRgb p = image.pixel(x + dx, y + dy);
      const int want[3] = {qRed(colour), qGreen(colour), qBlue(colour)};
      const int have[3] = {qRed(p), qGreen(p), qBlue(p)};
      bool ok = true;
      for (int k = 0; k < 3; ++k) ok = ok && (want[k] > 128 ? have[k] > 100 : have[k] < 90);
      if (ok) return true;
    }
  }
  return false;
}

// Pixels whose strong channels (those of the colour above 128) are above 100 and whose
// other channels are below 90.
int countnear(const QImage& image, QRgb colour) {
  int n = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QRgb p = image.pixel(x, y);
      const int want[3] = {qRed(colour), qGreen(colour), qBlue(colour)};
      const int have[3] = {qRed(p), qGreen(p), qBlue(p)};
      bool ok = true;
      for (int k = 0; k < 3; ++k) ok = ok && (want[k] > 128 ? have[k] > 100 : have[k] < 90);
      n += ok ? 1 : 0;
    }
  }
  return n;
}

int countcolour(const QImage& image, QRgb colour) {
  int n = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) n += rgb(image.pixel(x, y)) == rgb(colour) ? 1 : 0;
  }
  return n;
}

void mouse(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButton button,
           Qt::MouseButtons held) {
  QMouseEvent e(type, QPointF(at), w->mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}
void press(QWidget* w, QPoint at, Qt::MouseButton b = Qt::LeftButton) {
  mouse(w, QEvent::MouseButtonPress, at, b, b);
}
void moveheld(QWidget* w, QPoint at, Qt::MouseButton b = Qt::LeftButton) {
  mouse(w, QEvent::MouseMove, at, Qt::NoButton, b);
}
void release(QWidget* w, QPoint at, Qt::MouseButton b = Qt::LeftButton) {
  mouse(w, QEvent::MouseButtonRelease, at, b, Qt::NoButton);
}


class DrawnControls : public FRESHSTATE {
 protected:
  void SetUp() override {
    FRESHSTATE::SetUp();
    qtapp();
    thecore = &core;
    core.init();
    main = std::make_unique<QWidget>();
    main->resize(1400, 900);
    mainwin = main.get();
    host.mainwindow = hostmain;
    installviewfactories(host);
    workingconfig.screenrotation = 0;
    clearskinimages();
    // The panner's strip: 2 columns (display state) by 15 rows (field type), each frame
    // of its own colour.
    QImage strip(400, 3000, QImage::Format_RGB32);
    {
      QPainter p(&strip);
      for (int c = 0; c < 2; ++c) {
        for (int r = 0; r < 15; ++r) p.fillRect(c * 200, r * 200, 200, 200, framecolour(c, r));
      }
    }
    putskinimage("BMP_PAN_200_200", strip);
    QImage marker(10, 10, QImage::Format_RGB32);
    marker.fill(qRgb(255, 0, 255));
    // A rim in the key colour, drawn transparent whichever corner gives the key.
    for (int k = 0; k < 10; ++k) {
      for (QPoint rim : {QPoint(k, 0), QPoint(k, 9), QPoint(0, k), QPoint(9, k)})
        marker.setPixel(rim, qRgb(0, 0, 1));
    }
    putskinimage("BMP_REF10", marker);
    LINESOURCE source(CONSOLE);
    try {
      core.parse(source);
      core.start();
    } catch (PROTOCOMPERR code) {
      FAIL() << "compile error " << code;
    }
    core.hierarchyready = 1;
  }
  void TearDown() override {
    QCoreApplication::sendPostedEvents();
    QApplication::processEvents();
    removeviewfactories();
    main.reset();
    mainwin = nullptr;
    FRESHSTATE::TearDown();
  }
  static QRgb framecolour(int c, int r) { return qRgb(20 + c * 100, 10 + r * 15, 60); }

  AOBJECT* object(const char* path, int i1 = 0) {
    const int type = findtypepath(path);
    return type >= 0 ? core.getobject(type, i1) : nullptr;
  }
  // The controls of the object's bindings of one kind, in binding order.
  template <class CONTROL>
  std::vector<CONTROL*> controls(const char* path, int i1 = 0) {
    std::vector<CONTROL*> found;
    AOBJECT* o = object(path, i1);
    MSWWINDOW* win = dynamic_cast<MSWWINDOW*>(findviewwindow(0));
    if (o == nullptr || win == nullptr || win->window.isNull()) return found;
    for (SUBOBJECT* b = o->subobjects; b != nullptr; b = b->next) {
      for (QObject* c : win->window->children()) {
        if (auto* v = dynamic_cast<CONTROL*>(c)) {
          VIEWOBJECT* w = v->widget;
          if (w != nullptr && w->binding == b) found.push_back(v);
        }
      }
    }
    return found;
  }
  template <class CONTROL>
  CONTROL* control(const char* path, int i1 = 0) {
    auto all = controls<CONTROL>(path, i1);
    return all.empty() ? nullptr : all.front();
  }
  // The control as the screen shows it.
  static QImage render(QWidget* c) {
    QImage image(c->size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    c->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
  }

  VORTHANE core;
  std::unique_ptr<QWidget> main;
  VIEWHOST host;
};

// ---- Slider ----

TEST_F(DrawnControls, SliderFollowsTheMouseOnlyWithMAndItsMaximumAtTheTopEnd) {
  AOBJECT* level = object("SELECT/LEVEL");
  std::vector<ASLIDER*> sliders = controls<ASLIDER>("SELECT/LEVEL");
  ASSERT_EQ(sliders.size(), 2u);
  // Background colours at the corners: the slider that follows the mouse draws as usual, over
  // its view's brush for static controls (its B:203040 is not used); the other over the second
  // colour of its F:x~y.
  EXPECT_EQ(rgb(render(sliders[0]).pixel(0, 0)), 0x006464u);
  EXPECT_EQ(rgb(render(sliders[0]).pixel(29, 199)), 0x006464u);
  EXPECT_EQ(rgb(render(sliders[1]).pixel(29, 0)), 0x304050u);
  // Without M a click changes nothing.
  level->value = 5;
  press(sliders[1], QPoint(15, 1));
  release(sliders[1], QPoint(15, 1));
  EXPECT_EQ(level->getvalue(), 5);
  // With M a click at the top end (after the turn) sets range - 1, and the far end 0.
  const QPoint topend[4] = {QPoint(15, 0), QPoint(199, 15), QPoint(15, 199), QPoint(0, 15)};
  const QPoint farend[4] = {QPoint(15, 199), QPoint(0, 15), QPoint(15, 0), QPoint(199, 15)};
  for (int o = 0; o < 4; ++o) {
    SCOPED_TRACE(o);
    ASLIDER turned(sliders[0]->parentWidget(), sliders[0]->widget, o, 30);
    turned.setGeometry(o % 2 == 0 ? QRect(0, 0, 30, 200) : QRect(0, 0, 200, 30));
    level->value = 0;
    turned.setValue(29);
    press(&turned, topend[o]);
    release(&turned, topend[o]);
    EXPECT_EQ(level->getvalue(), 29);
    press(&turned, farend[o]);
    EXPECT_EQ(level->getvalue(), 0);
    // A drag along the axis to the middle.
    moveheld(&turned, QPoint(o % 2 == 0 ? 15 : 100, o % 2 == 0 ? 100 : 15));
    EXPECT_NEAR(level->getvalue(), 14, 2);
    release(&turned, QPoint(15, 100));
  }
}

// Every view window makes one solid brush of 006464 (red 0, green 100, blue 100) for its
// static controls; a slider that follows the mouse fills its background with it, a slider
// that only shows with the colour of its colours text.
TEST_F(DrawnControls, ViewWindowsGiveStaticControlsTheirBrush) {
  std::vector<ASLIDER*> sliders = controls<ASLIDER>("SELECT/LEVEL");
  ASSERT_EQ(sliders.size(), 2u);
  auto* view = dynamic_cast<PWINDOW*>(sliders[0]->parentWidget());
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->staticbrush.style(), Qt::SolidPattern);
  EXPECT_EQ(view->staticbrush.color().rgba(), 0xff006464u);
  render(sliders[0]);  // the styles are read at the first paint
  render(sliders[1]);
  ASSERT_TRUE(sliders[0]->dragmode);
  ASSERT_FALSE(sliders[1]->dragmode);
  for (int o = 0; o < 4; ++o) {
    SCOPED_TRACE(o);
    ASLIDER turned(view, sliders[0]->widget, o, 30);
    turned.setGeometry(o % 2 == 0 ? QRect(0, 0, 30, 200) : QRect(0, 0, 200, 30));
    const QImage image = render(&turned);
    EXPECT_EQ(rgb(image.pixel(0, 0)), 0x006464u);
    EXPECT_EQ(rgb(image.pixel(image.width() - 1, image.height() - 1)), 0x006464u);
  }
  EXPECT_EQ(rgb(render(sliders[1]).pixel(0, 199)), 0x304050u);
}

// The channel is lit from the value's 0 end to the thumb: nothing at 0, all of it at the
// maximum; at every turn the lit part lies on the 0 end's side of the thumb.
TEST_F(DrawnControls, SliderChannelLitFromTheZeroEnd) {
  ASLIDER* slider = controls<ASLIDER>("SELECT/LEVEL").front();
  const struct {
    int value;
    const char* picture;
  } shown[] = {{0, "slider-at-zero"}, {15, "slider-mid"}, {29, "slider-full"}};
  for (const auto& s : shown) {
    slider->setValue(29 - s.value);
    EXPECT_TRUE(matchespicture(slider, s.picture));
  }
  // Points on the channel a quarter of the way from the 0 end and from the maximum's end:
  // bottom and top, left and right, top and bottom, right and left at the turns 0-3.
  const QPoint nearzero[4] = {QPoint(15, 150), QPoint(50, 15), QPoint(15, 50), QPoint(150, 15)};
  const QPoint nearmax[4] = {QPoint(15, 50), QPoint(150, 15), QPoint(15, 150), QPoint(50, 15)};
  constexpr QRgb LIT = 0x0078d7, EMPTY = 0xffffff;
  for (int o = 0; o < 4; ++o) {
    SCOPED_TRACE(o);
    ASLIDER turned(slider->parentWidget(), slider->widget, o, 30);
    turned.setGeometry(o % 2 == 0 ? QRect(0, 0, 30, 200) : QRect(0, 0, 200, 30));
    turned.setValue(29 - 15);
    const QImage image = render(&turned);
    EXPECT_EQ(rgb(image.pixel(nearzero[o])), LIT);
    EXPECT_EQ(rgb(image.pixel(nearmax[o])), EMPTY);
    turned.setValue(29);
    EXPECT_EQ(rgb(render(&turned).pixel(nearzero[o])), EMPTY) << "at 0 nothing is lit";
  }
}

// ---- Knob ----

TEST_F(DrawnControls, KnobNeedleAndDrags) {
  AOBJECT* solo = object("SELECT/SOLO");
  KNOB* knob = control<KNOB>("SELECT/SOLO");
  ASSERT_NE(knob, nullptr);
  EXPECT_EQ(knob->sweep, 220.0);
  // Sweep 220: 0 at 110 degrees left of up, range - 1 at 110 degrees right.
  // Points on the needle at 0.8 of the radius: 110 degrees left and right of up.
  const QPoint left(7, 38), right(52, 38);
  solo->value = 0;
  knob->setdrawnvalue(0);
  EXPECT_TRUE(near(knob->picture, left.x(), left.y(), 0xff00ff00)) << left.x() << "," << left.y();
  EXPECT_FALSE(near(knob->picture, right.x(), right.y(), 0xff00ff00));
  EXPECT_EQ(rgb(knob->picture.pixel(30, 10)), 0x000080u);  // the navy disc
  EXPECT_TRUE(matchespicture(knob, "knob-at-zero"));
  solo->value = 99;
  knob->setdrawnvalue(99);
  EXPECT_TRUE(near(knob->picture, right.x(), right.y(), 0xff00ff00));
  EXPECT_FALSE(near(knob->picture, left.x(), left.y(), 0xff00ff00));
  // A drag of hw x 50 / range pixels (30 x 50 / 100 = 15) raises the value by 1; limited.
  solo->value = 40;
  press(knob, QPoint(10, 30));
  moveheld(knob, QPoint(25, 30));
  EXPECT_EQ(solo->getvalue(), 41);
  moveheld(knob, QPoint(10 + 15 * 100, 30));
  EXPECT_EQ(solo->getvalue(), 99);
  release(knob, QPoint(0, 0));
  // Sweep 360 wraps: hw 24, 24 x 50 / 24 = 50 pixels a step; 22 + 3 = 25 wraps to 1.
  AOBJECT* chnum = object("SELECT/CHNUM");
  KNOB* round = control<KNOB>("SELECT/CHNUM");
  ASSERT_NE(round, nullptr);
  EXPECT_EQ(round->sweep, 360.0);
  chnum->value = 22;
  press(round, QPoint(0, 10));
  moveheld(round, QPoint(150, 10));
  EXPECT_EQ(chnum->getvalue(), 1);
  moveheld(round, QPoint(-100, 10));
  EXPECT_EQ(chnum->getvalue(), 20);
  // A move without the button ends the drag.
  mouse(round, QEvent::MouseMove, QPoint(400, 10), Qt::NoButton, Qt::NoButton);
  EXPECT_EQ(round->dragmode, 0);
  EXPECT_EQ(chnum->getvalue(), 20);
}

// On a turned screen the knob turns with it: the needle's up is the screen's up, and a drag
// to the screen's right (down the window at a quarter turn, left at a half, up at three
// quarters) raises the value.
TEST_F(DrawnControls, KnobsTurnWithTheScreen) {
  AOBJECT* solo = object("SELECT/SOLO");
  KNOB* knob = control<KNOB>("SELECT/SOLO");
  ASSERT_NE(knob, nullptr);
  // The upright points 110 degrees left and right of up (as above) at each turn.
  const struct {
    int o;
    QPoint left, right, drag;
  } turns[] = {{1, {21, 7}, {21, 52}, {0, 15}},
               {2, {52, 21}, {7, 21}, {-15, 0}},
               {3, {38, 52}, {38, 7}, {0, -15}}};
  for (const auto& t : turns) {
    SCOPED_TRACE(t.o);
    knob->widget->orientation = t.o;
    solo->value = 0;
    knob->setdrawnvalue(0);
    EXPECT_TRUE(near(knob->picture, t.left.x(), t.left.y(), 0xff00ff00));
    EXPECT_FALSE(near(knob->picture, t.right.x(), t.right.y(), 0xff00ff00));
    solo->value = 99;
    knob->setdrawnvalue(99);
    EXPECT_TRUE(near(knob->picture, t.right.x(), t.right.y(), 0xff00ff00));
    solo->value = 40;
    press(knob, QPoint(30, 30));
    moveheld(knob, QPoint(30, 30) + t.drag);
    EXPECT_EQ(solo->getvalue(), 41);
    release(knob, QPoint(0, 0));
  }
  knob->widget->orientation = 0;
}

TEST_F(DrawnControls, KnobRightDragMovesTheBandFrequency) {
  AOBJECT* gain = object("BUS/CHAN/EQBAND/GAIN");
  AOBJECT* freq = object("BUS/CHAN/EQBAND/FREQUENCY");
  KNOB* knob = control<KNOB>("BUS/CHAN/EQBAND/GAIN");
  ASSERT_NE(knob, nullptr);
  ASSERT_EQ(knob->partner(), freq);
  gain->value = 30;
  freq->value = 10;
  // hw 20: 100 pixels x 131 / 1000 = 13.1 steps; factor 0 counts 1.
  press(knob, QPoint(0, 20), Qt::RightButton);
  moveheld(knob, QPoint(100, 20), Qt::RightButton);
  EXPECT_EQ(freq->getvalue(), 23);
  EXPECT_EQ(gain->getvalue(), 30);
  release(knob, QPoint(100, 20), Qt::RightButton);
  // A knob with no width does not move (no division by a zero half width).
  knob->resize(1, 40);
  press(knob, QPoint(0, 20));
  moveheld(knob, QPoint(100, 20));
  EXPECT_EQ(gain->getvalue(), 30);
  release(knob, QPoint(100, 20));
  EXPECT_EQ(knobdrag(100, 0, 24, 1.0, 360.0, 7), 7);
}

// ---- Meter ----

TEST_F(DrawnControls, SegmentMeterLevelsPeakAndOverload) {
  AOBJECT* meter = object("WORK/CHAN/METER");
  auto* m = tometer(meter);
  ASSERT_NE(m, nullptr);
  VUMETER* vu = control<VUMETER>("WORK/CHAN/METER");
  ASSERT_NE(vu, nullptr);
  // 20 x 290, range 30: u = 10, segments 9 high; 12 with p1 10 and a higher peak (20).
  meter->value = 12;
  m->peak1 = 20;
  vu->paintall();
  const QImage& pic = vu->picture;
  auto segment = [&](int i) { return rgb(pic.pixel(10, 290 - 10 * i + 4)); };
  for (int i = 1; i <= 9; ++i) EXPECT_EQ(segment(i), 0x00ff00u) << i;
  for (int i = 10; i <= 12; ++i) EXPECT_EQ(segment(i), 0x0000ffu) << i;
  EXPECT_EQ(segment(13), 0x101010u);
  EXPECT_EQ(segment(20), 0xff0000u);
  EXPECT_EQ(rgb(pic.pixel(10, 290 - 10 * 5 + 9)), 0x101010u);  // the gap under a segment
  // A peak equal to the level is red.
  m->peak1 = 12;
  vu->setdrawnvalue(12);
  EXPECT_EQ(segment(12), 0xff0000u);
  EXPECT_EQ(segment(11), 0x0000ffu);
  EXPECT_EQ(segment(20), 0x101010u);
  // The overload strip: white while OVERLOAD is set, the background after.
  object("WORK/CHAN/OVERLOAD")->value = 1;
  vu->setdrawnvalue(12);
  EXPECT_EQ(rgb(pic.pixel(10, 4)), 0xffffffu);
  object("WORK/CHAN/OVERLOAD")->value = 0;
  vu->setdrawnvalue(12);
  EXPECT_EQ(rgb(vu->picture.pixel(10, 4)), 0x101010u);
  // What the screen shows is the picture.
  EXPECT_EQ(rgb(render(vu).pixel(10, 290 - 10 * 12 + 4)), 0xff0000u);
  render(vu).save(QString::fromStdString(::testing::TempDir() + "meter.png"));
}

TEST_F(DrawnControls, MeterUpdatesEqualFullPaintsAtEveryTurn) {
  AOBJECT* meter = object("WORK/CHAN/METER");
  auto* m = tometer(meter);
  AOBJECT* over = object("WORK/CHAN/OVERLOAD");
  VUMETER* vu = control<VUMETER>("WORK/CHAN/METER");
  AOBJECT* dyn = object("SELECT/DYN/METER");
  VUMETER* bar = control<VUMETER>("SELECT/DYN/METER");
  ASSERT_NE(vu, nullptr);
  ASSERT_NE(bar, nullptr);
  std::mt19937 random(43);
  for (int o = 0; o < 4; ++o) {
    SCOPED_TRACE(o);
    vu->widget->orientation = o;
    bar->widget->orientation = o;
    vu->resize(o % 2 == 0 ? QSize(20, 290) : QSize(290, 20));
    bar->resize(o % 2 == 0 ? QSize(200, 20) : QSize(20, 200));
    vu->paintall();
    bar->paintall();
    for (int step = 0; step < 300; ++step) {
      meter->value = static_cast<int32_t>(random() % 30);
      m->peak1 = static_cast<int32_t>(random() % 30);
      if (step % 3 == 0) m->peak1 = meter->value;
      over->value = random() % 7 == 0 ? 1 : 0;
      dyn->value = static_cast<int32_t>(random() % 101);
      vu->setdrawnvalue(meter->value);
      bar->setdrawnvalue(dyn->value);
      const QImage updated = vu->picture.copy(), barupdated = bar->picture.copy();
      vu->paintall();
      bar->paintall();
      ASSERT_EQ(updated, vu->picture) << "step " << step;
      ASSERT_EQ(barupdated, bar->picture) << "step " << step;
    }
  }
}

TEST_F(DrawnControls, CentredBarDimmedBarAndDrags) {
  AOBJECT* dyn = object("SELECT/DYN/METER");
  VUMETER* centred = control<VUMETER>("SELECT/DYN/METER");
  ASSERT_NE(centred, nullptr);
  // Dh, 200 wide, range 101, at 50: a bar from x 50 to x 150.
  dyn->value = 50;
  centred->paintall();
  EXPECT_EQ(rgb(centred->picture.pixel(49, 10)), 0u);
  EXPECT_EQ(rgb(centred->picture.pixel(50, 10)), 0x00ff00u);
  EXPECT_EQ(rgb(centred->picture.pixel(149, 10)), 0x00ff00u);
  EXPECT_EQ(rgb(centred->picture.pixel(150, 10)), 0u);
  // G: dimmed (F and B) while its unit's SELECT/DYN/ON is 0.
  std::vector<VUMETER*> both = controls<VUMETER>("SELECT/DYN/METER", 1);
  ASSERT_EQ(both.size(), 2u);
  VUMETER* g = both[1];
  AOBJECT* level = object("SELECT/DYN/METER", 1);
  level->value = 50;
  object("SELECT/DYN/ON", 1)->value = 0;
  g->paintall();
  EXPECT_EQ(rgb(g->picture.pixel(10, 190)), 0x808080u);
  EXPECT_EQ(rgb(g->picture.pixel(10, 10)), 0x202020u);
  object("SELECT/DYN/ON", 1)->value = 1;
  g->setdrawnvalue(50);
  EXPECT_EQ(rgb(g->picture.pixel(10, 190)), 0x00ff00u);
  EXPECT_EQ(rgb(g->picture.pixel(10, 10)), 0u);

  // A drag changes nothing unless "Debug: no meter drop" is on.
  dyn->value = 50;
  press(centred, QPoint(180, 10));
  moveheld(centred, QPoint(190, 10));
  EXPECT_EQ(dyn->getvalue(), 50);
  release(centred, QPoint(190, 10));
  consoleoptions.nometerdrop = 1;
  press(centred, QPoint(180, 10));
  moveheld(centred, QPoint(190, 10));
  EXPECT_EQ(dyn->getvalue(), 90);  // |2 x 190 - 200| = 180 of 200
  release(centred, QPoint(190, 10));
  g->drag(10, 50);  // 150 of 200 from the bottom
  EXPECT_EQ(level->getvalue(), 75);
}

// ---- EQ dial ----

TEST_F(DrawnControls, EqDialBarMarkerAndSteps) {
  AOBJECT* gain = object("BUS/CHAN/EQBAND/GAIN");
  AOBJECT* freq = object("BUS/CHAN/EQBAND/FREQUENCY");
  EQDISPLAY* dial = control<EQDISPLAY>("BUS/CHAN/EQBAND/GAIN");
  ASSERT_NE(dial, nullptr);
  ASSERT_EQ(dial->frequency(), freq);
  auto centre = [&](int pos, int j0, int j1) {
    const int i = pos + 1;
    const QPoint sum = dial->plus[i][j0] + dial->plus[i][j1] + dial->minus[i][j1] + dial->minus[i][j0];
    return QPoint(sum.x() / 4, sum.y() / 4);
  };
  auto colour = [&](QPoint p) { return rgb(dial->picture.pixel(p)); };
  // Mid gain (61 / 2 = 30): a yellow marker, no bar. The top of the frequency range with 13
  // steps from step 0 sits at position 0.
  gain->value = 30;
  freq->value = 130;
  dial->setdrawnvalue(30);
  EXPECT_EQ(colour(centre(0, 8, 9)), 0xffff00u);
  EXPECT_EQ(colour(centre(0, 0, 7)), 0x000080u);
  // Position 0 lies at the start angle (30 degrees above the right).
  EXPECT_NEAR(centre(0, 8, 9).x(), 60 + 0.88 * 60 * std::cos(M_PI / 6), 2);
  EXPECT_NEAR(centre(0, 8, 9).y(), 60 - 0.88 * 60 * std::sin(M_PI / 6), 2);
  dial->picture.save(QString::fromStdString(::testing::TempDir() + "eqdial.png"));
  // 0 and range - 1: full bars, red and green.
  gain->value = 0;
  dial->setdrawnvalue(0);
  EXPECT_EQ(colour(centre(0, 0, 7)), 0xff0000u);
  EXPECT_EQ(colour(centre(0, 6, 7)), 0xff0000u);
  EXPECT_EQ(colour(centre(0, 8, 9)), 0xff0000u);
  gain->value = 60;
  dial->setdrawnvalue(60);
  EXPECT_EQ(colour(centre(0, 6, 7)), 0x00ff00u);
  EXPECT_EQ(colour(centre(0, 8, 9)), 0x00ff00u);
  // First step 1 with the value on step 0: the notch side (position 13), no bar.
  auto* b = dynamic_cast<SUBOBJECT_VIEW_EQ*>(dial->widget->binding);
  ASSERT_NE(b, nullptr);
  b->p2 = 1;
  freq->value = 0;
  dial->setdrawnvalue(60);
  EXPECT_EQ(colour(centre(13, 8, 9)), 0x00ff00u);
  EXPECT_NE(colour(centre(12, 0, 7)), 0x00ff00u);
  EXPECT_EQ(eqdialposition(0, 131, 13, 1), 13);
  EXPECT_EQ(eqdialposition(130, 131, 13, 0), 0);
  EXPECT_EQ(eqdialposition(5, 1, 13, 0), 13);  // a range of 1: no step, no division
  EXPECT_EQ(eqdialbar(0, 1), 0);
  // Drags: left by factor 4 / hw 60 per pixel on the gain, right by the frequency's first
  // view binding's factor (3).
  gain->value = 30;
  press(dial, QPoint(10, 10));
  moveheld(dial, QPoint(40, 10));
  EXPECT_EQ(gain->getvalue(), 32);
  release(dial, QPoint(40, 10));
  freq->value = 50;
  press(dial, QPoint(10, 10), Qt::RightButton);
  moveheld(dial, QPoint(50, 10), Qt::RightButton);
  EXPECT_EQ(freq->getvalue(), 52);
  release(dial, QPoint(50, 10), Qt::RightButton);
}

// ---- EQ graph ----

class EqGraph : public DrawnControls {
 protected:
  void SetUp() override {
    DrawnControls::SetUp();
    graph = control<EQGRAPH>("SELECT/EQGRAPH");
    ASSERT_NE(graph, nullptr);
    for (auto& band : core.eqbands) band = EQGRAPHBAND{};
    core.eqbandsel = 0;
    core.eqbands[0] = EQGRAPHBAND{1, 1000.0, 6.0, 1.0, 2};
    // A second band like the first, so the sum (drawn under the selected band) lies apart
    // from its curve.
    core.eqbands[1] = EQGRAPHBAND{1, 1000.0, 6.0, 1.0, 2};
  }
  QImage draw() {
    graph->paintall();
    return graph->picture.copy();
  }
  // The first row from the top in column x whose pixel is near the colour; -1 for none.
  static int rowof(const QImage& image, int x, QRgb colour) {
    for (int y = 0; y < image.height(); ++y) {
      const QRgb p = image.pixel(x, y);
      if ((qGreen(colour) > 128) == (qGreen(p) > 100) && (qRed(colour) > 128) == (qRed(p) > 100) &&
          (qBlue(colour) > 128) == (qBlue(p) > 100) && (qGreen(p) > 100 || qRed(p) > 100 || qBlue(p) > 100))
        return y;
    }
    return -1;
  }
  EQGRAPH* graph = nullptr;
};

TEST_F(EqGraph, PeakCurveAndItsMirror) {
  const int W = 480, H = 320;
  QImage up = draw();
  const int x0 = static_cast<int>(eqx(1000, W));
  EXPECT_TRUE(near(up, x0, static_cast<int>(eqwarp(6, H)), 0xff00ff00));
  // Minus 6 dB: the mirror about the 0 dB line, column by column.
  core.eqbands[0].gain = -6.0;
  QImage down = draw();
  EXPECT_TRUE(near(down, x0, static_cast<int>(eqwarp(-6, H)), 0xff00ff00));
  for (int x : {200, 230, 310, 330}) {
    const int a = rowof(up, x, 0xff00ff00), b = rowof(down, x, 0xff00ff00);
    ASSERT_GE(a, 0) << x;
    ASSERT_GE(b, 0) << x;
    EXPECT_NEAR(a + b, H - 1, 3) << x;
  }
  up.save(QString::fromStdString(::testing::TempDir() + "eqgraph.png"));
}

TEST_F(EqGraph, LimitsOfTheBandRecord) {
  const auto same = [&](EQGRAPHBAND a, EQGRAPHBAND b) {
    core.eqbands[0] = a;
    const QImage first = draw();
    core.eqbands[0] = b;
    return first == draw();
  };
  EXPECT_TRUE(same({1, 2000, 3, 1, 5}, {1, 2000, 3, 1, 4}));    // Notch as Lo Pass
  EXPECT_TRUE(same({1, 10, 3, 1, 2}, {1, 20, 3, 1, 2}));        // 10 Hz at 20 Hz
  EXPECT_TRUE(same({1, 1000, 30, 1, 2}, {1, 1000, 24, 1, 2}));  // +30 at +24
  EXPECT_TRUE(same({1, NAN, 3, 1, 2}, {1, 20, 3, 1, 2}));       // no frequency: 20 Hz
  EXPECT_TRUE(same({1, 1000, NAN, 1, 2}, {1, 1000, -24, 1, 2}));
  EXPECT_FALSE(same({1, 1000, 6, 1, 2}, {1, 1000, 3, 1, 2}));
  // A Q of 0, below 0 or not a number draws as 0.01, never a point that is not a number.
  EXPECT_TRUE(same({1, 1000, 6, 0, 2}, {1, 1000, 6, 0.01, 2}));
  EXPECT_TRUE(same({1, 1000, 6, -3, 2}, {1, 1000, 6, 0.01, 2}));
  EXPECT_TRUE(same({1, 1000, 6, NAN, 2}, {1, 1000, 6, 0.01, 2}));
  for (double q : {0.0, -1.0, std::nan("")}) {
    for (int kind = 0; kind < 5; ++kind) {
      EXPECT_TRUE(std::isfinite(eqresponse(900, kind, 1000, q, 6))) << q << " " << kind;
    }
  }
  EXPECT_TRUE(std::isfinite(eqresponse(900, 2, NAN, 1, 6)));
  EXPECT_NEAR(eqresponse(1000, 2, 1000, 1, 6), 6.0, 1e-6);
  EXPECT_NEAR(eqresponse(1000, 2, 1000, 1, 0), 0.0, 1e-6);
}

TEST_F(EqGraph, SelectionAndBackground) {
  // The selected band is drawn in C with its disc; with the selection at 8 or -1 no band
  // is, and every band is drawn in L.
  EXPECT_GT(countnear(draw(), 0xff00ff00), 20);
  for (int sel : {8, -1}) {
    core.eqbandsel = sel;
    const QImage image = draw();
    EXPECT_EQ(countnear(image, 0xff00ff00), 0) << sel;
    EXPECT_GT(countnear(image, 0xff0000ff), 20) << sel;
  }
  // SELECT/EQEXIST at 0: the background alone, bands or not.
  core.eqbandsel = 0;
  object("SELECT/EQEXIST")->value = 0;
  EXPECT_EQ(countcolour(draw(), 0xff101010), 480 * 320);
  object("SELECT/EQEXIST")->value = 1;
  // Every turn draws the graph turned with its window: the peak's top (+6 dB at 1 kHz) lies
  // right of the middle line a quarter turn clockwise, below it at a half turn and left of
  // it at three quarters.
  const int x0 = static_cast<int>(eqx(1000, 480)), y0 = static_cast<int>(eqwarp(6, 320));
  const struct {
    int o;
    QSize size;
    QPoint peak;
  } turns[] = {{1, {320, 480}, {319 - y0, x0}},
               {2, {480, 320}, {479 - x0, 319 - y0}},
               {3, {320, 480}, {y0, 479 - x0}}};
  for (const auto& t : turns) {
    graph->widget->orientation = t.o;
    graph->resize(t.size);
    const QImage turned = draw();
    EXPECT_TRUE(near(turned, t.peak.x(), t.peak.y(), 0xff00ff00)) << t.o;
    EXPECT_GT(countnear(turned, 0xff00ff00), 20) << t.o;
  }
}

TEST_F(EqGraph, GridZeroLineAndLabelSides) {
  std::vector<EQGRAPH*> graphs = controls<EQGRAPH>("SELECT/LEVEL");
  ASSERT_EQ(graphs.size(), 1u);
  EQGRAPH* grid = graphs[0];  // bound to another object: grid and labels, no bands
  grid->paintall();
  // The 0 dB line is two pixels thick: rows 159 and 158 of 320, between grid columns.
  const int x = 14;
  EXPECT_EQ(rgb(grid->picture.pixel(x, 159)), 0x808080u);
  EXPECT_EQ(rgb(grid->picture.pixel(x, 158)), 0x808080u);
  EXPECT_EQ(rgb(grid->picture.pixel(x, 157)), 0x101010u);
  EXPECT_EQ(rgb(grid->picture.pixel(x, 160)), 0x101010u);
  // Labels (colour a): below their line while H < 161, above it from 161 on. Counted in
  // the second character of "12", where no one-character label reaches.
  auto labelrows = [&](int h) {
    grid->resize(480, h);
    grid->paintall();
    const int line = static_cast<int>(eqwarp(12, h));
    int above = 0, below = 0;
    for (int y = line - 7; y <= line + 7; ++y) {
      for (int xx = 8; xx <= 14; ++xx) {
        if (y == line || !grid->picture.rect().contains(xx, y)) continue;
        const QRgb p = grid->picture.pixel(xx, y);
        if (qRed(p) > 60 && qGreen(p) > 60 && qBlue(p) < 40) (y < line ? above : below)++;
      }
    }
    return std::make_pair(above, below);
  };
  const auto small = labelrows(160), large = labelrows(161);
  EXPECT_GT(small.second, small.first);
  EXPECT_GT(large.first, large.second);
  // A low graph leaves out the labels that would cover others: no two overlap.
  grid->resize(480, 172);
  grid->paintall();
  EXPECT_TRUE(matchespicture(grid->picture, "eqgraph-grid-172"));
}

TEST_F(EqGraph, TheBRuleAndTheDeveloperNumber) {
  core.eqbandsel = 0;
  uint64_t before = graph->presses;
  press(graph, QPoint(10, 10));
  release(graph, QPoint(10, 10));
  EXPECT_EQ(graph->presses, before);
  setviewdevelopertest(EQGRAPH_DEVTEST);
  press(graph, QPoint(10, 10));
  release(graph, QPoint(10, 10));
  EXPECT_EQ(graph->presses, before + 1);
  setviewdevelopertest(0);
}

// ---- Dynamics graph ----

TEST_F(DrawnControls, DynamicsCurves) {
  std::vector<DYNGRAPH*> graphs = controls<DYNGRAPH>("SELECT/DYN/DYNGRAPH");
  ASSERT_EQ(graphs.size(), 1u);
  DYNGRAPH* g = graphs[0];
  DYNGRAPH* second = control<DYNGRAPH>("SELECT/DYN/DYNGRAPH", 1);
  ASSERT_NE(second, nullptr);
  core.dynunits[0] = DYNGRAPHUNIT{};
  g->paintall();
  EXPECT_EQ(countcolour(g->picture, 0xff101010), 200 * 200);  // kind 0: background only
  // Compressor T -20, I 0, O 0, R 4 on -100..0 (2 pixels a dB): w from (-100, -100) to
  // (-20, -20), r from there to (0, -15).
  core.dynunits[0] = DYNGRAPHUNIT{-20, 0, 0, 4, 1};
  g->paintall();
  const QImage comp = g->picture.copy();
  comp.save(QString::fromStdString(::testing::TempDir() + "dyngraph.png"));
  EXPECT_TRUE(near(comp, 80, 120, 0xff00ff00));   // w at (-60, -60)
  EXPECT_TRUE(near(comp, 20, 180, 0xff00ff00));   // w at (-90, -90)
  EXPECT_TRUE(near(comp, 180, 35, 0xffff0000));   // r at (-10, -17.5)
  EXPECT_FALSE(near(comp, 180, 20, 0xff00ff00));  // nothing on the unity line above the knee
  EXPECT_EQ(rgb(comp.pixel(100, 0)), 0x808080u);  // the 0 dB output axis along the top
  // Limiter: the second segment horizontal at T + O; gate: the first vertical at T - I.
  core.dynunits[0] = DYNGRAPHUNIT{-20, 0, 0, 4, 7};
  g->paintall();
  for (int x : {165, 180, 195}) EXPECT_EQ(rgb(g->picture.pixel(x, 40)), 0xff0000u) << x;
  core.dynunits[0] = DYNGRAPHUNIT{-30, 10, 0, 4, 6};
  g->paintall();
  for (int y : {70, 120, 190}) EXPECT_EQ(rgb(g->picture.pixel(120, y)), 0xff0000u) << y;
  // Unit 2 (p1 2): background only. A span of 0 draws no curve and no axes.
  auto* b = dynamic_cast<SUBOBJECT_VIEW_DYNPIC*>(second->widget->binding);
  core.dynunits[0] = DYNGRAPHUNIT{-20, 0, 0, 4, 1};
  b->p1 = 2;
  second->paintall();
  EXPECT_EQ(countcolour(second->picture, 0xff101010), 200 * 200);
  b->p1 = 0;
  b->p2 = b->p3 = -10;
  second->paintall();
  EXPECT_EQ(countcolour(second->picture, 0xff101010), 200 * 200);
  // Orientation 2: the same curve turned half round in the same area.
  g->widget->orientation = 2;
  g->paintall();
  EXPECT_TRUE(near(g->picture, 200 - 80, 200 - 120, 0xff00ff00));
  EXPECT_TRUE(near(g->picture, 200 - 180, 200 - 35, 0xffff0000));
  EXPECT_FALSE(near(g->picture, 180, 35, 0xffff0000));
}

// The two segments of every kind in exact pixels: T -40, I 10, O -5, R 2 on -100..0 in a 200 x
// 200 frame (2 pixels a dB, the knee at (-50, -45): pixel (100, 90)); a ratio of 0.001 or less
// where it divides counts as 0.001; a 150 x 150 frame truncates towards zero.
TEST(DynamicsGraph, SegmentsOfEveryKind) {
  struct CASE {
    int kind;
    double t, in, out, ratio;
    int size;
    bool wfirst;
    int x[4], y[4];
  };
  const CASE cases[] = {
      {1, -40, 10, -5, 2, 200, true, {0, 100, 100, 200}, {190, 90, 90, 40}},
      {2, -40, 10, -5, 2, 200, true, {0, 100, 100, 200}, {190, 90, 90, -110}},
      {3, -40, 10, -5, 2, 200, false, {0, 100, 100, 200}, {290, 90, 90, -10}},
      {4, -40, 10, -5, 2, 200, false, {0, 100, 100, 200}, {140, 90, 90, -10}},
      {5, -40, 10, -5, 2, 200, false, {0, 100, 100, 200}, {290, 90, 90, -10}},
      {6, -40, 10, -5, 2, 200, false, {100, 100, 100, 200}, {200, 90, 90, -10}},
      {7, -40, 10, -5, 2, 200, true, {0, 100, 100, 200}, {190, 90, 90, 90}},
      {1, -40, 10, -5, 0, 200, true, {0, 100, 100, 200}, {190, 90, 90, -99910}},
      {2, -40, 10, -5, 0, 200, true, {0, 100, 100, 200}, {190, 90, 90, 90}},
      {4, -40, 10, -5, 0.0005, 200, false, {0, 100, 100, 200}, {100090, 90, 90, -10}},
      {2, -33, 0, 0, 1.5, 150, true, {0, 100, 100, 150}, {150, 49, 49, -24}},
      {3, -33, 0, 0, 3, 150, false, {0, 100, 100, 150}, {351, 49, 49, 0}},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << " R " << c.ratio << " size " << c.size);
    DYNSEGMENTS s;
    ASSERT_TRUE(dynsegments(c.kind, c.t, c.in, c.out, c.ratio, -100, 0, c.size, c.size, &s));
    EXPECT_EQ(s.wfirst, c.wfirst);
    EXPECT_EQ(std::vector<int>(s.x, s.x + 4), std::vector<int>(c.x, c.x + 4));
    EXPECT_EQ(std::vector<int>(s.y, s.y + 4), std::vector<int>(c.y, c.y + 4));
  }
  DYNSEGMENTS s;
  for (int kind : {0, 8}) EXPECT_FALSE(dynsegments(kind, -40, 10, -5, 2, -100, 0, 200, 200, &s));
  EXPECT_FALSE(dynsegments(1, -40, 10, -5, 2, -10, -10, 200, 200, &s)) << "a span of 0";
}

// ---- Panner ----

class Panner : public DrawnControls {
 protected:
  void SetUp() override {
    DrawnControls::SetUp();
    std::vector<PANGRAPH*> all = controls<PANGRAPH>("SELECT/FIELD/XPAN");
    ASSERT_EQ(all.size(), 2u);
    cartesian = all[0];
    polar = all[1];
    x = object("SELECT/FIELD/XPAN");
    y = object("SELECT/FIELD/YPAN");
    type = object("SELECT/FIELD/TYPE");
  }
  QRgb at(PANGRAPH* g, int px, int py) { return rgb(g->picture.pixel(px, py)); }
  PANGRAPH* cartesian = nullptr;
  PANGRAPH* polar = nullptr;
  AOBJECT *x = nullptr, *y = nullptr, *type = nullptr;
};

TEST_F(Panner, TypesPlaceTheDotAndTakeTouches) {
  // Type 13: the dot in the middle over frame row 13; a touch changes nothing.
  type->value = 13;
  x->value = 20;
  y->value = 20;
  cartesian->paintall();
  EXPECT_EQ(at(cartesian, 99, 99), 0xffffffu);
  EXPECT_EQ(at(cartesian, 20, 20), rgb(framecolour(0, 13)));
  press(cartesian, QPoint(10, 10));
  release(cartesian, QPoint(10, 10));
  EXPECT_EQ(x->getvalue(), 20);
  EXPECT_EQ(y->getvalue(), 20);
  // Type 1: the dot on the middle line; a touch sets X only.
  type->value = 1;
  cartesian->setdrawnvalue(20);
  EXPECT_EQ(at(cartesian, 194 * 20 / 200 + 2, 99), 0xffffffu);
  EXPECT_EQ(at(cartesian, 99, 99), rgb(framecolour(0, 1)));
  press(cartesian, QPoint(50, 10));
  release(cartesian, QPoint(50, 10));
  EXPECT_EQ(x->getvalue(), 48);  // 200 x 47 / 194 + 0.5
  EXPECT_EQ(y->getvalue(), 20);
  // Type 2, mode X: both pans; the display state picks column 1.
  type->value = 2;
  cartesian->widget->binding->viewstate = 1;
  press(cartesian, QPoint(103, 3));
  release(cartesian, QPoint(103, 3));
  EXPECT_EQ(x->getvalue(), 103);
  EXPECT_EQ(y->getvalue(), 0);
  cartesian->setdrawnvalue(0);
  EXPECT_EQ(at(cartesian, 150, 150), rgb(framecolour(1, 2)));
  EXPECT_EQ(at(cartesian, 101, 2), 0xffffffu);
  // Mode R: the middle sets radius 0 and angle 0; the right edge a quarter of the RADIUS
  // range; beyond the edge radius trunc(range x 0.9999).
  AOBJECT* radius = object("SELECT/FIELD/RADIUS");
  AOBJECT* angle = object("SELECT/FIELD/ANGLE");
  radius->value = 7;
  angle->value = 7;
  polar->moveto(100, 100);
  EXPECT_EQ(radius->getvalue(), 0);
  EXPECT_EQ(angle->getvalue(), 0);
  polar->moveto(200, 100);
  EXPECT_EQ(radius->getvalue(), 200);
  EXPECT_EQ(angle->getvalue(), 50);
  polar->moveto(400, 100);
  EXPECT_EQ(radius->getvalue(), 200);
  polar->moveto(100, 300);  // straight down: half a turn
  EXPECT_EQ(angle->getvalue(), 100);
  // A frame too small to divide by moves nothing.
  polar->resize(6, 6);
  radius->value = 3;
  polar->moveto(3, 3);
  EXPECT_EQ(radius->getvalue(), 3);
}

// Every orientation shows the background frame of the field type and the display state:
// the frame is cut from the strip as loaded and turned, so a quarter turn either way picks
// the same frame as no turn.
TEST_F(Panner, TurnedViewsShowTheFrameOfTheirTypeAndState) {
  x->value = 0;
  y->value = 0;
  struct CASE {
    int orientation, type, state;
  };
  const CASE cases[] = {{0, 2, 0}, {1, 2, 0}, {3, 2, 0}, {1, 0, 1}, {3, 4, 1}, {1, 14, 0}};
  for (const CASE& c : cases) {
    SCOPED_TRACE(testing::Message() << "orientation " << c.orientation << " type " << c.type
                                    << " state " << c.state);
    type->value = c.type;
    cartesian->widget->binding->viewstate = c.state;
    cartesian->widget->orientation = c.orientation;
    cartesian->paintall();
    // Away from the dot (a corner for type 2 and 4, the middle for 0 and 14).
    EXPECT_EQ(at(cartesian, 60, 150), rgb(framecolour(c.state, c.type)));
    EXPECT_EQ(at(cartesian, 150, 60), rgb(framecolour(c.state, c.type)));
  }
  cartesian->widget->orientation = 0;
  cartesian->widget->binding->viewstate = 0;
}

TEST_F(Panner, DotAndMarkerRepairEachOther) {
  consoleoptions.panref = 1;
  auto* xpan = toselpan(x);
  auto* ypan = toselpan(y);
  ASSERT_NE(xpan, nullptr);
  ASSERT_NE(ypan, nullptr);
  type->value = 2;
  xpan->inputpos = 100;
  ypan->inputpos = 100;
  xpan->caught = 0;
  x->value = 0;
  y->value = 0;
  // A paint draws both: the marker (magenta, its top row the key colour) and the dot.
  cartesian->paintall();
  EXPECT_EQ(at(cartesian, 99, 99), 0xff00ffu);
  EXPECT_EQ(at(cartesian, 99, 95), rgb(framecolour(0, 2)));  // the keyed top row
  EXPECT_EQ(at(cartesian, 2, 2), 0xffffffu);
  cartesian->picture.save(QString::fromStdString(::testing::TempDir() + "panner.png"));
  // The dot walks over the marker and away; each update equals a full paint.
  for (int v : {40, 90, 96, 100, 104, 110, 160, 100}) {
    SCOPED_TRACE(v);
    x->value = v;
    y->value = v;
    cartesian->setdrawnvalue(v);
    const QImage updated = cartesian->picture.copy();
    cartesian->paintall();
    ASSERT_EQ(updated, cartesian->picture);
  }
  // Hidden at the reference: the marker goes, the dot stays.
  xpan->caught = 1;
  cartesian->setdrawnvalue(100);
  EXPECT_EQ(countcolour(cartesian->picture, 0xffff00ff), 0);
  EXPECT_EQ(at(cartesian, 98, 98), 0xffffffu);
  // Turned views place the dot by the turn: at orientation 2 value 0, 0 is at the bottom
  // right.
  xpan->caught = 0;
  x->value = 0;
  y->value = 0;
  cartesian->widget->orientation = 2;
  cartesian->paintall();
  EXPECT_EQ(at(cartesian, 197, 197), 0xffffffu);
  EXPECT_EQ(at(cartesian, 99, 100), 0xff00ffu);
  cartesian->widget->orientation = 1;
  cartesian->paintall();
  EXPECT_EQ(at(cartesian, 197, 2), 0xffffffu);
  press(cartesian, QPoint(197 - 47, 53));  // x from y, y from the width less x
  release(cartesian, QPoint(197 - 47, 53));
  EXPECT_EQ(x->getvalue(), 52);
  EXPECT_EQ(y->getvalue(), 48);
  EXPECT_EQ(panposition(-6, 10, 201), 0);
  EXPECT_EQ(pantouch(3, 6, 201), -1);
  EXPECT_EQ(panposition(194, 10, 1), 0);
}

}  // namespace
