// The debug window: its wildcard filter and exclusion, the categories and the stored choice,
// the view-set placement from the views file, typed assignments on the demo console, the
// close and the hover pause.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>

#include "app/debuglines.h"
#include "core/aobject.h"
#include "core/bindview.h"
#include "core/vorthane.h"
#include "foundation/sysutil.h"
#include "foundation/trace.h"
#include "platform/inifile.h"
#include "tests/debugdlg/debugfixture.h"
#include "tests/support/consoletree.h"

// The font library keeps caches for the life of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

namespace {

struct MATCHCASE {
  const char* line;
  const char* filter;
  const char* exclusion;
  bool shown;
};

TEST(DebugFilter, WildcardFilterAndExclusion) {
  const MATCHCASE cases[] = {
      {"Incoming fader 3", "fader", "", true},
      {"Incoming Fader 3", "fader", "", false},  // the case counts
      {"Incoming fader 3", "Fader", "", false},
      {"Incoming fader 3", "f?der", "", true},
      {"Incoming fder 3", "f?der", "", false},   // '?' is exactly one character
      {"Incoming fader 3", "In*3", "", true},
      {"Incoming fader 3", "In**3", "", true},    // a run of stars is one
      {"Incoming fader 3", "In*4", "", false},
      {"abcbc", "a*bc", "", true},
      {"ab", "abc", "", false},                  // shorter than the literal part
      {"any line", "", "", true},                // no filter: every line
      {"Incoming fader 3", "", "fader", false},  // the exclusion wins
      {"Incoming fader 3", "fader", "Incoming", false},
      {"Incoming fader 3", "fader", "incoming", true},
      {"Incoming fader 3", "  fader  ", "", true},  // blanks trimmed
  };
  for (const MATCHCASE& c : cases) {
    DEBUGLINES lines(10, nullptr, nullptr);
    lines.setfilter(c.filter);
    lines.setexclusion(c.exclusion);
    EXPECT_EQ(lines.passes(c.line), c.shown) << c.line << " / " << c.filter << " / " << c.exclusion;
  }
  EXPECT_TRUE(wildcardmatch("", "*"));
  EXPECT_TRUE(wildcardmatch("abc", "a?c*"));
  EXPECT_FALSE(wildcardmatch("abc", "a?"));
  EXPECT_TRUE(wildcardmatch("axbyc", "a*b*c"));
  EXPECT_FALSE(wildcardmatch("ac", "a?*c"));
}

// A 4 KB line against a pattern of many stars that cannot match ends at once: the match is
// bounded by line x pattern steps, not by the number of ways to place the stars.
TEST(DebugFilter, AManyStarPatternOnALongLineEndsQuickly) {
  const std::string line(4096, 'a');
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(wildcardmatch(line.c_str(), "*a*a*a*a*a*a*a*a*a*a*a*a*b*"));
  EXPECT_TRUE(wildcardmatch(line.c_str(), "*a*a*a*a*a*a*a*a*a*a*a*a*"));
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(took).count(), 1000);
}

TEST(DebugFilter, CategoriesAndTheStoredChoice) {
  EXPECT_EQ(debugdepth(0), 0);
  EXPECT_EQ(debugdepth(3), 1);
  EXPECT_EQ(debugdepth(4), 2);
  EXPECT_EQ(debugtopancestor(30), 29);
  EXPECT_STREQ(debugcategories[48].name, "Incoming");
  EXPECT_EQ(debugstartcategory(21), 21);  // a child is kept
  EXPECT_EQ(debugstartcategory(14), 15);  // a top category starts with its first child
  EXPECT_EQ(debugstartcategory(0), 2);    // the root: the first category of depth 2
  EXPECT_EQ(debugstartcategory(99), 2);
}

TEST(DebugFilter, AFullQueueDropsAndCountsAndWakesOnce) {
  int wakes = 0;
  DEBUGLINES lines(3, [](void* n) { ++*static_cast<int*>(n); }, &wakes);
  for (int i = 0; i < 5; i++) lines.addline(std::to_string(i).c_str());
  EXPECT_EQ(wakes, 1);
  std::vector<std::string> out;
  EXPECT_EQ(lines.take(out, 100), 2u);
  EXPECT_EQ(out, (std::vector<std::string>{"0", "1", "2"}));
  lines.addline("5");
  EXPECT_EQ(wakes, 2) << "an emptied queue wakes the window again";
  EXPECT_EQ(lines.droppedtotal(), 2u);
}

struct PLACECASE {
  const char* entry;
  bool place;
  bool show;
  int x, y;
  bool reset;
};

TEST(DebugFilter, ViewPlacementFromTheViewsFile) {
  // A desktop 2000 wide (its right-edge band starts at 1940) and 1080 high; one view is
  // stacked already.
  const PLACECASE cases[] = {
      {"100,200", false, true, 100, 200, false},
      {"1950,200", true, true, 1940, 40, true},  // within 60 pixels of the edge: stacked
      {"2500,10", false, false, -1, -1, true},   // beyond the edge, no place: hidden
      {"-1,-1", true, true, 1940, 40, false},
      {"-1,-1", false, false, -1, -1, false},
      {"300", true, true, 1940, 40, false},  // no comma: no y
      {"1930,5000", false, true, 1930, 1070, false},  // y limited to height - 10
  };
  for (const PLACECASE& c : cases) {
    const VIEWPLACE at = placeviewentry(c.entry, 2000, 1080, c.place, 1);
    EXPECT_EQ(at.show, c.show) << c.entry;
    if (c.show) {
      EXPECT_EQ(at.x, c.x) << c.entry;
      EXPECT_EQ(at.y, c.y) << c.entry;
    }
    EXPECT_EQ(at.resetentry, c.reset) << c.entry;
  }
}

// ---- The window ----

using DebugWindow = DEBUGWINDOW;

TEST_F(DebugWindow, AStoredTopCategoryStartsWithItsFirstChildAndTheFiltersAreRead) {
  writeprofilestring("SETUP", "DEBUGID", "26");
  writeprofilestring("SETUP", "DEBUGFILT", " fader ");
  writeprofilestring("SETUP", "DEBUGEXCL", "Bad");
  DEBUGDLG& w = make();
  EXPECT_EQ(w.category.load(), 27);
  EXPECT_EQ(w.topbox->currentText().toStdString(), "Engine discovery");
  EXPECT_EQ(w.childbox->count(), 2);
  EXPECT_EQ(w.childbox->currentText().toStdString(), "Incoming");
  EXPECT_EQ(w.filteredit->text().toStdString(), "fader");
  EXPECT_EQ(w.lines().snapshot()->pattern, "*fader*");
  EXPECT_EQ(w.lines().snapshot()->exclusion, "Bad");
  // Choosing a top category takes its first child and stores it.
  w.topbox->setCurrentIndex(w.topbox->findData(14));
  Q_EMIT w.topbox->activated(w.topbox->currentIndex());
  EXPECT_EQ(w.category.load(), 15);
  EXPECT_EQ(std::string(static_cast<const char*>(readprofilestring("SETUP", "DEBUGID"))), "15");
}

TEST_F(DebugWindow, LinesOfTheChosenCategoryReachTheListAndHoverPausesThem) {
  DEBUGDLG& w = make();
  w.show();
  w.enabledbox->setChecked(true);
  const int category = w.category.load();
  // Until the first hover check the window counts as hovered: nothing is taken.
  EXPECT_FALSE(w.nothovering.load());
  debugprint(category, "before the first check");
  pump();
  EXPECT_EQ(w.list->count(), 0);
  w.hovercheck(nullptr);
  EXPECT_TRUE(w.nothovering.load());
  debugprint(category, "line %d", 1);
  debugprint(category + 1, "other category");
  pump();
  ASSERT_EQ(w.list->count(), 1);
  EXPECT_EQ(w.list->item(0)->text().toStdString(), "line 1");
  w.hovercheck(w.list->viewport());
  EXPECT_EQ(w.enabledbox->text().toStdString(), "ENABLE");
  debugprint(category, "while hovering");
  pump();
  EXPECT_EQ(w.list->count(), 1) << "output pauses while the mouse is over the list";
  w.hovercheck(nullptr);
  EXPECT_EQ(w.enabledbox->text().toStdString(), "Enabled");
  debugprint(category, "line %d", 2);
  pump();
  EXPECT_EQ(w.list->count(), 2);
}

TEST_F(DebugWindow, CloseHidesUnticksAndStopsTheOutput) {
  DEBUGDLG& w = make();
  w.show();
  w.enabledbox->setChecked(true);
  ASSERT_TRUE(w.enabled.load());
  w.close();
  EXPECT_FALSE(w.isVisible());
  EXPECT_FALSE(w.enabled.load());
  EXPECT_FALSE(w.enabledbox->isChecked());
  EXPECT_EQ(debugwindowptr.load(), &w) << "closing only hides";
  debugprint(w.category.load(), "after the close");
  pump();
  EXPECT_EQ(w.list->count(), 0);
}

TEST_F(DebugWindow, TheLockIsSavedInTheViewsFileAndReadBackAtTheNextStart) {
  DEBUGDLG& w = make();
  w.lockbox->click();
  EXPECT_TRUE(viewlocked());
  EXPECT_EQ(plat::getprofilestring(".\\tesk_a_THU.ini", "SETUP", "MOVELOCK"), "1");
  setviewlock(false);
  setviewsfile("THU");  // the next start
  EXPECT_FALSE(viewlocked());
  plat::writeprofilestring(".\\tesk_a_THU.ini", "SETUP", "MOVELOCK", "1");
  setviewsfile("THU");
  EXPECT_TRUE(viewlocked());
  w.readmovelock();
  EXPECT_TRUE(w.lockbox->isChecked());
  w.addbox->click();
  EXPECT_EQ(plat::getprofilestring(".\\tesk_a_THU.ini", "SETUP", "ADDOPT"), "1");
}

// EQ Fix, Flip, Save, Load, OK and Cancel have no action: a click of each, and Enter and
// Escape typed into the window, leave it shown with its lines, its settings and the views
// file as they were, and show no box.
TEST_F(DebugWindow, TheButtonsWithoutAnActionAndEnterAndEscapeChangeNothing) {
  DEBUGDLG& w = make();
  w.show();
  w.enabledbox->setChecked(true);
  w.hovercheck(nullptr);
  debugprint(w.category.load(), "kept line");
  pump();
  ASSERT_EQ(w.list->count(), 1);
  plat::writeprofilestring(".\\tesk_a_THU.ini", "SETUP", "MOVELOCK", "0");
  auto views = [] {
    std::ifstream in("tesk_a_THU.ini", std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  auto settings = [] {
    std::string all;
    for (const char* key : {"DEBUGID", "DEBUGFILT", "DEBUGEXCL"})
      all += std::string(static_cast<const char*>(readprofilestring("SETUP", key))) + "|";
    return all;
  };
  const std::string viewsbefore = views();
  const std::string settingsbefore = settings();
  const int category = w.category.load();
  for (const char* name : {"EQ Fix", "Flip", "Save", "Load", "OK", "Cancel"}) {
    SCOPED_TRACE(name);
    QPushButton* button = nullptr;
    for (QPushButton* b : w.findChildren<QPushButton*>())
      if (b->text() == QString::fromLatin1(name)) button = b;
    ASSERT_NE(button, nullptr);
    button->click();
    pump();
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.list->count(), 1);
    EXPECT_TRUE(w.enabledbox->isChecked());
    EXPECT_EQ(w.category.load(), category);
  }
  for (const int key : {int(Qt::Key_Return), int(Qt::Key_Enter), int(Qt::Key_Escape)}) {
    SCOPED_TRACE(key);
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(&w, &press);
    pump();
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.list->count(), 1);
  }
  EXPECT_EQ(views(), viewsbefore);
  EXPECT_EQ(settings(), settingsbefore);
  EXPECT_TRUE(boxtexts().empty());
}

// ---- On the demo console ----

class DebugDemo : public DEBUGWINDOW {
 protected:
  void SetUp() override {
    DEBUGWINDOW::SetUp();
    thecore = &core;
    core.init();
    demo = (std::filesystem::path(KVX_TEST_DATA).parent_path().parent_path().parent_path() / "consoles" /
            "demo")
               .string() +
           "/";
    ASSERT_TRUE(buildconsolefolder(core, demo));
  }
  void TearDown() override {
    removedebugwindow();
    DEBUGWINDOW::TearDown();
  }
  std::string demo;
  VORTHANE core;
};

TEST_F(DebugDemo, TheThreeAssignmentFormsAndBothBoxes) {
  DEBUGDLG& w = make();
  AOBJECT* meter = core.getobject(findtypepath("MIX/CHAN/METER"), 0);
  AOBJECT* name = core.getobject(findtypepath("ORV/CHAN/NAME"), 0, 0);
  ASSERT_NE(meter, nullptr);
  ASSERT_NE(name, nullptr);
  struct FORM {
    const char* text;
    const char* box;  // null: none
  };
  const FORM forms[] = {
      {"Mc0m=200", nullptr},
      {"Mc0q\"Drums", nullptr},
      {"Mc0m#0", nullptr},
      {"Mc0m 200", "Syntax requires '=' or '#' or '\"'"},
      {"Zq9=1", "Syntax error"},
      {"", nullptr},
  };
  for (const FORM& f : forms) {
    boxtexts().clear();
    w.acronymedit->setText(QString::fromLatin1(f.text));
    w.applyassignment();
    if (f.box == nullptr) {
      EXPECT_TRUE(boxtexts().empty()) << f.text << ": " << (boxtexts().empty() ? "" : boxtexts()[0]);
    } else {
      ASSERT_EQ(boxtexts().size(), 1u) << f.text;
      EXPECT_EQ(boxtexts()[0], f.box);
    }
    if (std::string(f.text) == "Mc0m=200") {
      EXPECT_EQ(meter->getvalue(), 200);
    }
  }
  EXPECT_EQ(std::string(name->gettext()), "Drums");
}

// With "Trace value changes" chosen and enabled, a set from a graphic console is traced,
// while a fader drag and a key press on the screens (untraced types) are not.
TEST_F(DebugDemo, TraceValueChangesShowsGraphicConsoleSetsNotTheScreensOwn) {
  DEBUGDLG& w = make();
  w.show();
  w.enabledbox->setChecked(true);
  w.hovercheck(nullptr);
  w.topbox->setCurrentIndex(w.topbox->findText(QStringLiteral("Console logic")));
  Q_EMIT w.topbox->activated(w.topbox->currentIndex());
  ASSERT_EQ(w.childbox->currentText().toStdString(), "Trace value changes");
  AOBJECT* level = core.getobject(findtypepath("MIX/CHAN/LEVEL"), 2);
  AOBJECT* on = core.getobject(findtypepath("MIX/CHAN/ON"), 2);
  ASSERT_NE(level, nullptr);
  ASSERT_NE(on, nullptr);
  const int was = on->getvalue();
  level->uichange(17);
  on->press(SRC_UI);
  on->release(SRC_UI);
  ASSERT_NE(on->getvalue(), was) << "the key toggled";
  level->change(33, SRC_GRC);
  pump();
  std::vector<std::string> lines;
  for (int i = 0; i < w.list->count(); i++) lines.push_back(w.list->item(i)->text().toStdString());
  auto traced = [&](const std::string& start) {
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(start, 0) == 0; });
  };
  EXPECT_TRUE(traced("Set:GRC  MIX CHAN 2 LEVEL = 33 (17)")) << ::testing::PrintToString(lines);
  EXPECT_FALSE(traced("Set:UI ")) << ::testing::PrintToString(lines);
}

TEST_F(DebugDemo, AViewBeyondTheRightEdgeIsResetInTheViewsFile) {
  int right = 0, height = 0;
  for (QScreen* s : QGuiApplication::screens()) {
    right = std::max(right, s->geometry().x() + s->geometry().width());
    height = std::max(height, s->geometry().height());
  }
  ASSERT_GT(right, 0);
  const std::string section = "VIEWS_1_" + std::to_string(right);
  plat::writeprofilestring(".\\tesk_a_THU.ini", section.c_str(), "strips", std::to_string(right + 100).append(",10").c_str());
  plat::writeprofilestring(".\\tesk_a_THU.ini", section.c_str(), "Fsystem", std::to_string(right + 100).append(",10").c_str());
  DEBUGDLG& w = make();
  w.selectviewset(1, false, true);
  EXPECT_EQ(w.viewset, 1);
  EXPECT_EQ(plat::getprofilestring(".\\tesk_a_THU.ini", section.c_str(), "strips"), "-1,-1");
  EXPECT_EQ(plat::getprofilestring(".\\tesk_a_THU.ini", section.c_str(), "Fsystem"),
            std::to_string(right + 100) + ",10")
      << "full-screen pages are not touched";
  const VIEWRECORD* strips = viewrecord(findviewwindow(0));
  ASSERT_NE(strips, nullptr);
  EXPECT_EQ(strips->visible(), 1) << "stacked at the right edge with place";
  w.selectviewset(1, false, false);
  EXPECT_EQ(strips->visible(), 0) << "hidden without place";
  w.selectviewset(1, true, false);
  EXPECT_EQ(strips->visible(), 0);
}

}  // namespace
