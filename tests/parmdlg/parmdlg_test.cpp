// The parameter dialog's window: the slider and live mode, Cancel's reload, OK's save under
// the file box's name, the rows without an editor, the Boolean toggle by its state icon, the
// in-place edit of the Value text through the list's keys and clicks, the ticks, SaveAs
// through a replaced chooser, and the single-parameter operations.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QFontMetrics>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "foundation/enginekinds.h"
#include "foundation/sysutil.h"
#include "tests/parmdlg/parmwindowfixture.h"
#include "tests/support/picturecompare.h"

namespace fs = std::filesystem;

// The font library keeps caches for the life of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

namespace {

using ParmDialog = PARMWINDOW;

TEST_F(ParmDialog, CreatedOnlyWithItsIdentifier) {
  EXPECT_EQ(createparmdlg(TESK_TITLE, "THU", PARMFORMTAG, parmrows, PARMROWS, 1001), nullptr);
  EXPECT_TRUE(core->setlive(true));
  EXPECT_FALSE(core->setlive(false));
  core->setspecialised("DEDODEREV");
  PARMDLG_IMPL& w = open();
  EXPECT_EQ(w.specialnote->text().toStdString(), "This specialised version only supports DEDODEREV engine.");
  EXPECT_EQ(w.list->topLevelItemCount(), w.cells().size());
  EXPECT_EQ(w.list->headerItem()->text(3).toStdString(), "Range");
}

TEST_F(ParmDialog, LiveSliderSetsTheValueAtOnceAndCancelRestoresTheFile) {
  PARMDLG_IMPL& w = open();
  const int p = position("Meter drop time");
  w.showeditor(p);
  ASSERT_TRUE(w.slider->isVisible());
  EXPECT_EQ(w.selectedrow(), p);
  // The slider's top is its lowest position: the row's maximum.
  w.sliderreleased(w.slider->minimum());
  EXPECT_EQ(consoleoptions.meterdrop, 100u);
  EXPECT_EQ(w.cells().cell(p).value, "100");
  EXPECT_EQ(w.cells().cell(p).state, 2);
  w.cancel();
  EXPECT_EQ(consoleoptions.meterdrop, 8u);
}

TEST_F(ParmDialog, WithoutLiveModeOnlyOkAppliesAndSaves) {
  core->setlive(false);
  PARMDLG_IMPL& w = open();
  const int p = position("Meter drop time");
  w.showeditor(p);
  w.sliderreleased(w.slider->minimum());
  EXPECT_EQ(consoleoptions.meterdrop, 8u) << "only the list changed";
  w.ok();
  EXPECT_EQ(consoleoptions.meterdrop, 100u);
  consoleoptions.meterdrop = 1;
  ASSERT_TRUE(core->load("Custom THU.cfg", nullptr));
  EXPECT_EQ(consoleoptions.meterdrop, 100u) << "saved";
}

TEST_F(ParmDialog, OkOnTheDefaultSavesTheCustomFileAndListsIt) {
  PARMDLG_IMPL& w = open();
  EXPECT_EQ(w.filebox->currentText().toStdString(), "Default THU");
  w.ok();
  EXPECT_TRUE(fs::exists(root / "cfg" / "Custom THU.cfg"));
  EXPECT_EQ(core->filename(), "Custom THU.cfg");
  EXPECT_GE(w.filebox->findText("Custom THU"), 0);
  EXPECT_EQ(w.filebox->currentText().toStdString(), "Custom THU");
}

// With no configuration in the folder the file box offers the current name, so OK saves.
TEST_F(ParmDialog, OkWithAnEmptyCfgFolderSavesUnderTheCurrentName) {
  fs::remove(root / "cfg" / "Default THU.cfg");
  PARMDLG_IMPL& w = open();
  EXPECT_EQ(w.filebox->count(), 0);
  EXPECT_EQ(w.filebox->currentText().toStdString(), "Default THU");
  w.ok();
  EXPECT_TRUE(fs::exists(root / "cfg" / "Custom THU.cfg"));
  EXPECT_EQ(core->savedfile(), "cfg/Custom THU.cfg");
}

// The Description column shows each row's description on one line, its line break taken out
// as it stands: a row with a blank before the break reads with one blank, the plug-in window
// row, whose break has none, with its two words joined.
TEST_F(ParmDialog, TheDescriptionColumnJoinsEachRowsLinesAsTheyStand) {
  PARMDLG_IMPL& w = open();
  std::vector<std::string> shown;
  for (int i = 0; i < w.list->topLevelItemCount(); i++) shown.push_back(w.list->topLevelItem(i)->text(1).toStdString());
  for (const char* text : {"Meter drop time (msec per step)", "Auto-control plugin windowvisibility"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(std::count(shown.begin(), shown.end(), std::string(text)), 1);
  }
}

// At its first size (no widths of the user's yet) the columns are as wide as their contents
// and the dialog shows them all as far as the screen allows (the test's screen is 800
// pixels wide: the last column, Range, takes what is left).
TEST_F(ParmDialog, AtItsFirstSizeTheColumnsShowTheirContents) {
  PARMDLG_IMPL& w = open();
  pump();
  const QFontMetrics metrics(w.list->font());
  int sum = 0;
  for (int column = 0; column < 4; column++) {
    SCOPED_TRACE(column);
    int widest = 0;
    for (int i = 0; i < w.list->topLevelItemCount(); i++)
      widest = std::max(widest, metrics.horizontalAdvance(w.list->topLevelItem(i)->text(column)));
    if (column == 0) widest += w.list->iconSize().width();
    if (column < 3) {
      EXPECT_GE(w.list->columnWidth(column), widest);
    }
    sum += w.list->columnWidth(column);
  }
  EXPECT_EQ(sum, w.list->viewport()->width());
  EXPECT_TRUE(matchespicture(&w, "parameter-dialog-first-size"));
}

// Stored widths are taken as they stand for the first three columns, the last takes the rest
// of the list; a too narrow rest leaves the stored width. OK writes the widths back.
TEST_F(ParmDialog, StoredColumnWidthsAreUsedAndSavedBack) {
  struct CASE {
    const char* stored;
    int last;  // the last column's width: -1 for what the list has left
  };
  for (const CASE& c : {CASE{"120,200,80,90", -1}, CASE{"500,500,500,77", 77}}) {
    SCOPED_TRACE(c.stored);
    ASSERT_TRUE(writeprofilestring("PARMCONFIG", "LISTWID", c.stored));
    PARMDLG_IMPL& w = open();
    pump();
    int stored[4] = {};
    ASSERT_EQ(std::sscanf(c.stored, "%d,%d,%d,%d", &stored[0], &stored[1], &stored[2], &stored[3]), 4);
    const int client = w.list->viewport()->width();
    const int last = c.last >= 0 ? c.last : client - stored[0] - stored[1] - stored[2];
    std::vector<int> shown;
    for (int i = 0; i < 4; i++) shown.push_back(w.list->columnWidth(i));
    EXPECT_EQ(shown, (std::vector<int>{stored[0], stored[1], stored[2], last})) << "client " << client;
    // OK, as a hand clicks it: press, the events run, release.
    const QPoint centre = w.okbutton->rect().center();
    QTest::mousePress(w.okbutton, Qt::LeftButton, {}, centre);
    pump();
    QTest::mouseRelease(w.okbutton, Qt::LeftButton, {}, centre);
    pump();
    char expect[64];
    std::snprintf(expect, sizeof expect, "%d,%d,%d,%d", stored[0], stored[1], stored[2], last);
    EXPECT_EQ(std::string(static_cast<const char*>(readprofilestring("PARMCONFIG", "LISTWID"))), expect);
    window.reset();
  }
}

TEST_F(ParmDialog, ANewNameInTheFileBoxIsSavedInTheCfgFolder) {
  PARMDLG_IMPL& w = open();
  w.filebox->setEditText(QStringLiteral("Studio B"));
  w.ok();
  EXPECT_TRUE(fs::exists(root / "cfg" / "Studio B.cfg"));
}

TEST_F(ParmDialog, ChoosingAnotherFileLoadsIt) {
  consoleoptions.meterdrop = 50;
  core->setfilename("Other.cfg");
  ASSERT_TRUE(core->save(false));
  consoleoptions.meterdrop = 8;
  core->setfilename("Default THU.cfg");
  PARMDLG_IMPL& w = open();
  ASSERT_GE(w.filebox->findText("Other"), 0);
  w.filechosen(QStringLiteral("Other"));
  EXPECT_EQ(consoleoptions.meterdrop, 50u);
  EXPECT_EQ(w.cells().cell(position("Meter drop time")).value, "50");
}

TEST_F(ParmDialog, TheAddressRowAndThe64BitRowHaveNoEditor) {
  PARMDLG_IMPL& w = open();
  w.showeditor(position("Meter drop time"));
  for (const char* text : {"Chosen DAW IP address", "Chosen DAW physical address"}) {
    w.showeditor(position(text));
    EXPECT_EQ(w.selectedrow(), -1) << text;
    EXPECT_FALSE(w.slider->isVisible()) << text;
    EXPECT_FALSE(w.choicebox->isVisible()) << text;
  }
  // The address is edited in place only: the text is normalised and, live, applied.
  const int ip = position("Chosen DAW IP address");
  w.editdone(ip, "10.0.0.7");
  pump();
  EXPECT_EQ(w.cells().cell(ip).value, "10.0.0.7");
  EXPECT_EQ(consoleoptions.dawip, uint32_t(0x0700000A));
}

// Whether a pure red pixel lies in the first 24 pixels of the row (its state icon).
bool redicon(QTreeWidget* list, int position) {
  const QRect r = list->visualItemRect(list->topLevelItem(position));
  const QImage shown = list->viewport()->grab().toImage();
  for (int y = r.top(); y <= r.bottom(); y++)
    for (int x = r.left(); x < r.left() + 24 && x < shown.width(); x++)
      if ((shown.pixel(x, y) & 0xFFFFFF) == 0xFF0000u) return true;
  return false;
}

TEST_F(ParmDialog, ClickingTheIconOfATrueBooleanShowsFalseWithTheRedIcon) {
  PARMDLG_IMPL& w = open();
  const int p = position("Hide mouse cursor");
  w.list->scrollToItem(w.list->topLevelItem(p));
  pump();
  EXPECT_EQ(w.cells().cell(p).value, "TRUE");
  EXPECT_FALSE(redicon(w.list, p));
  w.iconclick(p);
  pump();
  EXPECT_EQ(w.cells().cell(p).value, "FALSE");
  EXPECT_EQ(w.list->topLevelItem(p)->text(0).toStdString(), "FALSE");
  EXPECT_EQ(w.cells().cell(p).state, 2);
  EXPECT_TRUE(redicon(w.list, p));
  EXPECT_EQ(consoleoptions.hidecursor, 1) << "the toggle is applied by OK, close or SaveAs";
  w.grab().save(QString::fromStdString(::testing::TempDir() + "parmdlg.png"));
}

// The ways a person starts the in-place edit of a row's Value text.
enum class START { LEFT, F2, CLICKVALUE, CLICKDESCRIPTION, CLICKICON };

const char* nameof(START how) {
  switch (how) {
    case START::LEFT: return "Left key";
    case START::F2: return "F2 key";
    case START::CLICKVALUE: return "click on the selected row's Value";
    case START::CLICKDESCRIPTION: return "click on the selected row's Description";
    case START::CLICKICON: return "click on the state icon";
  }
  return "?";
}

// A click as a hand gives it on the list at x of a column (from the column's left edge) on
// the row at position: press, the events run, release, the events run.
void clickrow(QTreeWidget* list, int position, int column, int x) {
  const QRect row = list->visualItemRect(list->topLevelItem(position));
  const QPoint at(list->header()->sectionViewportPosition(column) + x, row.center().y());
  QTest::mousePress(list->viewport(), Qt::LeftButton, {}, at);
  PARMWINDOW::pump();
  QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, at);
  PARMWINDOW::pump();
}

// The row at position is made the list's selection (as a hand's earlier click leaves it) and
// the edit started the given way.
void startedit(PARMDLG_IMPL& w, int position, START how) {
  QTreeWidgetItem* item = w.list->topLevelItem(position);
  w.list->setCurrentItem(item);
  w.list->scrollToItem(item);
  PARMWINDOW::pump();
  switch (how) {
    case START::LEFT: QTest::keyClick(w.list, Qt::Key_Left); break;
    case START::F2: QTest::keyClick(w.list, Qt::Key_F2); break;
    case START::CLICKVALUE: clickrow(w.list, position, 0, 40); break;
    case START::CLICKDESCRIPTION: clickrow(w.list, position, 1, 20); break;
    case START::CLICKICON: clickrow(w.list, position, 0, 6); break;
  }
}

// The list's open editor; null when none is shown.
QLineEdit* openeditor(QTreeWidget* list) {
  for (QLineEdit* e : list->findChildren<QLineEdit*>())
    if (e->isVisible()) return e;
  return nullptr;
}

// Every way of starting the edit opens the row's Value text with nothing selected, on any
// row; Enter with the text as it stands accepts it as an edit: the red icon, the text
// normalised by the row's type, the row's editor shown and (live) the text applied. The rows
// hold values no edit gives (out of range, a Boolean byte of 5, an engine of no entry, a
// comment past its 50 characters) so that the normalising and the applying show. A click on
// a Boolean row's icon toggles it instead.
TEST_F(ParmDialog, EveryWayOfStartingTheEditOpensTheValueDeselectedAndEnterAcceptsIt) {
  const std::string longcomment(60, 'c');
  struct ROW {
    const char* prefix;
    std::function<void()> set;         // the variable's value before the dialog opens
    const char* shown;                  // the Value text listed
    std::string normalised;             // the Value text after Enter
    std::function<std::string()> stored;  // the variable's value after Enter
    std::string applied;
    bool editor;  // whether the row has a slider or a choice box
  };
  const std::vector<ROW> rows = {
      {"DAW choice", [] { consoleoptions.dawchoice = 7; }, "7", "2",
       [] { return std::to_string(consoleoptions.dawchoice); }, "2", true},
      {"Meter drop time", [] { consoleoptions.meterdrop = 2000; }, "2000", "100",
       [] { return std::to_string(consoleoptions.meterdrop); }, "100", true},
      {"Hide mouse cursor", [] { consoleoptions.hidecursor = 5; }, "TRUE", "TRUE",
       [] { return std::to_string(consoleoptions.hidecursor); }, "1", true},
      {"Chosen DAW physical address", [] { consoleoptions.dawmac = -1; }, "-1", "0",
       [] { return std::to_string(consoleoptions.dawmac); }, "0", false},
      {"Display fader dB on VFD", [] { consoleoptions.vfdfaderdb = 1; }, "Replace Name", "Replace Name",
       [] { return std::to_string(consoleoptions.vfdfaderdb.load()); }, "1", true},
      // A GUID of no entry is listed as entry 0 and becomes entry 0's.
      {"Engine type~", [] { editedconfig.engineguid = ENGINEGUID{77}; }, enginetable[0].name, enginetable[0].name,
       [] { return std::to_string(editedconfig.engineguid.data1); }, "0", true},
      {"Chosen DAW IP address", [] { consoleoptions.dawip = 0x0700000A; }, "10.0.0.7", "10.0.0.7",
       [] { return std::to_string(consoleoptions.dawip); }, std::to_string(0x0700000A), false},
      {"Comment", [&] { editedconfig.comment = longcomment.c_str(); }, longcomment.c_str(),
       longcomment.substr(0, 50), [] { return std::string(static_cast<const char*>(editedconfig.comment)); },
       longcomment.substr(0, 50), false},
      {" ", [] {}, "", "", [] { return std::string(); }, "", false},
  };
  for (const ROW& r : rows) {
    for (START how : {START::LEFT, START::F2, START::CLICKVALUE, START::CLICKDESCRIPTION, START::CLICKICON}) {
      SCOPED_TRACE(std::string("row \"") + r.prefix + "\", " + nameof(how));
      // A failed assertion ends its own case only.
      [&] {
        r.set();
        PARMDLG_IMPL& w = open();
        const int p = position(r.prefix);
        ASSERT_GE(p, 0);
        QTreeWidgetItem* item = w.list->topLevelItem(p);
        ASSERT_EQ(item->text(0).toStdString(), r.shown);
        const std::string before = r.stored();
        const bool boolean = std::string(r.prefix) == "Hide mouse cursor";
        startedit(w, p, how);
        if (boolean && how == START::CLICKICON) {
          // The Boolean's icon toggles the text without an edit; the value waits for OK.
          pump();
          EXPECT_EQ(openeditor(w.list), nullptr);
          EXPECT_EQ(item->text(0).toStdString(), "FALSE");
          EXPECT_EQ(w.cells().cell(p).state, 2);
          EXPECT_TRUE(redicon(w.list, p));
          EXPECT_EQ(r.stored(), before);
          return;
        }
        // A click on the selected row opens the editor once the double-click time has passed.
        const bool opened = QTest::qWaitFor([&] { return openeditor(w.list) != nullptr; }, 20000);
        ASSERT_TRUE(opened) << "no editor; the Value shows \"" << item->text(0).toStdString() << "\"";
        pump();
        QLineEdit* editor = openeditor(w.list);
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->text().toStdString(), r.shown) << "the editor holds the Value text";
        EXPECT_FALSE(editor->hasSelectedText()) << "selected: \"" << editor->selectedText().toStdString() << "\"";
        EXPECT_EQ(editor->selectedText().toStdString(), "");
        EXPECT_EQ(item->text(0).toStdString(), r.shown) << "nothing changed until the edit ends";
        EXPECT_EQ(w.cells().cell(p).state, 1);
        // Enter with the text as it stands.
        QTest::keyClick(editor, Qt::Key_Return);
        const bool ended = QTest::qWaitFor([&] { return openeditor(w.list) == nullptr; }, 20000);
        EXPECT_TRUE(ended) << "the edit is still open";
        pump();
        EXPECT_EQ(item->text(0).toStdString(), r.normalised);
        EXPECT_EQ(w.cells().cell(p).value, r.normalised);
        EXPECT_EQ(w.cells().cell(p).state, 2);
        EXPECT_TRUE(redicon(w.list, p));
        EXPECT_EQ(r.stored(), r.applied) << "live: the accepted text is applied";
        EXPECT_EQ(w.selectedrow(), r.editor ? p : -1);
      }();
      window.reset();
    }
  }
}

// The text starts deselected, so keys typed after F2 go to its end, and Enter takes the
// typed text; Escape ends an edit with nothing accepted: the text, its icon and the value
// stay.
TEST_F(ParmDialog, TypingAfterF2AddsToTheTextAndEscapeKeepsTheRow) {
  consoleoptions.meterdrop = 8;
  PARMDLG_IMPL& w = open();
  const int p = position("Meter drop time");
  QTreeWidgetItem* item = w.list->topLevelItem(p);
  startedit(w, p, START::F2);
  pump();
  QLineEdit* editor = openeditor(w.list);
  ASSERT_NE(editor, nullptr);
  QTest::keyClicks(editor, "5");
  EXPECT_EQ(editor->text().toStdString(), "85");
  QTest::keyClick(editor, Qt::Key_Return);
  pump();
  EXPECT_EQ(openeditor(w.list), nullptr);
  EXPECT_EQ(item->text(0).toStdString(), "85");
  EXPECT_EQ(w.cells().cell(p).state, 2);
  EXPECT_EQ(consoleoptions.meterdrop, 85);
  window.reset();

  consoleoptions.meterdrop = 2000;
  PARMDLG_IMPL& again = open();
  item = again.list->topLevelItem(p);
  startedit(again, p, START::LEFT);
  pump();
  editor = openeditor(again.list);
  ASSERT_NE(editor, nullptr);
  QTest::keyClicks(editor, "7");
  QTest::keyClick(editor, Qt::Key_Escape);
  pump();
  EXPECT_EQ(openeditor(again.list), nullptr);
  EXPECT_TRUE(again.isVisible()) << "Escape in the editor ends the edit, not the dialog";
  EXPECT_EQ(item->text(0).toStdString(), "2000");
  EXPECT_EQ(again.cells().cell(p).state, 1);
  EXPECT_FALSE(redicon(again.list, p));
  EXPECT_EQ(consoleoptions.meterdrop, 2000);
}

TEST_F(ParmDialog, SliderTicks) {
  PARMDLG_IMPL& w = open();
  PARMEDITOR e;
  ASSERT_TRUE(w.cells().slider(position("Channel bank size"), &e));
  EXPECT_EQ(e.ticks, (std::vector<int>{1, 2, 3, 4, 5, 6}));
  ASSERT_TRUE(w.cells().slider(position("Disk free space warning threshold"), &e));
  EXPECT_EQ(e.step, 100);
  EXPECT_EQ(e.ticks.size(), 11u);
  EXPECT_EQ(e.ticks.front(), 0);
  EXPECT_EQ(e.ticks.back(), 1000);
  EXPECT_EQ(slidersetup(-15, 85, 0).ticks.front(), -10);
  // The slider's ticks sit at maximum + minimum - value; its thumb likewise.
  w.showeditor(position("Channel bank size"));
  EXPECT_EQ(w.slider->tickpositions, (std::vector<int>{6, 5, 4, 3, 2, 1}));
  EXPECT_EQ(w.slider->value(), 6 + 1 - 2);
  // Drawn as a trackbar whose channel is lit from the bottom (the minimum) up to the thumb.
  QImage drawn(w.slider->size(), QImage::Format_RGB32);
  w.slider->render(&drawn);
  auto lit = [&](int y) {
    for (int x = 0; x < drawn.width(); x++)
      if ((drawn.pixel(x, y) & 0xffffff) == 0x0078d7u) return true;
    return false;
  };
  EXPECT_TRUE(lit(drawn.height() - 20));
  EXPECT_FALSE(lit(20));
}

TEST_F(ParmDialog, ASelectionRowUsesTheChoiceBox) {
  consoleoptions.vfdfaderdb = 1;
  PARMDLG_IMPL& w = open();
  PARMEDIT& cells = w.cells();
  int p = -1;
  for (int i = 0; i < cells.size() && p < 0; i++)
    if (std::string(parmrows[cells.cell(i).row].description) == "Display fader dB on VFD") p = i;
  ASSERT_GE(p, 0);
  EXPECT_EQ(cells.cell(p).value, "Replace Name");
  w.showeditor(p);
  ASSERT_TRUE(w.choicebox->isVisible());
  EXPECT_FALSE(w.slider->isVisible());
  // The row's names in order, each with its number; the stored one is chosen.
  std::vector<std::pair<std::string, int>> items;
  for (int i = 0; i < w.choicebox->count(); i++)
    items.emplace_back(w.choicebox->itemText(i).toStdString(), w.choicebox->itemData(i).toInt());
  EXPECT_EQ(items, (std::vector<std::pair<std::string, int>>{{"Off", 0}, {"Replace Name", 1}, {"Under Name", 2}}));
  EXPECT_EQ(w.choicebox->currentText().toStdString(), "Replace Name");
  w.choicechosen(2);
  EXPECT_EQ(cells.cell(p).value, "Under Name");
  EXPECT_EQ(core->table().parsedouble(cells.cell(p).row, cells.cell(p).value.c_str()), 2.0);
}

TEST_F(ParmDialog, SaveAsWritesIntoTheCfgFolderWhateverFolderWasChosen) {
  PARMDLG_IMPL& w = open();
  static fs::path chosen;
  chosen = root / "elsewhere" / "My Setup.cfg";
  auto* platform = parmsavechooser;
  parmsavechooser = [](QWidget*, const std::string&, const std::string&) { return chosen.string(); };
  w.saveas();
  parmsavechooser = platform;
  EXPECT_TRUE(fs::exists(root / "cfg" / "My Setup.cfg"));
  EXPECT_FALSE(fs::exists(chosen));
  EXPECT_EQ(core->filename(), "My Setup.cfg");
  EXPECT_EQ(w.filebox->currentText().toStdString(), "My Setup");
}

TEST_F(ParmDialog, SingleParameterOperations) {
  const void* value = &value;
  int type = -5;
  EXPECT_EQ(core->getparm(72, &value, &type, nullptr, nullptr, nullptr, nullptr), 0.0);
  EXPECT_EQ(value, &value);
  EXPECT_EQ(type, -5);
  for (int row : {0, 71, 72, 500}) EXPECT_EQ(core->parminfo(row, nullptr, nullptr, nullptr), 72);
}

}  // namespace
