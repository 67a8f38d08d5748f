// The operator's walk through the demo's pages, by mouse alone: every page key of the system
// page opens its page with the rows the demo's state gives (the cue names, the DAW found, the
// versions), a cue is stored and recalled from the keys view and the scene pages, and the
// keys view's keys of each family change the object they stand for.
#include "tests/demo/walk.h"

#include "links/striplink.h"

namespace walkpages {

using namespace demowalk;

// The demo started with its peers, walked from its home or system page.
class WALK : public DEMO_RUN {
 protected:
  // The text a page's control at (x, y) shows as it was drawn last ("<none>" when no shown
  // control stands there).
  static std::string drawnat(const std::string& viewname, int x, int y) {
    PWINDOW* v = view(viewname);
    if (v == nullptr) return "<none>";
    for (QWidget* w : v->findChildren<QWidget*>()) {
      auto* t = dynamic_cast<TEXTBUTN*>(w);
      if (t != nullptr && t->isVisibleTo(v) && t->x() == x && t->y() == y) return t->style.text;
    }
    return "<none>";
  }
  // The demo has no touch screen: its link reports "Can't connect to touchscreen" again after
  // every failed try (5 s apart), and each report lights the error lamp anew. A walk that
  // looks at the lamp going dark lets the link try once only, so that no report comes
  // between the errors seen and the look.
  struct ONETOUCHTRY {
    uint32_t was = striphooks.failpausems;
    ONETOUCHTRY() { striphooks.failpausems = 600000; }
    ~ONETOUCHTRY() { striphooks.failpausems = was; }
  };
  // The text a key shows as it was drawn last.
  static std::string drawntext(VIEWCONTROL* c) {
    auto* t = dynamic_cast<TEXTBUTN*>(c);
    return t != nullptr ? std::string(t->style.text) : "<none>";
  }
  // The cue list's cue numbers (x 170) or names (x 260), row by row from the top.
  static std::vector<std::string> cuecolumn(int x) {
    std::vector<std::string> c;
    for (const SHOWN& t : texts("Fcues"))
      if (t.x == x && t.y >= 60 && t.y < 300) c.push_back(t.text);
    return c;
  }
};

// One row a page shows: its text and the state it is drawn in (-1: any state).
struct ROW {
  std::string text;
  int state;
};

// The system page's keys, each from the system page: the page opens and shows its rows as the
// demo's state gives them (the one build installed and the DAW it uses, the bus and aux formats,
// the stages of the connection to the DAW found, the selected channel's mic pre-amp, the
// archives' versions).
TEST_F(WALK, ClickingEachSystemPageKeyOpensItsPageWithItsRows) {
  startonpages();
  struct PAGE {
    const char* key;
    const char* view;
    std::vector<ROW> rows;
  };
  const std::vector<PAGE> pages = {
      {"SYSPAGE/ENGINES", "Fengines", {{"Engine select", 0}, {"tesk_thu", 2}, {"DAW", 0},
                                      {"(DEMODAW)", 0}, {"Restart", 1}}},
      {"SYSPAGE/MIXES", "Fbusformat", {{"Bus format", 0}, {"Stereo", 2}, {"LCR", 0}, {"Quad", 0},
                                       {"5.1", 0}, {"Mix / aux", 0}}},
      {"SYSPAGE/TRACKSYNC", "Fconnection",
       {{"Engine connection", 0}, {"Connecting to Engine", 0}, {"DAW address set", 0},
        {"DEMODAW (127.0.0.2)", 0}, {"DEMODAW discovered", 0}, {"Network connected", -1},
        {"Net Korvo detected", 0}, {"Subnet compatible", 0}, {"DAW Application installed", 0},
        {"Connection complete", 0}, {"Synchronising...", 0}, {"", 0}, {"Ignore", 0}}},
      {"SYSPAGE/MICPRE", "Fmic", {{"Mic pre-amps", 0}, {"48V", 0}, {"Pad", 1}, {"Phase", 0}, {"Gain 0", 0}, {"Trim 0", 0}}},
      {"SYSPAGE/VERSIONS", "Fsoftware", {{"Software versions", 0}, {"1.0.0.0 1.0.0.0 THU", 0}}},
      {"SYSPAGE/FIRMWARE", "Ffirmware", {{"Firmware versions", 0}, {"1.5.2.98", 0}}},
  };
  for (const PAGE& p : pages) {
    SCOPED_TRACE(p.key);
    click("keys", "SYSPAGE/BACK");
    ASSERT_TRUE(guiuntil([] { return shownpage() == "Fsystem" || shownpage() == "Fhome"; }, 5000)) << shownpage();
    click(shownpage(), p.key);
    ASSERT_TRUE(guiuntil([&] { return shownpage() == p.view; }, 5000)) << shownpage();
    // The rows, in their order from the top; the connection page is drawn again every 2.5 s
    // and learns the DAW's host name within 30 s.
    auto rows = [&] {
      std::vector<ROW> r;
      for (const SHOWN& t : texts(p.view)) {
        for (const ROW& want : p.rows)
          if (t.text == want.text) r.push_back({t.text, want.state < 0 ? -1 : t.state});
      }
      return r;
    };
    auto same = [&] {
      const std::vector<ROW> r = rows();
      if (r.size() != p.rows.size()) return false;
      for (size_t i = 0; i < r.size(); i++)
        if (r[i].text != p.rows[i].text || r[i].state != p.rows[i].state) return false;
      return true;
    };
    EXPECT_TRUE(guiuntil(same, 40000)) << dump(p.view);
  }
  EXPECT_TRUE(boxes.empty()) << boxes.front();
}

// The drawings of the pages an operator opens from the system page and, in scene mode, from
// the keys view: the bus format and mic pre-amp pages, the scene page (with its machine
// rows), the isolate and enable pages, each as the demo's state draws it, compared with its
// reviewed picture.
TEST_F(WALK, ThePagesDrawAsTheirReviewedPictures) {
  startonpages();
  auto expectpicture = [](const char* viewname, const char* picture) {
    // Whatever the drawing thread still has to draw is drawn.
    settle(1500);
    EXPECT_TRUE(matchespicture(renderwidget(view(viewname)), picture, {.channel = 24, .pixels = 0.003}))
        << viewname;
  };
  struct PAGE {
    const char* key;
    const char* view;
    const char* picture;
  };
  for (const PAGE& p : {PAGE{"SYSPAGE/MIXES", "Fbusformat", "bus-format-page"},
                        PAGE{"SYSPAGE/MICPRE", "Fmic", "mic-page"}}) {
    SCOPED_TRACE(p.key);
    click("keys", "SYSPAGE/BACK");
    ASSERT_TRUE(guiuntil([] { return shownpage() == "Fsystem" || shownpage() == "Fhome"; }, 5000)) << shownpage();
    click(shownpage(), p.key);
    ASSERT_TRUE(guiuntil([&] { return shownpage() == p.view; }, 5000)) << shownpage();
    expectpicture(p.view, p.picture);
  }
  click("keys", "DOVRASTATE/SCENEMODE");
  ASSERT_TRUE(guiuntil([] { return consolestate.scenecount == 4; }, 5000)) << consolestate.scenecount;
  for (const PAGE& p : {PAGE{"SCENEPAGE/ISOLATE", "Fisolate", "isolate-page"},
                        PAGE{"SCENEPAGE/ENABLE", "Fenable", "enable-page"}}) {
    SCOPED_TRACE(p.key);
    click("keys", p.key);
    ASSERT_TRUE(guiuntil([&] { return shownpage() == p.view; }, 5000)) << shownpage();
    expectpicture(p.view, p.picture);
  }
  click("keys", "SCENEPAGE/MANAGE");
  ASSERT_TRUE(guiuntil([] { return shownpage() == "Fcues"; }, 5000)) << shownpage();
  click("keys", "SYSPAGE/BACK");
  ASSERT_TRUE(guiuntil([] { return shownpage() == "Fscenes"; }, 5000)) << shownpage();
  expectpicture("Fscenes", "scene-and-machine-page");
  EXPECT_TRUE(boxes.empty()) << boxes.front();
}

// The DAW key of the engine select page opens the DAW chooser, which lists the DAW the console
// found, marked as the one in use, with the way of finding it that is chosen lit.
TEST_F(WALK, TheEnginePagesDawKeyOpensTheChooserListingTheDaw) {
  startonpages();
  click(shownpage(), "SYSPAGE/ENGINES");
  ASSERT_TRUE(guiuntil([] { return shownpage() == "Fengines"; }, 5000));
  click("Fengines", "ENGINEPAGE/CHOOSER", 0, "DAW");
  ASSERT_TRUE(guiuntil([] { return shownpage() == "Fdaws"; }, 5000)) << shownpage();
  EXPECT_EQ(consolestate.page.load(), 23);
  const std::vector<std::pair<std::string, int>> rows = {
      {"Find the DAW", 2}, {"The DAW chosen below", 0}, {"Fixed engine address", 0}, {"DEMODAW", 3}};
  for (const auto& [text, state] : rows) {
    SCOPED_TRACE(text);
    EXPECT_TRUE(guiuntil([&] { return reads("Fdaws", text, state); }, 5000)) << dump("Fdaws");
  }
}

// In scene mode (the keys view's "Scene mode" key), the keys view's "Cue list" key opens the
// cue list, and its Back key the scene page: both list the demo's cues by their names.
TEST_F(WALK, TheCueListAndTheScenePageNameTheCues) {
  startonpages();
  click("keys", "DOVRASTATE/SCENEMODE");
  click("keys", "SCENEPAGE/MANAGE");
  ASSERT_TRUE(guiuntil([] { return shownpage() == "Fcues"; }, 5000)) << shownpage();
  auto names = [](const std::string& viewname) {
    std::vector<std::string> n;
    for (const SHOWN& t : texts(viewname))
      if (t.x == 260 && t.y >= (viewname == "Fcues" ? 60 : 230) && t.y < 470) n.push_back(t.text);
    return n;
  };
  const std::vector<std::string> cues = {"Start", "Opening", "Verse", "Finale", " ", " ", " ", " "};
  EXPECT_TRUE(guiuntil([&] { return names("Fcues") == cues; }, 5000)) << dump("Fcues");
  click("keys", "SYSPAGE/BACK");
  ASSERT_TRUE(guiuntil([] { return shownpage() == "Fscenes"; }, 5000)) << shownpage();
  EXPECT_TRUE(guiuntil([&] { return names("Fscenes") == cues; }, 5000)) << dump("Fscenes");
}

// The keys of each family, clicked on the keys view or the plumbing page: each changes the
// object its kind of key changes.
TEST_F(WALK, ClickingTheKeysOfEachFamilyChangesTheirObjects) {
  startonpages();
  struct KEY {
    const char* view;
    const char* path;
    int index, second;
    const char* what;  // the object the click changes
    int windex, wsecond;
    int32_t value;
  };
  const KEY keys[] = {
      // With no channel selected the selected channel's bus keys stand for nothing: refused,
      // they stay dark and light no bus lamp.
      {"keys", "SELECT/ROUTE", 1, 0, "SELECT/ROUTE", 1, 0, 0},
      {"keys", "SELECT/ROUTE", 2, 0, "SELECT/ROUTESEL", 0, 0, 0},
      // The volume's reference key and the auto-write keys flip; the first auto-write key
      // alone is mode 2.
      {"keys", "XPORT/REF/KEY", 0, 0, "XPORT/REF/KEY", 0, 0, 1},
      {"keys", "MONLOWER/ATWRMODE", 0, 0, "MONLOWER/ATWRMODEX", 2, 0, 1},
      {"keys", "MONLOWER/ATWRMODE", 1, 0, "MONLOWER/ATWRMODEX", 3, 0, 1},
      {"keys", "MONLOWER/ATWRMODE", 1, 0, "MONLOWER/ATWRMODEX", 2, 0, 1},
      // The lock key locks the selected channel.
      {"keys", "SELECT/CHNUM", 0, 0, "SELECT/CHANLOCK", 0, 0, 1},
      {"keys", "SELECT/CHNUM", 0, 0, "SELECT/CHANLOCK", 0, 0, 0},
  };
  for (const KEY& k : keys) {
    SCOPED_TRACE(std::string(k.path) + " " + std::to_string(k.index) + " -> " + k.what + " " +
                 std::to_string(k.windex) + "," + std::to_string(k.wsecond));
    click(k.view, k.path, k.index, "", k.second);
    EXPECT_TRUE(guiuntil([&] { return valueof(k.what, k.windex, k.wsecond) == k.value; }, 3000))
        << valueof(k.what, k.windex, k.wsecond);
  }
  EXPECT_EQ(consolestate.chanlock.load(), 0) << "the second click unlocks";
  // The selected channel's phase key, clicked, makes the phase the active parameter.
  click("keys", "SELECT/MIC/PHASE");
  EXPECT_TRUE(guiuntil([] { return consolestate.activeparm == 8; }, 3000)) << consolestate.activeparm;
  // A recorder section's bank type and the monitor volume step by their arrows.
  const int32_t volume = valueof("XPORT/VOLUME");
  spinup("keys", "ORV/SELTYPE", 1);
  spinup("keys", "XPORT/VOLUME");
  EXPECT_TRUE(guiuntil([] { return valueof("ORV/SELTYPE", 1) == 1; }, 3000)) << valueof("ORV/SELTYPE", 1);
  EXPECT_TRUE(guiuntil([&] { return valueof("XPORT/VOLUME") == volume + 1; }, 3000)) << valueof("XPORT/VOLUME");
  // The plumbing page (the library key 6): channel 3's phase and its bus 4.
  click("keys", "ANCIL/UPPER/LIBRARY/KEY", 6);
  ASSERT_TRUE(guiuntil([] { return shownpage() == "Fplumbing"; }, 5000)) << shownpage();
  click("Fplumbing", "MIX/CHAN/PHASE", 2);
  click("Fplumbing", "MIX/CHAN/ROUTE", 2, "", 3);
  EXPECT_TRUE(guiuntil([] { return valueof("MIX/CHAN/PHASE", 2) == 1; }, 3000));
  EXPECT_TRUE(guiuntil([] { return valueof("MIX/CHAN/ROUTE", 2, 3) == 1; }, 3000));
  EXPECT_TRUE(reads("Fplumbing", "03"));
  // The DAW view key shows the DAW's page while it is held.
  VIEWCONTROL* held = key("keys", "ANCIL/UPPER/LIBRARY/KEY", 11);
  ASSERT_NE(held, nullptr);
  const POINTED pressed = personpress(held);
  EXPECT_TRUE(guiuntil([] { return view("Fdawview")->isVisible(); }, 3000));
  EXPECT_TRUE(reads("Fdawview", "Play"));
  personrelease(pressed);
  EXPECT_TRUE(boxes.empty()) << boxes.front();
}

// "Orv 1 bank" stepped to 1 puts the four busses on recorder strips 1 to 4: their On lamps
// light (the busses are on) and strips 5 to 16 go dark; the strips' Arm lamps are no bus's
// (a bank change copies On, Sel, Solo and level, not the arm): Arm 3, lit by track 3's record
// lamp before the change, stays lit. Back at 0 the channels' On lamps
// light again.
TEST_F(WALK, ARecorderBankOfBussesLightsTheirOnLampsAndLeavesArm3Lit) {
  startonpages();
  // The DAW lights track 3's record lamp (unit 0, strip 2, port 7), as its session does.
  peers.tell("daw", R"({"cmd":"send","unit":0,"hex":"B0 0C 02 B0 2C 47"})");
  ASSERT_TRUE(guiuntil([] { return valueof("ORV/CHAN/ARM", 0, 2) == 1; }, 5000)) << "track 3's record lamp";
  auto lamps = [](const char* path) {
    std::vector<int32_t> v;
    for (int strip = 0; strip < 16; strip++) v.push_back(valueof(path, 0, strip));
    return v;
  };
  const std::vector<int32_t> allon(16, 1);
  ASSERT_TRUE(guiuntil([&] { return lamps("ORV/CHAN/ON") == allon; }, 5000));
  spinup("keys", "ORV/SELTYPE", 0);
  ASSERT_TRUE(guiuntil([] { return valueof("ORV/SELTYPE", 0) == 1; }, 3000)) << valueof("ORV/SELTYPE", 0);
  std::vector<int32_t> busses(16, 0);
  for (int strip = 0; strip < 4; strip++) busses[size_t(strip)] = 1;
  EXPECT_TRUE(guiuntil([&] { return lamps("ORV/CHAN/ON") == busses; }, 3000)) << ::testing::PrintToString(lamps("ORV/CHAN/ON"));
  settle(1500);
  EXPECT_EQ(valueof("ORV/CHAN/ARM", 0, 2), 1) << "Arm 3 stays lit";
  VIEWCONTROL* arm = key("keys", "ORV/CHAN/ARM", 0, "Arm", 2);
  ASSERT_NE(arm, nullptr);
  EXPECT_EQ(shows(arm, LABEL), LABEL_LIT);
  spinup("keys", "ORV/SELTYPE", 0, false);
  ASSERT_TRUE(guiuntil([] { return valueof("ORV/SELTYPE", 0) == 0; }, 3000)) << valueof("ORV/SELTYPE", 0);
  EXPECT_TRUE(guiuntil([&] { return lamps("ORV/CHAN/ON") == allon; }, 3000)) << ::testing::PrintToString(lamps("ORV/CHAN/ON"));
}

// In scene mode, a cue number typed on the keys view's keypad and its Store key clicked twice
// store a cue: the first click arms the store and lights the key's lamp, the second stores
// the cue (cue 5 of act 0, scene 0, without a name), which the cue list then shows between
// the root cue and the named ones.
TEST_F(WALK, StoringACueFromTheKeypadListsIt) {
  startonpages();
  click("keys", "DOVRASTATE/SCENEMODE");
  ASSERT_TRUE(guiuntil([] { return consolestate.scenecount == 4; }, 5000)) << consolestate.scenecount;
  const int STORE = 11, FIVE = 5;
  click("keys", "XPORT/KEYPAD/KEY", FIVE);
  click("keys", "XPORT/KEYPAD/KEY", STORE);
  EXPECT_TRUE(guiuntil([] { return valueof("XPORT/KEYPAD/LED", STORE) == 2; }, 3000)) << valueof("XPORT/KEYPAD/LED", STORE);
  click("keys", "XPORT/KEYPAD/KEY", STORE);
  ASSERT_TRUE(guiuntil([] { return consolestate.scenecount == 5; }, 5000)) << consolestate.scenecount;
  EXPECT_EQ(consolestate.sceneindex[1].key, 0x050000u);
  EXPECT_STREQ(static_cast<const char*>(consolestate.sceneindex[1].name), "");
  EXPECT_TRUE(fs::exists(root / "drive_c" / "Korvo Scenes" / "thu" / "set01" / "act00" / "scene00" / "cue05.ccf"));
  click("keys", "SCENEPAGE/MANAGE");
  ASSERT_TRUE(guiuntil([] { return shownpage() == "Fcues"; }, 5000)) << shownpage();
  const std::vector<std::string> cues = {"00", "05", "01", "02", "01", " ", " ", " "};
  const std::vector<std::string> names = {"Start", " ", "Opening", "Verse", "Finale", " ", " ", " "};
  EXPECT_TRUE(guiuntil([&] { return cuecolumn(170) == cues && cuecolumn(260) == names; }, 5000)) << dump("Fcues");
  // With a cue in act 00, scene 00 the keypad's Up and Down have Start on their way, as the
  // page's note says: Up from the new cue goes Opening, Verse, Finale, Start and back to it;
  // Down from it to Start, then round to Finale.
  EXPECT_EQ(consolestate.scenecursor, 1) << "the cursor stands on the cue stored";
  const int UP = 3, DOWN = 7;
  const std::pair<int, int> steps[] = {{UP, 2}, {UP, 3}, {UP, 4}, {UP, 0}, {UP, 1}, {DOWN, 0}, {DOWN, 4}};
  for (const auto& [step, row] : steps) {
    SCOPED_TRACE(row);
    click("keys", "XPORT/KEYPAD/KEY", step);
    EXPECT_TRUE(guiuntil([&] { return consolestate.scenecursor == row; }, 3000)) << consolestate.scenecursor;
  }
  EXPECT_EQ(drawnat("Fcues", 20, 486), "act 00, scene 00 (such as 00 00 05): then Start is on their way. A click on a")
      << dump("Fcues");
  // The scene page lists the cues as the cue list does: the new cue, without a name, by its
  // number alone.
  click("keys", "SYSPAGE/BACK");
  ASSERT_TRUE(guiuntil([] { return shownpage() == "Fscenes"; }, 5000)) << shownpage();
  auto scenecolumn = [](int x) {
    std::vector<std::string> c;
    for (const SHOWN& t : texts("Fscenes"))
      if (t.x == x && t.y >= 230 && t.y < 470) c.push_back(t.text);
    return c;
  };
  EXPECT_TRUE(guiuntil([&] { return scenecolumn(170) == cues && scenecolumn(260) == names; }, 5000))
      << dump("Fscenes");
}

// After a start scene mode is off and no cue has been read: the cue list opened then is empty.
// Scene mode switched on while it shows reads the cues without drawing the list again, as the
// page's note says; Cue list clicked again shows them.
TEST_F(WALK, TheCueListShowsTheCuesSceneModeReadOnceOpenedAgain) {
  startonpages();
  EXPECT_EQ(consolestate.scenemode, 0);
  click("keys", "SCENEPAGE/MANAGE");
  ASSERT_TRUE(guiuntil([] { return shownpage() == "Fcues"; }, 5000)) << shownpage();
  const std::vector<std::string> none(8, " ");
  EXPECT_TRUE(guiuntil([&] { return cuecolumn(260) == none; }, 5000)) << dump("Fcues");
  EXPECT_EQ(drawnat("Fcues", 20, 506), "row does nothing. The list is read when Scene mode is switched on; if this page")
      << dump("Fcues");
  EXPECT_EQ(drawnat("Fcues", 20, 526), "was open then, click Cue list again to see it. Scene mode is off at every start.")
      << dump("Fcues");
  click("keys", "DOVRASTATE/SCENEMODE");
  ASSERT_TRUE(guiuntil([] { return consolestate.scenecount == 4; }, 5000)) << consolestate.scenecount;
  settle(500);
  EXPECT_EQ(cuecolumn(260), none) << dump("Fcues");
  click("keys", "SCENEPAGE/MANAGE");
  const std::vector<std::string> names = {"Start", "Opening", "Verse", "Finale", " ", " ", " ", " "};
  EXPECT_TRUE(guiuntil([&] { return cuecolumn(260) == names; }, 5000)) << dump("Fcues");
  EXPECT_EQ(shownpage(), "Fcues");
}

// The pages the system page's keys lead to where the keys view's System key (library key 3)
// does nothing: it is clicked there and the page stays; each page says so under its keys and
// names where Back goes, and Back goes there (from the panel versions page to the resting
// page, the demo's system page with its keys).
TEST_F(WALK, OnPagesWhereTheSystemKeyDoesNothingThePageSaysSoAndBackLeadsOn) {
  startonpages();
  struct PAGE {
    std::vector<std::pair<std::string, const char*>> opening;  // the clicks that open it, in order
    std::string view;
    int y;                  // the note's row
    std::string note;
    std::string backto;     // the page Back shows
  };
  const std::string tosystem = "The System key does nothing on this page; Back goes to the system page.";
  const std::vector<PAGE> pages = {
      {{{"system", "SYSPAGE/EDITPANEL"}}, "Fpanels", 390, tosystem, "Fhome"},
      {{{"system", "SYSPAGE/ENGINES"}}, "Fengines", 300, tosystem, "Fsystem"},
      {{{"system", "SYSPAGE/ENGINES"}, {"Fengines", "ENGINEPAGE/CHOOSER"}}, "Fdaws", 290,
       "The System key does nothing on this page; Back goes to the engine select page.", "Fengines"},
      {{{"system", "SYSPAGE/MIXES"}}, "Fbusformat", 350, tosystem, "Fsystem"},
      {{{"system", "SYSPAGE/MIXES"}, {"Fbusformat", "SYSPAGE/MIXAUX"}}, "Fauxformat", 350, tosystem, "Fsystem"},
      {{{"system", "SYSPAGE/CONFIG"}}, "Fparmsections", 374, tosystem, "Fsystem"},
      {{{"system", "SYSPAGE/CONFIG"}, {"Fparmsections", "CONFIGSELPAGE/SUBSECT"}}, "Fparameter", 320,
       "each lit while there is one. Back goes to the sections; System does nothing here.", "Fparmsections"},
      {{{"system", "SYSPAGE/IPCONFIG"}}, "Fnetwork", 240, tosystem, "Fsystem"},
      {{{"system", "SYSPAGE/PLUGIN"}, {"Fplugins", "PLUGPAGE/ADD"}}, "Fplugadd", 370,
       "The System key does nothing on this page; Back goes to the plug-ins page.", "Fplugins"},
  };
  for (const PAGE& p : pages) {
    SCOPED_TRACE(p.view);
    click("keys", "SYSPAGE/BACK");
    ASSERT_TRUE(guiuntil([] { return shownpage() == "Fsystem" || shownpage() == "Fhome"; }, 5000)) << shownpage();
    for (const auto& [on, path] : p.opening) {
      ASSERT_TRUE(guiuntil([&] { return on == "system" || shownpage() == on; }, 5000)) << shownpage();
      click(on == "system" ? shownpage() : on, path);
    }
    ASSERT_TRUE(guiuntil([&] { return shownpage() == p.view; }, 5000)) << shownpage();
    const int page = consolestate.page.load();
    EXPECT_EQ(drawnat(p.view, 20, p.y), p.note) << dump(p.view);
    click("keys", "ANCIL/UPPER/LIBRARY/KEY", 3);
    settle(500);
    EXPECT_EQ(shownpage(), p.view) << "the System key";
    EXPECT_EQ(consolestate.page.load(), page);
    click("keys", "SYSPAGE/BACK");
    EXPECT_TRUE(guiuntil([&] { return shownpage() == p.backto; }, 5000)) << shownpage();
  }
}

// The parameter page shows one parameter: its note names the keys view's Up and Down, which
// step through the section's rows and are lit while there is a row that way.
TEST_F(WALK, TheParameterPageNamesUpAndDownWhichLightWhileThereIsARowThatWay) {
  startonpages();
  click(shownpage(), "SYSPAGE/CONFIG");
  ASSERT_TRUE(guiuntil([] { return shownpage() == "Fparmsections"; }, 5000)) << shownpage();
  click("Fparmsections", "CONFIGSELPAGE/SUBSECT");
  ASSERT_TRUE(guiuntil([] { return shownpage() == "Fparameter"; }, 5000)) << shownpage();
  EXPECT_EQ(drawnat("Fparameter", 20, 300), "The keys view's Up and Down step to the section's previous and next parameter,")
      << dump("Fparameter");
  VIEWCONTROL* up = key("keys", "SYSPAGE/UP", 0);
  VIEWCONTROL* down = key("keys", "SYSPAGE/DOWN", 0);
  ASSERT_TRUE(up != nullptr && down != nullptr);
  // The first row of the section: a row after it, none before.
  EXPECT_TRUE(guiuntil([&] { return reads("Fparameter", "Model Number~"); }, 5000)) << dump("Fparameter");
  EXPECT_TRUE(guiuntil([&] { return shows(down, LABEL) == LABEL_LIT && shows(up, LABEL) == LABEL_UNLIT; }, 5000))
      << std::hex << shows(up, LABEL) << " " << shows(down, LABEL);
  const int first = consolestate.configpage[1];
  click("keys", "SYSPAGE/DOWN");
  EXPECT_TRUE(guiuntil([&] { return consolestate.configpage[1] > first; }, 5000)) << consolestate.configpage[1];
  EXPECT_TRUE(guiuntil([&] { return shows(up, LABEL) == LABEL_LIT; }, 5000)) << std::hex << shows(up, LABEL);
  EXPECT_FALSE(reads("Fparameter", "Model Number~")) << dump("Fparameter");
  click("keys", "SYSPAGE/UP");
  EXPECT_TRUE(guiuntil([&] { return consolestate.configpage[1] == first; }, 5000)) << consolestate.configpage[1];
  EXPECT_TRUE(guiuntil([&] { return shows(up, LABEL) == LABEL_UNLIT; }, 5000)) << std::hex << shows(up, LABEL);
}

// The cue list lights the cursor's row (amber at its left, the other rows dark); the keypad's
// Up and Down in scene mode step the cursor over the cues on disk, Up to the next cue (a row
// down), Down to the one before (a row up), round at either end past Start (no cue is in act
// 00, scene 00), as the page's note under its keys says; and Name names the cue at the cursor: on the root cue (the first row,
// "Start") it does nothing, on "Finale" it opens the name page.
TEST_F(WALK, TheCueListLightsTheCursorsRowWhichTheKeypadStepsAndNameTakes) {
  startonpages();
  click("keys", "DOVRASTATE/SCENEMODE");
  ASSERT_TRUE(guiuntil([] { return consolestate.scenecount == 4; }, 5000)) << consolestate.scenecount;
  EXPECT_EQ(valueof("DOVRASTATE/SCENEMODE"), 1) << "the key stays lit after its release";
  click("keys", "SCENEPAGE/MANAGE");
  ASSERT_TRUE(guiuntil([] { return shownpage() == "Fcues"; }, 5000)) << shownpage();
  // The rows whose cursor box is lit.
  auto litrows = [] {
    std::vector<int> lit;
    for (int row = 0; row < 8; row++) {
      VIEWCONTROL* box = key("Fcues", "SCENEPAGE/SCENELIST/CURSOR", row);
      if (box != nullptr && shows(box, QPoint(3, 2)) == 0xf0c040) lit.push_back(row);
    }
    return lit;
  };
  EXPECT_TRUE(guiuntil([&] { return litrows() == std::vector<int>{0}; }, 5000)) << litrows().size();
  for (const auto& [y, note] : std::vector<std::pair<int, std::string>>{
           {446, "The keypad's Up goes to the next cue, a row down; Down to the cue before, a row"},
           {466, "up; at either end they go round. They pass over Start unless a cue is stored in"},
           {486, "act 00, scene 00 (such as 00 00 05): then Start is on their way. A click on a"},
           {506, "row does nothing. The list is read when Scene mode is switched on; if this page"},
           {526, "was open then, click Cue list again to see it. Scene mode is off at every start."}})
    EXPECT_EQ(drawnat("Fcues", 20, y), note) << dump("Fcues");
  click("Fcues", "SCENEPAGE/NAME");
  settle(500);
  EXPECT_EQ(shownpage(), "Fcues") << "Name on the root cue";
  const int UP = 3, DOWN = 7;
  struct STEP {
    int key;
    int cursor;  // the cursor's entry and row after the step
    uint32_t cue;  // its key: cue, scene and act bytes from the top
  };
  // Down from Start goes round to the last cue (Finale, 01:02:01); Up from there round to
  // the first cue after Start (Opening): the act (the one act there is) is found again, and
  // Start is no cue of it; Up goes to the next cue, a row down, Down to the cue before, a
  // row up, and Down from Opening round to Finale.
  const STEP steps[] = {{DOWN, 3, 0x010201}, {UP, 1, 0x010101}, {UP, 2, 0x020101},
                        {DOWN, 1, 0x010101}, {DOWN, 3, 0x010201}};
  for (const STEP& st : steps) {
    SCOPED_TRACE(st.cursor);
    click("keys", "XPORT/KEYPAD/KEY", st.key);
    EXPECT_TRUE(guiuntil([&] { return consolestate.scenecursor == st.cursor; }, 3000)) << consolestate.scenecursor;
    EXPECT_EQ(consolestate.sceneindex[st.cursor].key, st.cue);
    EXPECT_TRUE(guiuntil([&] { return litrows() == std::vector<int>{st.cursor}; }, 3000)) << dump("Fcues");
  }
  click("Fcues", "SCENEPAGE/NAME");
  EXPECT_TRUE(guiuntil([] { return shownpage() == "Fcuename"; }, 5000)) << shownpage();
  EXPECT_EQ(consolestate.page.load(), 13);
  EXPECT_TRUE(boxes.empty()) << boxes.front();
}

// The system page's Scene mode key lights while scene mode is on, as the keys view's does, and
// its "New errors" lamp while errors are not seen yet; both go dark when they are off.
TEST_F(WALK, TheSystemPageLightsSceneModeAndNewErrorsWhileOn) {
  const ONETOUCHTRY onetry;
  startonpages();
  const std::string system = shownpage();
  VIEWCONTROL* scenemode = key(system, "DOVRASTATE/SCENEMODE", 0);
  VIEWCONTROL* newerrors = key(system, "ANCIL/UPPER/LIBRARY/LED", 3);
  ASSERT_NE(scenemode, nullptr);
  ASSERT_NE(newerrors, nullptr);
  EXPECT_EQ(drawntext(newerrors), "New errors");
  // An error not seen yet.
  thecore->reporterror(5, "walk", 0);
  EXPECT_TRUE(guiuntil([&] { return shows(newerrors, LABEL) == LABEL_LIT; }, 5000)) << std::hex << shows(newerrors, LABEL);
  EXPECT_EQ(shows(scenemode, LABEL), LABEL_UNLIT);
  for (const uint32_t lit : {LABEL_LIT, LABEL_UNLIT}) {
    click("keys", "DOVRASTATE/SCENEMODE");
    EXPECT_TRUE(guiuntil([&] { return shows(scenemode, LABEL) == lit; }, 5000)) << std::hex << shows(scenemode, LABEL);
    EXPECT_EQ(shows(key("keys", "DOVRASTATE/SCENEMODE", 0), LABEL), lit);
    EXPECT_EQ(consolestate.scenemode, lit == LABEL_LIT ? 1 : 0);
  }
  // Seen (the errors page left by Back): the lamp goes out.
  click(system, "SYSPAGE/ERRORS");
  ASSERT_TRUE(guiuntil([] { return shownpage() == "Ferrors"; }, 5000)) << shownpage();
  click("keys", "SYSPAGE/BACK");
  ASSERT_TRUE(guiuntil([] { return shownpage() == "Fsystem"; }, 5000)) << shownpage();
  VIEWCONTROL* lamp = key("Fsystem", "ANCIL/UPPER/LIBRARY/LED", 3);
  EXPECT_TRUE(guiuntil([&] { return shows(lamp, LABEL) == LABEL_UNLIT; }, 5000)) << std::hex << shows(lamp, LABEL);
  EXPECT_TRUE(boxes.empty()) << boxes.front();
}

// From another page (the sets page), the keys view's System key, lit while an error is not
// seen yet, opens the errors page first, which says why; clicked again it goes on to the
// system page and goes dark.
TEST_F(WALK, TheSystemKeyOpensTheErrorsNotSeenYetFirstAndThePageSaysWhy) {
  const ONETOUCHTRY onetry;
  startonpages();
  VIEWCONTROL* system = key("keys", "ANCIL/UPPER/LIBRARY/LED", 3, "System");
  ASSERT_NE(system, nullptr);
  thecore->reporterror(5, "walk", 0);
  EXPECT_TRUE(guiuntil([&] { return shows(system, LABEL) == LABEL_LIT; }, 5000)) << std::hex << shows(system, LABEL);
  click("keys", "ANCIL/UPPER/LIBRARY/KEY", 1);
  ASSERT_TRUE(guiuntil([] { return shownpage() == "Fsets"; }, 5000)) << shownpage();
  click("keys", "ANCIL/UPPER/LIBRARY/KEY", 3);
  ASSERT_TRUE(guiuntil([] { return shownpage() == "Ferrors"; }, 5000)) << shownpage();
  EXPECT_TRUE(guiuntil([] { return reads("Ferrors", "Can't bind network socket") && reads("Ferrors", "walk"); }, 5000))
      << dump("Ferrors");
  EXPECT_EQ(drawnat("Ferrors", 20, 284), "Errors not seen yet light the keys view's System key, which opens") << dump("Ferrors");
  EXPECT_EQ(drawnat("Ferrors", 20, 304), "this page first; System or Back then goes on to the system page.") << dump("Ferrors");
  EXPECT_EQ(shows(system, LABEL), LABEL_LIT) << "the errors are seen once the page is left";
  click("keys", "ANCIL/UPPER/LIBRARY/KEY", 3);
  ASSERT_TRUE(guiuntil([] { return shownpage() == "Fsystem"; }, 5000)) << shownpage();
  EXPECT_TRUE(guiuntil([&] { return shows(system, LABEL) == LABEL_UNLIT; }, 5000)) << std::hex << shows(system, LABEL);
  EXPECT_TRUE(boxes.empty()) << boxes.front();
}

// The name page, opened by the cue list's Name on "Opening": the typing starts from the cue's
// name; Caps lights itself and every key of the page and puts the letters in capitals, off
// again they are small and dark, and the letters typed follow; the page's note says how the
// typing ends, and the page's own Name key ends it: the cue list shows the new name, the cue's
// file carries it. The keys view's Back reads the console's sign for the page (0xBF).
TEST_F(WALK, TheNamePageStartsFromTheCuesNameDrawsItsCaseAndEndsByItsNameKey) {
  startonpages();
  click("keys", "DOVRASTATE/SCENEMODE");
  ASSERT_TRUE(guiuntil([] { return consolestate.scenecount == 4; }, 5000)) << consolestate.scenecount;
  click("keys", "SCENEPAGE/MANAGE");
  ASSERT_TRUE(guiuntil([] { return shownpage() == "Fcues"; }, 5000)) << shownpage();
  click("keys", "XPORT/KEYPAD/KEY", 3);
  ASSERT_TRUE(guiuntil([] { return consolestate.scenecursor == 1; }, 5000)) << consolestate.scenecursor;
  click("Fcues", "SCENEPAGE/NAME");
  ASSERT_TRUE(guiuntil([] { return shownpage() == "Fcuename"; }, 5000)) << shownpage();
  EXPECT_TRUE(guiuntil([] { return drawnat("Fcuename", 20, 121) == "Opening"; }, 5000)) << dump("Fcuename");
  EXPECT_EQ(drawnat("Fcuename", 20, 380), "Name keeps the name, as the keys view's Back key does (on this page");
  EXPECT_EQ(drawnat("Fcuename", 20, 400), "it shows an upside-down question mark); its Cancel leaves the name as it was.");
  EXPECT_TRUE(guiuntil([] { return drawntext(key("keys", "SYSPAGE/BACK", 0)) == "\xBF"; }, 5000))
      << drawntext(key("keys", "SYSPAGE/BACK", 0));
  // The letters and the colour each key of the page is drawn in (a digit, a letter, Caps).
  auto keys = [] {
    std::string letters;
    for (int k = 10; k < 36; k++) letters += drawntext(key("Fcuename", "SCENEPAGE/KEYPAD", k));
    return letters;
  };
  auto colours = [] {
    std::vector<uint32_t> c;
    for (VIEWCONTROL* k : {key("Fcuename", "SCENEPAGE/KEYPAD", 0), key("Fcuename", "SCENEPAGE/KEYPAD", 23),
                           key("Fcuename", "SCENEPAGE/CAPS", 0)})
      c.push_back(shows(k, LABEL));
    return c;
  };
  const std::string small = "abcdefghijklmnopqrstuvwxyz", capitals = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  EXPECT_EQ(keys(), small);
  EXPECT_EQ(colours(), std::vector<uint32_t>(3, LABEL_UNLIT));
  const int X = 33, Y = 34;
  struct STEP {
    int key;  // -1 Caps
    std::string letters;
    uint32_t colour;
    std::string name;
  } steps[] = {{-1, capitals, LABEL_LIT, "Opening"},
               {X, capitals, LABEL_LIT, "OpeningX"},
               {-1, small, LABEL_UNLIT, "OpeningX"},
               {Y, small, LABEL_UNLIT, "OpeningXy"}};
  for (const STEP& st : steps) {
    SCOPED_TRACE(st.name + " " + std::to_string(st.key));
    if (st.key < 0) {
      click("Fcuename", "SCENEPAGE/CAPS");
    } else {
      click("Fcuename", "SCENEPAGE/KEYPAD", st.key);
    }
    EXPECT_TRUE(guiuntil([&] { return keys() == st.letters && colours() == std::vector<uint32_t>(3, st.colour); }, 5000))
        << keys() << " " << std::hex << colours()[0] << " " << colours()[1] << " " << colours()[2];
    EXPECT_TRUE(guiuntil([&] { return drawnat("Fcuename", 20, 121) == st.name; }, 5000)) << dump("Fcuename");
  }
  click("Fcuename", "SCENEPAGE/NAME");
  ASSERT_TRUE(guiuntil([] { return shownpage() == "Fcues"; }, 5000)) << shownpage();
  EXPECT_EQ(consolestate.page.load(), 6);
  const std::vector<std::string> names = {"Start", "OpeningXy", "Verse", "Finale", " ", " ", " ", " "};
  EXPECT_TRUE(guiuntil([&] { return cuecolumn(260) == names; }, 5000)) << dump("Fcues");
  const fs::path scene = root / "drive_c" / "Korvo Scenes" / "thu" / "set01" / "act01" / "scene01";
  EXPECT_TRUE(fs::exists(scene / "cue01 OpeningXy.ccf"));
  EXPECT_FALSE(fs::exists(scene / "cue01 Opening.ccf"));
  EXPECT_TRUE(boxes.empty()) << boxes.front();
}

// The scene page names what it shows: above the list the current cue's name, which the
// keypad's Up steps; below it the machine rows, their tabs by what they choose and the first
// tab's keys by the arm key each is; a tab shows its own keys (this console has the arm keys
// alone).
TEST_F(WALK, TheScenePageNamesTheCurrentCueAndItsMachineRows) {
  startonpages();
  click("keys", "DOVRASTATE/SCENEMODE");
  ASSERT_TRUE(guiuntil([] { return consolestate.scenecount == 4; }, 5000)) << consolestate.scenecount;
  click("keys", "SCENEPAGE/MANAGE");
  ASSERT_TRUE(guiuntil([] { return shownpage() == "Fcues"; }, 5000)) << shownpage();
  click("keys", "SYSPAGE/BACK");
  ASSERT_TRUE(guiuntil([] { return shownpage() == "Fscenes"; }, 5000)) << shownpage();
  EXPECT_EQ(drawnat("Fscenes", 20, 54), "Current cue (the keypad's cue number):");
  EXPECT_TRUE(guiuntil([] { return drawnat("Fscenes", 360, 54) == "Start"; }, 5000)) << dump("Fscenes");
  click("keys", "XPORT/KEYPAD/KEY", 3);
  EXPECT_TRUE(guiuntil([] { return drawnat("Fscenes", 360, 54) == "Opening"; }, 5000)) << dump("Fscenes");
  EXPECT_EQ(drawnat("Fscenes", 20, 474), "Machine control: the transport machines the engine drives (this DAW has none).");
  auto row = [](int y, int count, int step) {
    std::vector<std::string> r;
    for (int i = 0; i < count; i++) r.push_back(drawnat("Fscenes", 20 + i * step, y));
    return r;
  };
  EXPECT_EQ(row(500, 3, 110), (std::vector<std::string>{"RecReady", "In/Out", "TC Master"}));
  const std::vector<std::string> armkeys = {"1", "2", "3", "4", "5", "6", "7", "8"};
  EXPECT_EQ(row(570, 8, 74), armkeys);
  click("Fscenes", "MACHINEPAGE/TABKEYS", 1);
  EXPECT_TRUE(guiuntil([&] { return row(570, 8, 74) == std::vector<std::string>(8, "<none>"); }, 5000))
      << dump("Fscenes");
  EXPECT_EQ(valueof("MACHINEPAGE/TABLEDS", 1), 1);
  click("Fscenes", "MACHINEPAGE/TABKEYS", 0);
  EXPECT_TRUE(guiuntil([&] { return row(570, 8, 74) == armkeys; }, 5000)) << dump("Fscenes");
  EXPECT_EQ(valueof("MACHINEPAGE/TABLEDS", 0), 1);
  EXPECT_TRUE(boxes.empty()) << boxes.front();
}

// The firmware page's Install opens the dialog page, whose three progress bars are meters
// filled from the left, not sliders to drag.
TEST_F(WALK, TheDialogPagesBarsAreMeters) {
  startonpages();
  click(shownpage(), "SYSPAGE/FIRMWARE");
  ASSERT_TRUE(guiuntil([] { return shownpage() == "Ffirmware"; }, 5000)) << shownpage();
  click("Ffirmware", "VERSIONPAGE/INSTALL");
  ASSERT_TRUE(guiuntil([] { return shownpage() == "Fdialog"; }, 5000)) << shownpage();
  AOBJECT* bars = object("DIALOGPAGE/PROGRESS");
  int meters = 0, sliders = 0;
  for (QWidget* w : view("Fdialog")->findChildren<QWidget*>()) {
    VIEWOBJECT* widget = nullptr;
    if (auto* c = dynamic_cast<VIEWCONTROL*>(w)) widget = c->widget;
    if (auto* s = dynamic_cast<ASLIDER*>(w)) widget = s->widget;
    if (widget == nullptr || widget->binding == nullptr || widget->binding->owner->type != bars->type) continue;
    if (dynamic_cast<ASLIDER*>(w) != nullptr) sliders++;
    if (dynamic_cast<VUMETER*>(w) != nullptr) meters++;
  }
  EXPECT_EQ(meters, 3);
  EXPECT_EQ(sliders, 0);
  click("Fdialog", "DIALOGPAGE/ESCAPE");
}

// What the pages show where a key or a row has nothing to say: the dialog page's title in its
// title row (firmware install, plug-in sync), the system page's Confirm blank until Shut down
// arms it and the error list's lamp named for what it opens, the plug-in page's empty insert
// rows blank, the Isolate and Enable pages' two keys and the cue list's list-level keys named.
TEST_F(WALK, ThePagesNameTheirTitlesAndKeys) {
  startonpages();
  auto at = [](const std::string& viewname, int x, int y) {
    for (const SHOWN& t : texts(viewname))
      if (t.x == x && t.y == y) return t.text;
    return std::string("<none>");
  };
  auto home = [] {
    click("keys", "SYSPAGE/BACK");
    ASSERT_TRUE(guiuntil([] { return shownpage() == "Fsystem" || shownpage() == "Fhome"; }, 5000)) << shownpage();
  };
  struct TEXT {
    int x, y;
    std::string text;
  };
  ASSERT_NO_FATAL_FAILURE(home());
  const std::string system = shownpage();
  for (const TEXT& t : {TEXT{470, 232, ""}, TEXT{170, 290, "New errors"}})
    EXPECT_EQ(at(system, t.x, t.y), t.text) << dump(system);
  // Shut down armed: it lights and its Confirm is offered; Back disarms it and both say so.
  click(system, "SYSPAGE/SHUTDOWN");
  EXPECT_TRUE(guiuntil([&] { return at(system, 470, 232) == "Confirm" && reads(system, "Shut down", 2); }, 5000))
      << dump(system);
  ASSERT_NO_FATAL_FAILURE(home());
  EXPECT_NE(consolestate.page.load(), 29);
  EXPECT_TRUE(guiuntil([&] { return at(system, 470, 232) == "" && reads(system, "Shut down", 0); }, 5000))
      << dump(system);
  // The dialog page opened from the system page's keys.
  struct DIALOG {
    const char* key;
    const char* second;  // a key of the page the first opens, or null
    std::string title;
  };
  for (const DIALOG& d : {DIALOG{"SYSPAGE/FIRMWARE", "VERSIONPAGE/INSTALL", "Installing New Firmware"},
                          DIALOG{"SYSPAGE/PLUGSYNC", nullptr, "Scan Outputs & Busses"}}) {
    SCOPED_TRACE(d.key);
    ASSERT_NO_FATAL_FAILURE(home());
    click(shownpage(), d.key);
    if (d.second != nullptr) {
      ASSERT_TRUE(guiuntil([] { return shownpage() == "Ffirmware"; }, 5000)) << shownpage();
      click("Ffirmware", d.second);
    }
    ASSERT_TRUE(guiuntil([] { return shownpage() == "Fdialog"; }, 5000)) << shownpage();
    EXPECT_TRUE(guiuntil([&] { return at("Fdialog", 20, 8) == d.title; }, 5000)) << dump("Fdialog");
    click("Fdialog", "DIALOGPAGE/ESCAPE");
  }
  ASSERT_NO_FATAL_FAILURE(home());
  click(shownpage(), "SYSPAGE/PLUGIN");
  ASSERT_TRUE(guiuntil([] { return shownpage() == "Fplugins"; }, 5000)) << shownpage();
  for (int row = 0; row < 4; row++) EXPECT_EQ(at("Fplugins", 20, 60 + row * 44), "") << dump("Fplugins");
  // The scene pages, in scene mode.
  click("keys", "DOVRASTATE/SCENEMODE");
  click("keys", "SCENEPAGE/MANAGE");
  ASSERT_TRUE(guiuntil([] { return shownpage() == "Fcues"; }, 5000)) << shownpage();
  EXPECT_EQ(at("Fcues", 20, 400), "Acts") << dump("Fcues");
  EXPECT_EQ(at("Fcues", 220, 400), "Scenes") << dump("Fcues");
  for (const char* page : {"SCENEPAGE/ISOLATE", "SCENEPAGE/ENABLE"}) {
    SCOPED_TRACE(page);
    click("keys", "SYSPAGE/BACK");
    ASSERT_TRUE(guiuntil([] { return shownpage() == "Fscenes"; }, 5000)) << shownpage();
    click("Fscenes", page);
    const std::string view = std::string(page) == "SCENEPAGE/ISOLATE" ? "Fisolate" : "Fenable";
    ASSERT_TRUE(guiuntil([&] { return shownpage() == view; }, 5000)) << shownpage();
    EXPECT_EQ(at(view, 170, 60), "Recorder view") << dump(view);
    EXPECT_EQ(at(view, 320, 60), "Selected channel") << dump(view);
  }
}

// The plug-in page's Add key opens the list of plug-ins to add: the scripted DAW describes
// none, so the list is empty, one page of one.
TEST_F(WALK, ThePluginPagesAddKeyOpensTheEmptyListOfOnePage) {
  startonpages();
  click(shownpage(), "SYSPAGE/PLUGIN");
  ASSERT_TRUE(guiuntil([] { return shownpage() == "Fplugins"; }, 5000)) << shownpage();
  click("Fplugins", "PLUGPAGE/ADD");
  ASSERT_TRUE(guiuntil([] { return shownpage() == "Fplugadd"; }, 5000)) << shownpage();
  EXPECT_EQ(consolestate.page.load(), 43);
  auto rows = [] {
    std::vector<std::string> r;
    for (const SHOWN& t : texts("Fplugadd")) r.push_back(t.text);
    return r;
  };
  std::vector<std::string> want = {"Add a plug-in"};
  for (int i = 0; i < 16; i++) want.push_back(" ");
  want.push_back(" 1");
  want.push_back(" of 1 ");
  want.push_back("The System key does nothing on this page; Back goes to the plug-ins page.");
  EXPECT_TRUE(guiuntil([&] { return rows() == want; }, 5000)) << dump("Fplugadd");
}

// By mouse alone: channel 1's fader dragged to 781, cue 5 stored from the keys view's keypad
// in scene mode, named "Intro" on the name page from the cue list (Caps, I, Caps, n, t, r, o;
// Back keeps the name), the fader dragged away, and the scene page's Recall brings it back to
// 781; the cue list names the cue and its file carries the name.
TEST_F(WALK, StoringNamingAndRecallingACueByMouseBringsTheFaderBack) {
  startonpages();
  AOBJECT* level = object("MIX/CHAN/LEVEL", 0);
  ASLIDER* slider = controlon<ASLIDER>("strips", level);
  ASSERT_NE(slider, nullptr);
  showview("strips");
  drag(slider, QPoint(24, 150), QPoint(24, 75));
  ASSERT_EQ(level->getvalue(), 781);
  click("keys", "DOVRASTATE/SCENEMODE");
  ASSERT_TRUE(guiuntil([] { return consolestate.scenecount == 4; }, 5000)) << consolestate.scenecount;
  const int STORE = 11, FIVE = 5;
  for (int k : {FIVE, STORE, STORE}) click("keys", "XPORT/KEYPAD/KEY", k);
  ASSERT_TRUE(guiuntil([] { return consolestate.scenecount == 5; }, 5000)) << consolestate.scenecount;
  EXPECT_EQ(consolestate.scenecursor, 1) << "the cursor on the cue stored";
  click("keys", "SCENEPAGE/MANAGE");
  ASSERT_TRUE(guiuntil([] { return shownpage() == "Fcues"; }, 5000)) << shownpage();
  click("Fcues", "SCENEPAGE/NAME");
  ASSERT_TRUE(guiuntil([] { return shownpage() == "Fcuename"; }, 5000)) << shownpage();
  // The name page's keys: 10 + n is the n-th letter of the alphabet.
  const int CAPS = -1, I = 18, N = 23, T = 29, R = 27, O = 24;
  for (int k : {CAPS, I, CAPS, N, T, R, O}) {
    if (k == CAPS) {
      click("Fcuename", "SCENEPAGE/CAPS");
    } else {
      click("Fcuename", "SCENEPAGE/KEYPAD", k);
    }
  }
  EXPECT_TRUE(guiuntil([] { return reads("Fcuename", "Intro"); }, 5000)) << dump("Fcuename");
  click("keys", "SYSPAGE/BACK");
  ASSERT_TRUE(guiuntil([] { return shownpage() == "Fcues"; }, 5000)) << shownpage();
  const std::vector<std::string> cues = {"00", "05", "01", "02", "01", " ", " ", " "};
  const std::vector<std::string> names = {"Start", "Intro", "Opening", "Verse", "Finale", " ", " ", " "};
  EXPECT_TRUE(guiuntil([&] { return cuecolumn(170) == cues && cuecolumn(260) == names; }, 5000)) << dump("Fcues");
  const fs::path cue = root / "drive_c" / "Korvo Scenes" / "thu" / "set01" / "act00" / "scene00" / "cue05 Intro.ccf";
  EXPECT_TRUE(fs::exists(cue));
  {
    // The cue file: its recall section first, and the channels' faders (MIX/CHAN/LEVEL, "F")
    // with channel 1 at 781 and the others at the bottom.
    std::ifstream in(cue);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "[RECALL]");
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Mc0F=781,,,,,,,,,,,,,,,"), 1);
  }
  showview("strips");
  drag(slider, QPoint(24, 75), QPoint(24, 200));
  ASSERT_EQ(level->getvalue(), 332) << "dragged away";
  click("keys", "SYSPAGE/BACK");
  ASSERT_TRUE(guiuntil([] { return shownpage() == "Fscenes"; }, 5000)) << shownpage();
  click("Fscenes", "SCENEPAGE/RECALL");
  EXPECT_TRUE(guiuntil([&] { return level->getvalue() == 781; }, 5000)) << level->getvalue();
  EXPECT_TRUE(guiuntil([&] { return slider->value() == 1023 - 781; }, 5000)) << slider->value();
  EXPECT_TRUE(boxes.empty()) << boxes.front();
}

// Library key 11 ("DAW view") held with the mouse shows the DAW view page (page type 37) over
// the page that was open, with its title and transport row; let go, the DAW view goes and the
// page before shows again, its state unchanged.
TEST_F(WALK, HoldingTheDawViewKeyShowsTheDawPageUntilLetGo) {
  startonpages();
  const std::string before = shownpage();
  const int state = consolestate.page.load();
  PWINDOW* daw = view("Fdawview");
  ASSERT_NE(daw, nullptr);
  EXPECT_FALSE(daw->isVisible());
  VIEWCONTROL* held = key("keys", "ANCIL/UPPER/LIBRARY/KEY", 11);
  ASSERT_NE(held, nullptr);
  const POINTED pressed = personpress(held);
  EXPECT_TRUE(guiuntil([&] { return daw->isVisible(); }, 3000));
  for (const char* text : {"DAW view", "Rewind", "Forward", "Stop", "Play", "Record"}) {
    SCOPED_TRACE(text);
    EXPECT_TRUE(reads("Fdawview", text)) << dump("Fdawview");
  }
  personrelease(pressed);
  EXPECT_TRUE(guiuntil([&] { return !daw->isVisible(); }, 3000)) << "the DAW view goes";
  EXPECT_EQ(shownpage(), before);
  EXPECT_TRUE(view(before)->isVisible());
  EXPECT_EQ(consolestate.page.load(), state);
  EXPECT_TRUE(boxes.empty()) << boxes.front();
}

// A time code typed on the keys view's keypad shows on the strips view's time-code display,
// as in the main window, while it is typed: the first Clear empties it, the second ends the
// entry. In scene mode the display shows the keypad's mode and the cue number typed.
TEST_F(WALK, TheKeypadsTypingShowsOnTheStripsViewsTimeCode) {
  startonpages();
  // The four digit pairs right of the strip picture, under their title.
  auto display = [] {
    std::string d;
    for (const SHOWN& t : texts("strips"))
      if (t.y == 282 && t.x >= 1178) d += (d.empty() ? "" : " ") + t.text;
    return d;
  };
  EXPECT_TRUE(reads("strips", "Time code"));
  const int ONE = 8, TWO = 9, THREE = 10, FOUR = 4, FIVE = 5, CLEAR = 13;
  for (const int digit : {ONE, TWO, THREE, FOUR}) click("keys", "XPORT/KEYPAD/KEY", digit);
  EXPECT_TRUE(guiuntil([&] { return display() == "00 00 12 34"; }, 5000)) << display();
  click("keys", "XPORT/KEYPAD/KEY", CLEAR);
  EXPECT_TRUE(guiuntil([&] { return display() == "00 00 00 00"; }, 5000)) << display();
  click("keys", "XPORT/KEYPAD/KEY", CLEAR);
  EXPECT_TRUE(guiuntil([] { return consolestate.tcentry == 0; }, 5000)) << int(consolestate.tcentry);
  click("keys", "DOVRASTATE/SCENEMODE");
  ASSERT_TRUE(guiuntil([] { return consolestate.scenecount == 4; }, 5000)) << consolestate.scenecount;
  click("keys", "XPORT/KEYPAD/KEY", FIVE);
  EXPECT_TRUE(guiuntil([&] { return display() == "03 00 00 05"; }, 5000)) << display();
}

// The volume's up arrow clicked twice on the keys view: the volume steps 500, 501, 502 and the
// sum beside it reads each step.
TEST_F(WALK, SteppingTheVolumeUpShowsTheSumBesideIt) {
  startonpages();
  auto sum = [] {
    for (const SHOWN& t : texts("keys"))
      if (t.text.rfind("Sum ", 0) == 0) return t.text;
    return std::string("<none>");
  };
  ASSERT_EQ(valueof("XPORT/VOLUME"), 500);
  for (int step : {501, 502}) {
    SCOPED_TRACE(step);
    spinup("keys", "XPORT/VOLUME");
    EXPECT_TRUE(guiuntil([&] { return valueof("XPORT/VOLUME") == step; }, 3000)) << valueof("XPORT/VOLUME");
    EXPECT_TRUE(guiuntil([&] { return sum() == "Sum " + std::to_string(step); }, 3000)) << sum();
    EXPECT_TRUE(reads("keys", "Volume " + std::to_string(step))) << dump("keys");
  }
  EXPECT_TRUE(boxes.empty()) << boxes.front();
}

// The DAW's play lamp on and off: the keys view's "Play st" lamp and the DAW view's Play light
// with it and go out with it; the other status lamps stay dark.
TEST_F(WALK, TheDawPlayingLightsThePlayStatusLamp) {
  startonpages();
  PWINDOW* keys = showview("keys");
  ASSERT_NE(keys, nullptr);
  // The DAW view key: held, the DAW view shows; the check runs while it is held.
  VIEWCONTROL* dawkey = key("keys", "ANCIL/UPPER/LIBRARY/KEY", 11);
  ASSERT_NE(dawkey, nullptr);
  VIEWCONTROL* play = key("keys", "XPORT/CTRL/LED", 3, "Play st");
  ASSERT_NE(play, nullptr);
  for (bool on : {true, false}) {
    SCOPED_TRACE(on ? "playing" : "stopped");
    peers.tell("daw", on ? R"({"cmd":"send","unit":0,"hex":"B0 0C 0E B0 2C 44"})"
                         : R"({"cmd":"send","unit":0,"hex":"B0 0C 0E B0 2C 04"})");
    const uint32_t label = on ? 0xf0c040 : 0x2a3646;
    EXPECT_TRUE(guiuntil([&] { return shows(play, QPoint(3, 2)) == label; }, 5000)) << std::hex << shows(play, QPoint(3, 2));
    EXPECT_EQ(valueof("XPORT/CTRL/LED", 3), on ? 1 : 0);
    for (const char* other : {"Rew st", "FF st", "Stop st", "Rec st"}) {
      const int n = std::string(other) == "Rew st" ? 0 : std::string(other) == "FF st" ? 1 : std::string(other) == "Stop st" ? 2 : 4;
      EXPECT_EQ(shows(key("keys", "XPORT/CTRL/LED", n, other), QPoint(3, 2)), 0x2a3646u) << other;
    }
    const POINTED pressed = personpress(dawkey);
    VIEWCONTROL* dawplay = key("Fdawview", "XPORT/CTRL/LED", 3, "Play");
    ASSERT_NE(dawplay, nullptr);
    EXPECT_TRUE(guiuntil([&] { return dawplay->isVisible() && shows(dawplay, QPoint(3, 2)) == label; }, 3000))
        << std::hex << shows(dawplay, QPoint(3, 2));
    personrelease(pressed);
  }
  EXPECT_TRUE(boxes.empty()) << boxes.front();
}

}  // namespace walkpages
