// The view widgets and windows on Qt's offscreen platform: a console bound through the
// views' factories, its controls pressed and released with the mouse, values arriving from
// the "View Drawing" thread, the window kinds, positions and rendered backgrounds.
#include <gtest/gtest.h>

#include <QApplication>
#include <QSlider>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "config/comperr.h"
#include "core/bindview.h"
#include "core/compilemessage.h"
#include "core/objtype.h"
#include "core/subobject.h"
#include "core/vorthane.h"
#include "core/aobject.h"
#include "foundation/records.h"
#include "foundation/shellhooks.h"
#include "platform/inifile.h"
#include "tests/support/consoletree.h"
#include "tests/support/eventually.h"
#include "tests/support/freshstate.h"
#include "tests/support/picturecompare.h"
#include "tests/support/linesource.h"
#include "tests/support/picturecompare.h"
#include "views/captionwidth.h"
#include "views/drawncontrols.h"
#include "views/minimiseonshow.h"
#include "views/textcontrols.h"
#include "views/views.h"
#include "views/viewwindow.h"
#include "viewsapp.h"
#include "tests/support/hookscope.h"

namespace {

using viewstest::hostmain;
using viewstest::mainwin;
using viewstest::qtapp;

// Runs the GUI thread's events until pred holds (at most ms).
template <class PRED>
bool guiuntil(PRED pred, int ms = 3000) {
  return eventually(
      [&] {
        QApplication::processEvents();
        return pred();
      },
      ms);
}

// A console of four push keys (ORV/SCROLL: 1 while held) and the caller's views.
std::string console(const std::string& views) {
  return "HIERARCHY {\n"
         "  SECTION ORV {\n"
         "    OBJECT SCROLL ( count=4 )\n"
         "    OBJECT SELCHAN ( range=1024 )\n"
         "  }\n"
         "}\n" +
         views;
}

std::string keysview(const std::string& format, const std::string& widget) {
  return "VIEW ( name=\"Key View\" id=keys.bmp format=" + format +
         " class=CHILDW x=0 y=0 w=400 h=300 ) {\n"
         "  SECTION ORV {\n"
         "    OBJECT SCROLL {\n" +
         widget +
         "    }\n"
         "  }\n"
         "}\n";
}

const char* BUTTONS = "WIDGET ( class=BUTTON x=SCROLL*50+10 y=10 w=40 h=30 id=BMP_MUTE_25_25 )\n";

std::atomic<bool> instanceactive{true};
bool hostactive() { return instanceactive.load(); }

std::vector<std::pair<int, int>> messages;
void recordmessage(int message, int param) { messages.emplace_back(message, param); }

class Views : public FRESHSTATE {
 protected:
  void SetUp() override {
    FRESHSTATE::SetUp();
    qtapp();
    thecore = &core;
    core.init();
    main = std::make_unique<QWidget>();
    main->resize(640, 480);
    main->show();
    mainwin = main.get();
    instanceactive = true;
    host.mainwindow = hostmain;
    host.active = hostactive;
    installviewfactories(host);
    workingconfig.screenrotation = 0;
    consoleoptions.hidecursor = 0;
    setviewlock(false);
    clearskinimages();
    QImage keys(2, 1, QImage::Format_RGB32);
    keys.setPixel(0, 0, qRgb(255, 0, 0));
    keys.setPixel(1, 0, qRgb(0, 0, 255));
    putskinimage("keys.bmp", keys);
  }
  void TearDown() override {
    removeviewfactories();
    // The main window first: its view windows and their controls go with it, and the
    // widgets that the core deletes afterwards must not free them again.
    main.reset();
    mainwin = nullptr;
    FRESHSTATE::TearDown();
    viewsinifile = "";
    setshellhooks(nullptr);
  }

  // The compile error the description's build ends with; COMPERR_HANDLED when it builds.
  PROTOCOMPERR builderror(const std::string& text) {
    LINESOURCE source(text);
    try {
      core.parse(source);
      core.start();
    } catch (PROTOCOMPERR code) {
      return code;
    }
    return COMPERR_HANDLED;
  }
  bool build(const std::string& text) {
    if (const PROTOCOMPERR code = builderror(text); code != COMPERR_HANDLED) {
      ADD_FAILURE() << "compile error " << code;
      return false;
    }
    core.hierarchyready = 1;
    return core.rootobject != nullptr;
  }

  AOBJECT* object(const char* path, int i = 0) {
    const int type = findtypepath(path);
    AOBJECT* o = type >= 0 ? core.getobject(type, 0, i, 0) : nullptr;
    return o;
  }
  template <class BINDING>
  BINDING* binding(AOBJECT* o) {
    for (SUBOBJECT* b = o->subobjects; b != nullptr; b = b->next) {
      if (auto* k = dynamic_cast<BINDING*>(b)) return k;
    }
    return nullptr;
  }
  MSWWINDOW* window(int view = 0) { return dynamic_cast<MSWWINDOW*>(findviewwindow(view)); }
  // The control of a widget among its window's children.
  template <class CONTROL = VIEWCONTROL>
  CONTROL* control(VIEWOBJECT* widget, int view = 0) {
    MSWWINDOW* w = window(view);
    if (w == nullptr || w->window.isNull()) return nullptr;
    for (QObject* c : w->window->children()) {
      if (auto* v = dynamic_cast<VIEWCONTROL*>(c); v && v->widget == widget) {
        return dynamic_cast<CONTROL*>(c);
      }
    }
    return nullptr;
  }
  VIEWCONTROL* key(int i) {
    auto* b = binding<SUBOBJECT_VIEW_BUTTON>(object("ORV/SCROLL", i));
    return b ? control(b->widget.get()) : nullptr;
  }
  int32_t value(int i) { return object("ORV/SCROLL", i)->getvalue(); }

  VORTHANE core;
  std::unique_ptr<QWidget> main;
  VIEWHOST host;
};

QPoint centre(QWidget* w) { return w->rect().center(); }

}  // namespace

// ---- Pure rules ----

TEST(ViewRules, RectanglesTurnWithTheView) {
  struct CASE {
    int orientation;
    QRect expected;
  } cases[] = {
      // (10, 20, 40, 60) in a view of W 400, H 300.
      {0, QRect(10, 20, 30, 40)},
      {1, QRect(300 - 60, 10, 40, 30)},
      {2, QRect(400 - 40, 300 - 60, 30, 40)},
      {3, QRect(20, 400 - 40, 40, 30)},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.orientation);
    EXPECT_EQ(rotateviewrect(QRect(10, 20, 30, 40), c.orientation, 400, 300), c.expected);
  }
}

TEST(ViewRules, FrameSizesFromTheId) {
  struct CASE {
    const char* id;
    bool button;
    int w, h;
  } cases[] = {
      {"BMP_MUTE_25_25", true, 25, 25},  {"BMP_A1_25_25", true, 25, 25},
      {"BMP_A1_25_25", false, 1, 25},    {"BMP_WIDE_60_20", true, 60, 20},
      {"BMP_WIDE_60_20", false, 60, 20}, {"BMP_MUTE", true, 25, 25},
      {"BMP_MUTE", false, 70, 30},       {"BMP_0_20", true, 25, 25},
      {"", false, 70, 30},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(std::string(c.id) + (c.button ? " button" : " text"));
    int w = 25, h = 25;
    if (c.button) {
      buttonframesize(c.id, &w, &h);
    } else {
      textframesize(c.id, 70, 30, &w, &h);
    }
    EXPECT_EQ(w, c.w);
    EXPECT_EQ(h, c.h);
  }
}

TEST(ViewRules, FullScreenPlacementOnTwoMonitors) {
  const std::vector<QRect> monitors{QRect(0, 0, 1280, 1024), QRect(1280, 0, 480, 640)};
  int right = 0;
  EXPECT_EQ(placefullscreen(1, 480, 640, monitors, 1280, &right), QRect(1280, 0, 640, 480));
  EXPECT_EQ(right, 1760);
  EXPECT_EQ(placefullscreen(3, 480, 640, monitors, 1280, &right), QRect(1280, 0, 640, 480));
  EXPECT_EQ(placefullscreen(0, 480, 640, monitors, 1280, &right), QRect(800, 0, 480, 640));
  EXPECT_EQ(placefullscreen(2, 480, 640, monitors, 1280, &right), QRect(0, 0, 480, 640));
  // The largest right edge only grows.
  EXPECT_EQ(placefullscreen(0, 100, 100, {QRect(0, 0, 800, 600)}, 800, &right),
            QRect(700, 0, 100, 100));
  EXPECT_EQ(right, 1760);
}

TEST(ViewRules, WindowsStayInsideTheScreens) {
  const std::vector<QRect> two{QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024)};
  struct CASE {
    const char* what;
    QRect window;
    std::vector<QRect> screens;
    QPoint at;
  };
  const CASE cases[] = {
      {"inside stays", QRect(100, 200, 640, 480), two, QPoint(100, 200)},
      {"on the second screen stays", QRect(2000, 10, 640, 480), two, QPoint(2000, 10)},
      {"past the right edge comes back", QRect(3000, 0, 640, 480), two, QPoint(2560, 0)},
      {"below the bottom comes up", QRect(100, 900, 640, 480), two, QPoint(100, 600)},
      {"negative goes to the corner", QRect(-50, -20, 640, 480), two, QPoint(0, 0)},
      {"on no screen goes to the nearest", QRect(9000, 5000, 200, 100), two,
       QPoint(3000, 924)},
      {"mostly on the second goes there", QRect(1800, 100, 640, 480), two, QPoint(1920, 100)},
      {"larger than its screen keeps the edges", QRect(300, 300, 2400, 1200), two,
       QPoint(0, 0)},
      {"a page from a 1920 desktop on an 800 x 600 one", QRect(1280, 0, 640, 1000),
       {QRect(0, 0, 800, 600)}, QPoint(160, 0)},
      {"no screens: where asked", QRect(5000, 5000, 10, 10), {}, QPoint(5000, 5000)},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(keepinscreens(c.window, c.screens), c.at);
  }
}

// ---- Widgets made by the binding ----

TEST_F(Views, WidgetsAreControlsOfTheirViewWithFrameSizes) {
  ASSERT_TRUE(build(console(keysview(
      "C", std::string(BUTTONS) +
               "WIDGET ( class=TEXT x=0 y=100 w=70 h=30 id=BMP_A1_25_25 )\n"
               "WIDGET ( class=TEXTX x=0 y=140 w=70 h=30 id=plain )\n"
               "WIDGET ( class=CHANPIC x=0 y=180 w=70 h=30 id=BMP_A1_25_25 cond=SCROLL-1 )\n"))));
  VIEWCONTROL* k = key(2);
  ASSERT_NE(k, nullptr);
  EXPECT_EQ(k->geometry(), QRect(110, 10, 40, 30));
  EXPECT_EQ(k->framewidth, 25);
  EXPECT_EQ(k->frameheight, 25);
  EXPECT_EQ(k->focusPolicy(), Qt::NoFocus);
  AOBJECT* o = object("ORV/SCROLL", 0);
  auto* text = binding<SUBOBJECT_VIEW_TEXT>(o);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(control(text->widget.get())->framewidth, 1);
  EXPECT_EQ(control(text->widget.get())->frameheight, 25);
  auto* textx = binding<SUBOBJECT_VIEW_TEXTX>(o);
  ASSERT_NE(textx, nullptr);
  EXPECT_EQ(control(textx->widget.get())->framewidth, 70);
  EXPECT_EQ(control(textx->widget.get())->frameheight, 30);
  // "cond" 0 makes no widget on key 1 only.
  EXPECT_EQ(binding<SUBOBJECT_VIEW_CHANPIC>(object("ORV/SCROLL", 1)), nullptr);
  ASSERT_NE(binding<SUBOBJECT_VIEW_CHANPIC>(object("ORV/SCROLL", 2)), nullptr);
  // The channel picture reads its frame as a bitmap button does.
  EXPECT_EQ(control(binding<SUBOBJECT_VIEW_CHANPIC>(object("ORV/SCROLL", 2))->widget.get())
                ->framewidth,
            25);
  // A view number without a window gets no widget.
  EXPECT_EQ(createviewbutton(7, VIEWRECT{0, 0, 10, 10}, "BMP_MUTE_25_25"), nullptr);
}

TEST_F(Views, FullScreenViewsTurnTheirWidgetsAndSliders) {
  for (int orientation = 0; orientation < 4; orientation++) {
    SCOPED_TRACE(orientation);
    resetglobalstate(&core);
    thecore = &core;
    workingconfig.screenrotation = orientation;
    ASSERT_TRUE(build(console(
        "VIEW ( name=page id=keys.bmp format=F class=CHILDW x=0 y=0 w=400 h=300 ) {\n"
        "  SECTION ORV {\n"
        "    OBJECT SELCHAN {\n"
        "      WIDGET ( class=SLIDER x=10 y=20 w=30 h=40 )\n"
        "    }\n"
        "  }\n"
        "}\n")));
    auto* b = binding<SUBOBJECT_VIEW_SLIDER>(object("ORV/SELCHAN"));
    ASSERT_NE(b, nullptr);
    VIEWSLIDER* widget = b->widget.get();
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->orientation, orientation);
    const QRect turned = rotateviewrect(QRect(10, 20, 30, 40), orientation, 400, 300);
    EXPECT_EQ(widget->rect, (VIEWRECT{turned.x(), turned.y(), turned.right() + 1,
                                      turned.bottom() + 1}));
    QSlider* slider = window()->window->findChild<QSlider*>();
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->geometry(), turned);
    EXPECT_EQ(slider->orientation(), orientation % 2 == 0 ? Qt::Vertical : Qt::Horizontal);
    EXPECT_EQ(slider->maximum(), 1023);
    EXPECT_EQ(slider->value(), 1023);
    EXPECT_EQ(slider->focusPolicy(), Qt::NoFocus);
    // The window is turned too: width and height exchanged at 1 and 3.
    EXPECT_EQ(window()->window->size(),
              orientation % 2 == 0 ? QSize(400, 300) : QSize(300, 400));
  }
}

// ---- The value road ----

TEST_F(Views, ChangesFromAnotherThreadEndAtTheLastValueOnTheGuiThread) {
  ASSERT_TRUE(build(console(keysview("C", BUTTONS))));
  auto* b = binding<SUBOBJECT_VIEW_BUTTON>(object("ORV/SCROLL", 3));
  VIEWBUTTON* widget = b->widget.get();
  VIEWCONTROL* k = key(3);
  ASSERT_NE(k, nullptr);
  const uint64_t postsbefore = viewpostcount();
  const uint64_t offbefore = viewoffthreadcalls();
  std::thread worker([&] {
    for (int i = 1; i <= 1000; i++) widget->update(i);
    widget->show(false);
    widget->show(true);
  });
  worker.join();
  ASSERT_TRUE(guiuntil([&] { return k->value == 1000; }));
  EXPECT_TRUE(k->isVisible());
  // Nothing was drawn on the worker, and the thousand changes took a single post.
  EXPECT_EQ(viewoffthreadcalls(), offbefore);
  EXPECT_EQ(viewpostcount() - postsbefore, 1u);
  widget->show(false);
  ASSERT_TRUE(guiuntil([&] { return !k->isVisible(); }));
}

// Forty texts of one view changed at once (the name page's keys when its Caps key is
// switched): every text paints again, once, with its new value; none goes on showing the
// old one behind its window's repaint.
TEST_F(Views, ManyTextsChangedAtOnceEachPaintTheirNewValue) {
  constexpr int TEXTS = 40;
  ASSERT_TRUE(build(
      "HIERARCHY {\n  SECTION ORV {\n    OBJECT SCROLL ( count=40 range=1000 )\n  }\n}\n"
      "VIEW ( name=v id=keys.bmp format=C class=CHILDW x=0 y=0 w=400 h=300 ) {\n"
      "  SECTION ORV {\n    OBJECT SCROLL {\n"
      "      WIDGET ( class=TEXT x=(SCROLL%10)*40 y=FLOOR(SCROLL/10)*30 w=38 h=28 format=\"%d\" )\n"
      "    }\n  }\n}\n"));
  // Paint events of each text's control.
  struct COUNTER : QObject {
    std::vector<int> paints = std::vector<int>(TEXTS, 0);
    std::map<QObject*, int> index;
    bool eventFilter(QObject* o, QEvent* e) override {
      if (e->type() == QEvent::Paint && index.count(o) != 0) paints[index[o]]++;
      return false;
    }
  } counter;
  std::vector<TEXTBUTN*> texts;
  std::vector<SUBOBJECT_VIEW_TEXT*> bindings;
  for (int i = 0; i < TEXTS; i++) {
    auto* b = binding<SUBOBJECT_VIEW_TEXT>(object("ORV/SCROLL", i));
    ASSERT_NE(b, nullptr) << i;
    bindings.push_back(b);
    auto* t = control<TEXTBUTN>(b->widget.get());
    ASSERT_NE(t, nullptr) << i;
    counter.index[t] = i;
    t->installEventFilter(&counter);
    texts.push_back(t);
  }
  QWidget* w = texts[0]->window();
  w->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
  // Whatever the window still has to paint is painted.
  guiuntil([] { return false; }, 300);
  counter.paints.assign(TEXTS, 0);
  // As the drawing thread hands them their values.
  for (int i = 0; i < TEXTS; i++) bindings[i]->widget->update(i + 600);
  ASSERT_TRUE(guiuntil([&] { return std::string(texts[TEXTS - 1]->style.text) == "639"; }));
  guiuntil([] { return false; }, 300);
  EXPECT_EQ(counter.paints, std::vector<int>(TEXTS, 1));
  for (int i = 0; i < TEXTS; i++) EXPECT_EQ(texts[i]->style.text, std::to_string(i + 600)) << i;
}

TEST_F(Views, ViewDrawingShowsTheUpDownTextWithItsOffset) {
  ASSERT_TRUE(build(console(
      "VIEW ( name=v id=keys.bmp format=C class=CHILDW x=0 y=0 w=400 h=300 ) {\n"
      "  SECTION ORV {\n"
      "    OBJECT SELCHAN {\n"
      "      WIDGET ( class=TEXTUD x=0 y=0 w=60 h=20 id=u offset=1 )\n"
      "      WIDGET ( class=VU x=0 y=30 w=10 h=60 )\n"
      "    }\n"
      "  }\n"
      "}\n")));
  AOBJECT* pan = object("ORV/SELCHAN");
  auto* ud = binding<SUBOBJECT_VIEW_TEXTUD>(pan);
  auto* vu = binding<SUBOBJECT_VIEW_VU>(pan);
  ASSERT_NE(ud, nullptr);
  ASSERT_NE(vu, nullptr);
  pan->setvalue(4, CHANGE_ORIGIN(1), SRC_INTERN);
  EXPECT_TRUE(guiuntil([&] { return control(ud->widget.get())->value == 5; }));
  EXPECT_TRUE(guiuntil([&] { return control(vu->widget.get())->value == 4; }));
  EXPECT_EQ(viewoffthreadcalls(), 0u);
}

// ---- Input ----

TEST_F(Views, ABitmapButtonPressesAndReleasesItsObject) {
  ASSERT_TRUE(build(console(keysview("C", BUTTONS))));
  VIEWCONTROL* k = key(1);
  ASSERT_NE(k, nullptr);
  QTest::mousePress(k, Qt::LeftButton, {}, centre(k));
  EXPECT_EQ(value(1), 1);
  EXPECT_EQ(core.pressedwindow, k);
  QTest::mouseRelease(k, Qt::LeftButton, {}, centre(k));
  EXPECT_EQ(value(1), 0);
  EXPECT_EQ(core.pressedwidget, nullptr);
  // Dragged off onto the view's background: released all the same.
  QTest::mousePress(k, Qt::LeftButton, {}, centre(k));
  EXPECT_EQ(value(1), 1);
  QTest::mouseRelease(k, Qt::LeftButton, {}, QPoint(5, 200));
  EXPECT_EQ(value(1), 0);
  // Dragged onto another button: the pressed one is released, the other is not touched.
  QTest::mousePress(k, Qt::LeftButton, {}, centre(k));
  QTest::mouseRelease(k, Qt::LeftButton, {}, centre(k) + QPoint(50, 0));
  EXPECT_EQ(value(1), 0);
  EXPECT_EQ(value(2), 0);
  // A right press on a button does nothing.
  QTest::mousePress(k, Qt::RightButton, {}, centre(k));
  EXPECT_EQ(value(1), 0);
}

TEST_F(Views, TheViewForwardsAPressToTheControlUnderThePoint) {
  ASSERT_TRUE(build(console(keysview("C", BUTTONS))));
  PWINDOW* view = window()->window.data();
  QTest::mousePress(view, Qt::LeftButton, {}, QPoint(130, 25));  // key 2
  EXPECT_EQ(value(2), 1);
  // Released on the view: the press record releases it.
  QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(130, 25));
  EXPECT_EQ(value(2), 0);
  // A press on the background presses nothing; its release finds no press.
  QTest::mousePress(view, Qt::LeftButton, {}, QPoint(300, 250));
  QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(300, 250));
  for (int i = 0; i < 4; i++) EXPECT_EQ(value(i), 0) << i;
  // A hidden control takes no forwarded press.
  key(2)->hide();
  QTest::mousePress(view, Qt::LeftButton, {}, QPoint(130, 25));
  EXPECT_EQ(value(2), 0);
}

TEST_F(Views, ATouchPressesAndReleasesTheButtonUnderItsPoint) {
  ASSERT_TRUE(build(console(keysview("C", BUTTONS))));
  // The view shown on the touch screen: view 0.
  auto shown = [] { return 0; };
  posttouchbutton(shown, 130, 25, true);  // key 2
  EXPECT_TRUE(guiuntil([&] { return value(2) == 1; }));
  posttouchbutton(shown, 130, 25, false);
  EXPECT_TRUE(guiuntil([&] { return value(2) == 0; }));
  EXPECT_EQ(core.pressedwidget, nullptr);
  // No view shown: nothing.
  posttouchbutton([] { return -1; }, 130, 25, true);
  QApplication::processEvents();
  EXPECT_EQ(value(2), 0);
}

// A touch on a meter is the meter's own button-down: it presses the object and holds the
// mouse for its drag; the touch's release on the view ends the drag and releases the object.
TEST_F(Views, ATouchOnAMeterPressesItAndItsReleaseEndsTheDrag) {
  ASSERT_TRUE(build(console(
      keysview("C", "WIDGET ( class=VU x=10 y=10 w=20 h=100 cond=SCROLL==1 )\n"))));
  auto* b = binding<SUBOBJECT_VIEW_VU>(object("ORV/SCROLL", 1));
  ASSERT_NE(b, nullptr);
  VIEWCONTROL* meter = control(b->widget.get());
  ASSERT_NE(meter, nullptr);
  auto shown = [] { return 0; };
  posttouchbutton(shown, 20, 60, true);
  EXPECT_TRUE(guiuntil([&] { return value(1) == 1; }));
  EXPECT_EQ(QWidget::mouseGrabber(), meter);
  posttouchbutton(shown, 20, 60, false);
  EXPECT_TRUE(guiuntil([&] { return value(1) == 0; }));
  EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
  EXPECT_EQ(core.pressedwidget, nullptr);
}

TEST_F(Views, CtrlReleasesKeepUpToThreeKeysPressedUntilARightClick) {
  ASSERT_TRUE(build(console(keysview("C", BUTTONS))));
  for (int i = 0; i < 4; i++) {
    QTest::mousePress(key(i), Qt::LeftButton, Qt::ControlModifier, centre(key(i)));
    QTest::mouseRelease(key(i), Qt::LeftButton, Qt::ControlModifier, centre(key(i)));
  }
  // Three stay pressed and selected; the fourth is released like a plain release.
  EXPECT_EQ(core.ctrlcount, 3);
  for (int i = 0; i < 3; i++) {
    EXPECT_EQ(value(i), 1) << i;
    EXPECT_TRUE(core.isselected(binding<SUBOBJECT_VIEW_BUTTON>(object("ORV/SCROLL", i))->widget));
  }
  EXPECT_EQ(value(3), 0);
  // Ctrl again on a selected key leaves the selection as it is.
  QTest::mousePress(key(1), Qt::LeftButton, Qt::ControlModifier, centre(key(1)));
  QTest::mouseRelease(key(1), Qt::LeftButton, Qt::ControlModifier, centre(key(1)));
  EXPECT_EQ(core.ctrlcount, 3);
  EXPECT_EQ(value(1), 1);
  // A right press on the view releases all three.
  QTest::mousePress(window()->window.data(), Qt::RightButton, {}, QPoint(300, 250));
  EXPECT_EQ(core.ctrlcount, 0);
  for (int i = 0; i < 4; i++) EXPECT_EQ(value(i), 0) << i;
}

TEST_F(Views, ATextOnlyPresses) {
  ASSERT_TRUE(build(console(keysview("C", "WIDGET ( class=TEXT x=0 y=0 w=60 h=20 id=t )\n"))));
  auto* b = binding<SUBOBJECT_VIEW_TEXT>(object("ORV/SCROLL", 0));
  VIEWCONTROL* t = control(b->widget.get());
  ASSERT_NE(t, nullptr);
  QTest::mousePress(t, Qt::LeftButton, {}, centre(t));
  QTest::mouseRelease(t, Qt::LeftButton, {}, centre(t));
  EXPECT_EQ(value(0), 1);
  EXPECT_EQ(core.pressedwidget, nullptr);
}

// A button whose font says W:T stands above a text made after it on the same place, though
// the text covers it whole: the press and the release are the button's.
TEST_F(Views, AButtonMarkedOnTopTakesThePressOverATextMadeAfterIt) {
  ASSERT_TRUE(build(console(keysview(
      "C",
      "WIDGET ( class=BUTTON x=10 y=10 w=40 h=30 id=BMP_MUTE_25_25 font=\"W:T\" cond=SCROLL==0 )\n"
      "WIDGET ( class=LABEL x=10 y=10 w=40 h=30 id=\"Key\" cond=SCROLL==0 )\n"))));
  QApplication::processEvents();
  PWINDOW* view = window()->window.data();
  EXPECT_EQ(view->childAt(30, 25), key(0));
  QTest::mousePress(view, Qt::LeftButton, {}, QPoint(30, 25));
  EXPECT_EQ(value(0), 1);
  QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(30, 25));
  EXPECT_EQ(value(0), 0) << "released: the button took the press, not the text";
}

TEST_F(Views, ClicksMoveNeitherFocusNorTheActiveWindow) {
  ASSERT_TRUE(build(console(keysview("T", BUTTONS))));
  auto* edit = new QWidget(main.get());
  edit->setFocusPolicy(Qt::StrongFocus);
  edit->show();
  QApplication::setActiveWindow(main.get());
  edit->setFocus();
  QApplication::processEvents();
  QWidget* active = QApplication::activeWindow();
  QWidget* focus = QApplication::focusWidget();
  QTest::mouseClick(key(0), Qt::LeftButton, {}, centre(key(0)));
  QTest::mouseClick(window()->window.data(), Qt::LeftButton, {}, QPoint(300, 250));
  QApplication::processEvents();
  EXPECT_EQ(QApplication::activeWindow(), active);
  EXPECT_EQ(QApplication::focusWidget(), focus);
  EXPECT_TRUE(window()->window->testAttribute(Qt::WA_ShowWithoutActivating));
  EXPECT_TRUE(window()->window->windowFlags() & Qt::WindowDoesNotAcceptFocus);
}

TEST_F(Views, AnUnboundButtonPostsItsWindowMessage) {
  SHELLHOOKS hooks;
  hooks.windowmessage = recordmessage;
  SHELLHOOKSCOPE scope(hooks);
  messages.clear();
  VIEWWINDOW* screen = createviewwindow("Config", VIEWRECT{0, 0, 480, 480}, "BMP_CFGDLG",
                                        nullptr, nullptr);
  ASSERT_NE(screen, nullptr);
  VIEWTEXTNC* button = createviewtextbmpnc(screen, 20, 100, 440, 40, "BMP_CFGBTN", 1301);
  ASSERT_NE(button, nullptr);
  auto* view = dynamic_cast<MSWWINDOW*>(screen);
  auto* c = view->window->findChild<VIEWCONTROL*>();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->geometry(), QRect(20, 100, 440, 40));
  button->settext("Retry");
  EXPECT_EQ(c->text, "Retry");
  QTest::mousePress(c, Qt::LeftButton, {}, centre(c));
  QTest::mouseRelease(c, Qt::LeftButton, {}, centre(c));
  ASSERT_TRUE(guiuntil([] { return messages.size() == 1; }));
  EXPECT_EQ(messages[0], std::make_pair(1301, 1));
  // Dragged off: the release goes out as well.
  QTest::mousePress(c, Qt::LeftButton, {}, centre(c));
  QTest::mouseRelease(c, Qt::LeftButton, {}, QPoint(10, 300));
  ASSERT_TRUE(guiuntil([] { return messages.size() == 3; }));
  EXPECT_EQ(messages[2], std::make_pair(1301, 0));
  delete button;
  delete screen;
}

// The configuration screen's message rows show their first line whole: a line wider than
// the 440-pixel box is drawn in a smaller font (the reason of an unsupported engine type at
// 16 points would be cut at both ends); a line that fits keeps its font.
TEST_F(Views, AnUnboundTextWiderThanItsBoxIsDrawnWholeInASmallerFont) {
  VIEWWINDOW* screen = createviewwindow("Config", VIEWRECT{0, 0, 480, 480}, "BMP_CFGDLG",
                                        nullptr, nullptr);
  ASSERT_NE(screen, nullptr);
  VIEWTEXTNC* button = createviewtextbmpnc(screen, 20, 70, 440, 40, "BMP_CFGMSG_481_51", 1301);
  ASSERT_NE(button, nullptr);
  auto* c = dynamic_cast<MSWWINDOW*>(screen)->window->findChild<TEXTBUTN*>();
  ASSERT_NE(c, nullptr);
  struct CASE {
    const char* font;
    const char* text;
    int height;  // the font height drawn
  };
  for (const CASE& k : {CASE{"H:16,X:0,Y:8,A:C,F:Arial", "Subsystem only supports Tolmar + HUI", 15},
                        CASE{"H:20,X:0,Y:4,A:C,F:Arial", "Default THU\nSubsystem only supports Tolmar + HUI", 20},
                        CASE{"H:20,X:0,Y:4,A:C,F:Arial", "cfg/Custom THU.cfg", 20},
                        CASE{"H:20,X:0,Y:4,A:C,F:Arial", "Retry", 20}}) {
    SCOPED_TRACE(k.text);
    button->setfont(k.font);
    button->settext(k.text);
    EXPECT_EQ(c->style.fontheight, k.height);
    const QString line = QString::fromLatin1(k.text).section('\n', 0, 0);
    EXPECT_LE(QFontMetrics(stylefont(c->style)).horizontalAdvance(line), 436);
  }
  delete button;
  delete screen;
}

// A message box with a short text is made as wide as its caption needs in a title bar (the
// close confirmation's "KVX Console / Engine", the monitor program's "About Ardweil"); a box
// left alone is narrower than that, so the window manager cuts its caption.
TEST_F(Views, AMessageBoxIsWideEnoughForItsCaption) {
  for (const char* caption : {"KVX Console / Engine", "About Ardweil"}) {
    SCOPED_TRACE(caption);
    QMessageBox plain(QMessageBox::NoIcon, caption, "Close?", QMessageBox::Ok | QMessageBox::Cancel);
    QMessageBox widened(QMessageBox::NoIcon, caption, "Close?", QMessageBox::Ok | QMessageBox::Cancel);
    widenforcaption(widened);
    const int need = QFontMetrics(widened.font()).horizontalAdvance(caption) * 4 / 3 + 120;
    EXPECT_EQ(captionwidth(widened), need);
    EXPECT_LT(plain.sizeHint().width(), need);
    EXPECT_GE(widened.sizeHint().width(), need);
  }
}

// The configuration screen is put on top at every failed pass: only the first changes its
// layer (its native window made anew); later passes leave the native window and its place
// alone, so a window manager does not place it again a little lower each time.
TEST_F(Views, PuttingATopMostWindowOnTopAgainLeavesItsNativeWindowAndPlace) {
  VIEWWINDOW* screen = createviewwindow("Config", VIEWRECT{0, 0, 480, 480}, "BMP_CFGDLG",
                                        nullptr, nullptr);
  ASSERT_NE(screen, nullptr);
  PWINDOW* w = dynamic_cast<MSWWINDOW*>(screen)->window.data();
  screen->move(300, 200, true);
  screen->settopmost(true);
  ASSERT_TRUE(guiuntil([&] { return w->isVisible(); }));
  EXPECT_TRUE(w->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  const WId native = w->winId();
  for (int pass = 0; pass < 3; pass++) {
    screen->move(0, 0, false);
    screen->move(300, 200, true);
    screen->settopmost(true);
    QApplication::processEvents();
    EXPECT_EQ(w->winId(), native) << pass;
    EXPECT_EQ(w->pos(), QPoint(300, 200)) << pass;
  }
  delete screen;
}

// ---- Windows ----

// A window that starts minimised asks for it only once it is shown and exposed (a window
// manager ignores the state of a window it does not manage yet).
TEST_F(Views, AWindowStartsMinimisedOnceShown) {
  QWidget window;
  minimiseonshow(&window);
  QApplication::processEvents();
  EXPECT_FALSE(window.isMinimized()) << "not asked before it is shown";
  window.show();
  ASSERT_TRUE(guiuntil([&] { return window.isMinimized(); }));
  EXPECT_TRUE(window.isVisible());
}

TEST_F(Views, WindowKinds) {
  VIEWWINDOW* f0 = createviewwindow("page", VIEWRECT{0, 0, 200, 100}, nullptr, "F0", nullptr);
  VIEWWINDOW* x50 = createviewwindow("layer", VIEWRECT{0, 0, 200, 100}, nullptr, "X50", nullptr);
  VIEWWINDOW* tool = createviewwindow("tool", VIEWRECT{30, 40, 230, 140}, nullptr, "", nullptr);
  VIEWWINDOW* child = createviewwindow("child", VIEWRECT{5, 6, 55, 66}, nullptr, "C", tool);
  auto* pf0 = dynamic_cast<MSWWINDOW*>(f0)->window.data();
  auto* px50 = dynamic_cast<MSWWINDOW*>(x50)->window.data();
  auto* ptool = dynamic_cast<MSWWINDOW*>(tool)->window.data();
  auto* pchild = dynamic_cast<MSWWINDOW*>(child)->window.data();
  EXPECT_FALSE(pf0->isVisible());
  EXPECT_TRUE(pf0->windowFlags() & Qt::FramelessWindowHint);
  EXPECT_FALSE(px50->isVisible());
  EXPECT_TRUE(px50->windowFlags() & Qt::FramelessWindowHint);
  EXPECT_DOUBLE_EQ(px50->windowOpacity(), 127 / 255.0);
  EXPECT_TRUE(ptool->isVisible());
  EXPECT_EQ(ptool->windowType(), Qt::Tool);
  EXPECT_EQ(ptool->size(), QSize(200, 100));
  EXPECT_EQ(ptool->parentWidget(), main.get());
  EXPECT_EQ(pchild->parentWidget(), ptool);
  EXPECT_EQ(pchild->geometry(), QRect(5, 6, 50, 60));
  // move shows, hides and places; an inactive instance keeps it hidden.
  f0->move(-1, -1, true);
  EXPECT_TRUE(pf0->isVisible());
  f0->move(0, 0, false);
  EXPECT_FALSE(pf0->isVisible());
  tool->move(70, 80, true);
  EXPECT_EQ(ptool->pos(), QPoint(70, 80));
  instanceactive = false;
  tool->move(70, 80, true);
  EXPECT_FALSE(ptool->isVisible());
  instanceactive = true;
  // From another thread the call is posted, not waited for.
  std::thread([&] { tool->move(90, 95, true); }).join();
  EXPECT_FALSE(ptool->isVisible());
  ASSERT_TRUE(guiuntil([&] { return ptool->isVisible(); }));
  EXPECT_EQ(ptool->pos(), QPoint(90, 95));
  // Made while inactive: hidden; with "Hide mouse cursor" the pointer is blank over it.
  instanceactive = false;
  consoleoptions.hidecursor = 1;
  VIEWWINDOW* hidden = createviewwindow("h", VIEWRECT{0, 0, 50, 50}, nullptr, "", nullptr);
  auto* phidden = dynamic_cast<MSWWINDOW*>(hidden)->window.data();
  EXPECT_FALSE(phidden->isVisible());
  EXPECT_EQ(phidden->cursor().shape(), Qt::BlankCursor);
  instanceactive = true;
  delete hidden;
  delete child;
  delete tool;
  delete x50;
  delete f0;
}

TEST_F(Views, ViewWindowsArePlacedInsideTheScreen) {
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  // A tool view beyond the screen, a page wider than it, a move far off it.
  VIEWWINDOW* tool =
      createviewwindow("tool", VIEWRECT{5000, 5000, 5200, 5100}, nullptr, "", nullptr);
  VIEWWINDOW* page = createviewwindow(
      "page", VIEWRECT{0, 0, screen.width() + 300, 100}, nullptr, "F", nullptr);
  auto* ptool = dynamic_cast<MSWWINDOW*>(tool)->window.data();
  auto* ppage = dynamic_cast<MSWWINDOW*>(page)->window.data();
  EXPECT_TRUE(screen.contains(QRect(ptool->pos(), ptool->size()))) << ptool->pos().x();
  EXPECT_EQ(ppage->pos(), screen.topLeft());
  tool->move(screen.width() + 40, 10, true);
  EXPECT_EQ(ptool->pos(), QPoint(screen.right() + 1 - 200, 10));
  delete page;
  delete tool;
}

// The lock holds views that are already placed: windows made while it is on (a lock saved by
// the last run) still go to their rectangle and to the monitor placement.
TEST_F(Views, ViewsMadeWhileLockedTakeTheirPlaces) {
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  setviewlock(true);
  VIEWWINDOW* tool = createviewwindow("tool", VIEWRECT{30, 40, 230, 140}, nullptr, "", nullptr);
  VIEWWINDOW* page = createviewwindow("page", VIEWRECT{0, 0, 200, 100}, nullptr, "F", nullptr);
  auto* ptool = dynamic_cast<MSWWINDOW*>(tool)->window.data();
  auto* ppage = dynamic_cast<MSWWINDOW*>(page)->window.data();
  EXPECT_EQ(ptool->pos(), QPoint(30, 40));
  EXPECT_EQ(ppage->pos(), QPoint(screen.width() - 200, 0));
  // Once made they stay put.
  tool->move(70, 80, true);
  EXPECT_EQ(ptool->pos(), QPoint(30, 40));
  setviewlock(false);
  delete page;
  delete tool;
}

TEST_F(Views, AMovedViewSavesItsPositionUnlessLocked) {
  const std::string folder = ::testing::TempDir() + "views_positions";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  const std::string ini = folder + "/tesk_a_THU.ini";
  viewsinifile = ini.c_str();
  ASSERT_TRUE(build(console(
      "VIEW ( name=\"Scene List\" id=keys.bmp class=CHILDW x=10 y=10 w=200 h=100 ) {\n}\n")));
  PWINDOW* view = window()->window.data();
  view->move(-5, 20);
  const std::string section = "VIEWS_0_" + std::to_string(viewsrightedge());
  ASSERT_TRUE(guiuntil([&] {
    return plat::getprofilestring(ini.c_str(), section.c_str(), "Scene_List") == "0,20";
  }));
  // Locked: neither the program nor a drag moves it, and nothing is written.
  const QPoint before = view->pos();
  setviewlock(true);
  window()->move(300, 300, true);
  view->move(150, 160);
  QApplication::processEvents();
  EXPECT_TRUE(guiuntil([&] { return view->pos() == before; }, 500))
      << view->pos().x() << "," << view->pos().y();
  EXPECT_EQ(plat::getprofilestring(ini.c_str(), section.c_str(), "Scene_List"), "0,20");
  setviewlock(false);
  view->move(40, 50);
  ASSERT_TRUE(guiuntil([&] {
    return plat::getprofilestring(ini.c_str(), section.c_str(), "Scene_List") == "40,50";
  }));

  // A child view saves its place on the screen as well, and stays put while locked.
  VIEWWINDOW* meters = createviewwindow("Meter Bridge", VIEWRECT{5, 6, 55, 66}, nullptr, "C", window());
  PWINDOW* child = dynamic_cast<MSWWINDOW*>(meters)->window.data();
  // Named and bound as its view's binding would make it.
  child->name = "Meter Bridge";
  child->host->binding = window()->binding;
  child->move(30, 35);
  const QPoint screen = child->mapToGlobal(QPoint(0, 0));
  const std::string want =
      std::to_string(std::max(screen.x(), 0)) + "," + std::to_string(std::max(screen.y(), 0));
  ASSERT_TRUE(guiuntil([&] {
    return plat::getprofilestring(ini.c_str(), section.c_str(), "Meter_Bridge") == want;
  }));
  setviewlock(true);
  child->move(70, 80);
  QApplication::processEvents();
  EXPECT_TRUE(guiuntil([&] { return child->pos() == QPoint(30, 35); }, 500));
  EXPECT_EQ(plat::getprofilestring(ini.c_str(), section.c_str(), "Meter_Bridge"), want);
  setviewlock(false);
  child->host->binding = nullptr;
  delete meters;
  std::filesystem::remove_all(folder);
}

// ---- Rendered backgrounds ----

namespace {

QImage grabbed(MSWWINDOW* w) { return w->window->grab().toImage(); }
QRgb at(const QImage& i, int x, int y) { return i.pixel(x, y) & 0xFFFFFF; }
constexpr QRgb RED = 0xFF0000;
constexpr QRgb BLUE = 0x0000FF;

}  // namespace

TEST_F(Views, BackgroundsAreStretchedAndTurned) {
  workingconfig.screenrotation = 0;
  auto* upright = dynamic_cast<MSWWINDOW*>(
      createviewwindow("a", VIEWRECT{0, 0, 200, 100}, "keys.bmp", "F", nullptr));
  QImage i = grabbed(upright);
  ASSERT_EQ(i.size(), QSize(200, 100));
  EXPECT_EQ(at(i, 50, 50), RED);
  EXPECT_EQ(at(i, 150, 50), BLUE);
  // A quarter turn clockwise: red on top, blue below.
  workingconfig.screenrotation = 1;
  auto* turned = dynamic_cast<MSWWINDOW*>(
      createviewwindow("b", VIEWRECT{0, 0, 200, 100}, "keys.bmp", "F", nullptr));
  i = grabbed(turned);
  ASSERT_EQ(i.size(), QSize(100, 200));
  EXPECT_EQ(at(i, 50, 50), RED);
  EXPECT_EQ(at(i, 50, 150), BLUE);
  delete turned;
  delete upright;
}

TEST_F(Views, TwoViewsSharingABackgroundKeepTheirOwnTurns) {
  workingconfig.screenrotation = 3;
  auto* three = dynamic_cast<MSWWINDOW*>(
      createviewwindow("a", VIEWRECT{0, 0, 200, 100}, "keys.bmp", "F", nullptr));
  workingconfig.screenrotation = 1;
  auto* one = dynamic_cast<MSWWINDOW*>(
      createviewwindow("b", VIEWRECT{0, 0, 200, 100}, "keys.bmp", "F", nullptr));
  three->window->update();
  QImage a = grabbed(three);
  QImage b = grabbed(one);
  EXPECT_EQ(at(a, 50, 50), BLUE);
  EXPECT_EQ(at(a, 50, 150), RED);
  EXPECT_EQ(at(b, 50, 50), RED);
  EXPECT_EQ(at(b, 50, 150), BLUE);
  b.save(QString::fromStdString(::testing::TempDir() + "views_turned.png"));
  delete one;
  delete three;
}

TEST_F(Views, AMissingBitmapPaintsBlack) {
  auto* w = dynamic_cast<MSWWINDOW*>(
      createviewwindow("m", VIEWRECT{0, 0, 60, 40}, "BMP_NOSUCH", "", nullptr));
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->window->background.isNull());
  QImage i = grabbed(w);
  EXPECT_EQ(at(i, 30, 20), 0x000000u);
  delete w;
}

// A background bitmap that is there but cannot be decoded ends the build of the views with
// the drawing error (34), naming the file and the view's binding; no window is made.
TEST_F(Views, AnUndecodableBackgroundEndsTheBuildNamingTheFile) {
  EXPECT_EQ(undecodableskin("BMP_BROKEN"), ":/skin/BMP_BROKEN.bmp");
  EXPECT_EQ(undecodableskin("BMP_NOSUCH"), "");
  EXPECT_EQ(undecodableskin("BMP_STRIPS"), "");
  const std::string views =
      "VIEW ( name=\"Broken View\" id=BMP_BROKEN format=C class=CHILDW x=0 y=0 w=400 h=300 ) {\n"
      "}\n";
  const PROTOCOMPERR code = builderror(console(views));
  EXPECT_EQ(code, COMPERR_GDIPLUS);
  EXPECT_EQ(compileerrortext(core, code, false),
            "Compile error -- GDI+ error: skin bitmap :/skin/BMP_BROKEN.bmp cannot be loaded "
            "(VIEW_CHILDW of *)\n");
  EXPECT_EQ(findviewwindow(0), nullptr);
}

// A widget's bitmap that is there but cannot be decoded ends the build as a background's does;
// one that is not there at all leaves the widget blank and the build goes on.
TEST_F(Views, AnUndecodableWidgetBitmapEndsTheBuildNamingTheFile) {
  struct CASE {
    const char* widget;
    PROTOCOMPERR code;
  };
  const CASE cases[] = {
      {"WIDGET ( class=BUTTON x=10 y=10 w=40 h=30 id=BMP_BROKEN )\n", COMPERR_GDIPLUS},
      {"WIDGET ( class=LABELX x=10 y=10 w=40 h=30 id=BMP_BROKEN )\n", COMPERR_GDIPLUS},
      {"WIDGET ( class=EQPIC x=10 y=10 w=40 h=30 id=BMP_BROKEN )\n", COMPERR_GDIPLUS},
      {"WIDGET ( class=BUTTON x=10 y=10 w=40 h=30 id=BMP_NOSUCH )\n", COMPERR_HANDLED},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.widget);
    const PROTOCOMPERR code = builderror(console(keysview("C", c.widget)));
    EXPECT_EQ(code, c.code);
    if (c.code == COMPERR_GDIPLUS) {
      EXPECT_EQ(compileerrortext(core, code, false).rfind(
                    "Compile error -- GDI+ error: skin bitmap :/skin/BMP_BROKEN.bmp cannot be loaded", 0),
                0u)
          << compileerrortext(core, code, false);
    }
    resetglobalstate(&core);
    thecore = &core;
  }
}

TEST_F(Views, WidgetsAndWindowsGoInEitherOrder) {
  ASSERT_TRUE(build(console(keysview("C", BUTTONS))));
  // The window first (its controls with it), then the tree's widgets.
  delete window()->window.data();
  for (int i = 0; i < 4; i++) {
    object("ORV/SCROLL", i)->setvalue(1, CHANGE_ORIGIN(1), SRC_INTERN);
  }
  QApplication::processEvents();
  resetglobalstate(&core);
  thecore = &core;
  // Widgets first: the fixture's teardown deletes the main window after the tree.
  ASSERT_TRUE(build(console(keysview("C", BUTTONS))));
  QTest::mousePress(key(0), Qt::LeftButton, Qt::NoModifier, centre(key(0)));
  resetglobalstate(&core);
  thecore = &core;
  EXPECT_EQ(core.pressedwidget, nullptr);
}

// The font library keeps caches for the life of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

TEST_F(Views, TheDemoSkinIsBuiltIn) {
  const QImage& strips = skinimage("BMP_STRIPS", 0);
  ASSERT_FALSE(strips.isNull());
  EXPECT_EQ(strips.size(), QSize(320, 180));
  EXPECT_EQ(skinimage("BMP_STRIPS", 1).size(), QSize(180, 320));
}

TEST_F(Views, TheDemoConsoleShowsItsStripsView) {
  const std::string demo = (std::filesystem::path(KVX_TEST_DATA).parent_path().parent_path()
                                .parent_path() /
                            "consoles" / "demo")
                               .string() +
                           "/";
  ASSERT_TRUE(buildconsolefolder(core, demo));
  core.hierarchyready = 1;
  MSWWINDOW* strips = window(0);
  ASSERT_NE(strips, nullptr);
  PWINDOW* view = strips->window.data();
  EXPECT_EQ(view->windowType(), Qt::Tool);
  EXPECT_EQ(view->size(), QSize(1280, 720));
  EXPECT_FALSE(view->background.isNull());
  // Every channel's name, two keys, fader and meter, and the master's knob.
  EXPECT_GT(view->findChildren<VIEWCONTROL*>().size(), 8);
  EXPECT_GT(view->findChildren<QSlider*>().size(), 1);
  QApplication::processEvents();
  std::vector<EQGRAPH*> eq;
  std::vector<DYNGRAPH*> dyn;
  std::vector<PANGRAPH*> pan;
  for (QObject* c : view->children()) {
    if (auto* g = dynamic_cast<EQGRAPH*>(c)) eq.push_back(g);
    if (auto* g = dynamic_cast<DYNGRAPH*>(c)) dyn.push_back(g);
    if (auto* g = dynamic_cast<PANGRAPH*>(c)) pan.push_back(g);
  }
  // The main window's timer: the graphs whose tables the texts wrote are drawn again. The
  // texts write the tables as their values arrive through the "View Drawing" thread, so the
  // timer runs until the view stands still: no table written and the same picture for half
  // a second.
  auto tick = [&] {
    bool written = false;
    if (core.eqdirty.exchange(0) != 0) {
      core.getobject(findtypepath("SELECT/EQGRAPH"))->refreshviews(SRC_UI, false);
      written = true;
    }
    for (int n = 0; n < 2; ++n) {
      if (core.dyndirty[n].exchange(0) != 0) {
        core.getobject(findtypepath("SELECT/DYN/DYNGRAPH"), n)->refreshviews(SRC_UI, false);
        written = true;
      }
    }
    return written;
  };
  ASSERT_EQ(dyn.size(), 2u);
  QImage shown;
  auto since = std::chrono::steady_clock::now();
  const bool still = guiuntil(
      [&] {
        const QImage now = view->grab().toImage();  // (drawing the texts may write a table)
        if (tick() || now != shown) {
          shown = now;
          since = std::chrono::steady_clock::now();
          return false;
        }
        // Drawn with a kind: the 0 dB output axis along the top.
        return dyn[0]->picture.pixel(80, 0) != dyn[0]->picture.pixel(30, 100) &&
               dyn[1]->picture.pixel(80, 0) != dyn[1]->picture.pixel(30, 100) &&
               std::chrono::steady_clock::now() - since >= std::chrono::milliseconds(500);
      },
      20000);
  if (!still) shown.save(QString::fromStdString(::testing::TempDir() + "views_demo_moving.png"));
  ASSERT_TRUE(still) << "the view did not stand still for 0.5 s within 20 s (its last picture: "
                     << ::testing::TempDir() << "views_demo_moving.png)";
  // The skin's top band behind the controls, at the view's top right corner.
  EXPECT_EQ(shown.pixel(1270, 2) & 0xFFFFFF, 0x707880u);
  // The first channel's keys show the frames of their own strips: ON lit (its start value),
  // SOLO off, each inside a light rim; its name text shows the channel number.
  std::vector<BMPBUTN*> keys;
  std::vector<TEXTBUTN*> texts;
  for (QObject* c : view->children()) {
    if (auto* b = dynamic_cast<BMPBUTN*>(c)) keys.push_back(b);
    if (auto* t = dynamic_cast<TEXTBUTN*>(c)) texts.push_back(t);
  }
  ASSERT_GE(keys.size(), 2u);
  ASSERT_FALSE(texts.empty());
  const QRect onkey = keys[0]->geometry(), solokey = keys[1]->geometry();
  EXPECT_EQ(shown.pixel(onkey.center()) & 0xFFFFFF, 0x28c83cu);
  EXPECT_EQ(shown.pixel(solokey.center()) & 0xFFFFFF, 0x2d2d32u);
  EXPECT_EQ(shown.pixel(onkey.topLeft()) & 0xFFFFFF, 0x969696u);
  EXPECT_TRUE(std::any_of(texts.begin(), texts.end(),
                          [](TEXTBUTN* t) { return std::strcmp(t->style.text, "01") == 0; }));
  // The first strips' names and labelled keys over the background's band, and each strip's
  // panel of the background behind its fader, a dark gap between neighbours.
  EXPECT_TRUE(matchespicture(shown.copy(0, 0, 4 * 64, 96), "demo-strip-keys"));
  for (int strip = 0; strip < 16; ++strip) {
    SCOPED_TRACE(strip);
    EXPECT_EQ(shown.pixel(strip * 64 + 30, 395) & 0xFFFFFF, 0x303844u) << "the panel";
    EXPECT_EQ(shown.pixel(strip * 64 + 62, 450) & 0xFFFFFF, 0x181c20u) << "the gap";
  }
  // The selected channel's EQ curves and sum, both dynamics curves and the panner's dot.
  auto count = [](const QImage& image, QRgb colour) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) {
        const QRgb p = image.pixel(x, y);
        n += std::abs(qRed(p) - qRed(colour)) < 70 && std::abs(qGreen(p) - qGreen(colour)) < 70 &&
                     std::abs(qBlue(p) - qBlue(colour)) < 70
                 ? 1
                 : 0;
      }
    }
    return n;
  };
  ASSERT_EQ(eq.size(), 1u);
  EXPECT_GT(count(shown.copy(eq[0]->geometry()), qRgb(0xff, 0xb0, 0x20)), 60);
  ASSERT_EQ(dyn.size(), 2u);
  for (DYNGRAPH* d : dyn) {
    const QImage g = shown.copy(d->geometry());
    int blue = 0;  // the unity-slope segment (w: 40c0ff), blended along its slant
    for (int y = 0; y < g.height(); ++y) {
      for (int x = 0; x < g.width(); ++x) blue += qBlue(g.pixel(x, y)) > 120 && qRed(g.pixel(x, y)) < 80;
    }
    EXPECT_GT(blue, 40);
  }
  ASSERT_EQ(pan.size(), 1u);
  EXPECT_GE(count(shown.copy(pan[0]->geometry()), qRgb(255, 255, 255)), 36);
  shown.save(QString::fromStdString(::testing::TempDir() + "views_demo.png"));
  // The whole strips view and the system page as they were reviewed.
  EXPECT_TRUE(matchespicture(shown, "demo-strips"));
  PWINDOW* system = nullptr;
  for (int v = 0; v < core.viewcount; ++v) {
    MSWWINDOW* w = window(v);
    if (w != nullptr && w->window->name == "Fsystem") system = w->window.data();
  }
  ASSERT_NE(system, nullptr);
  QApplication::processEvents();
  EXPECT_TRUE(matchespicture(renderwidget(system), "demo-system"));
}
