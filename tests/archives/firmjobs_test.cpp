// Firmware jobs: versions from file names, the image check, the panel table, the console's
// acceptance, the three modes and the refusal of a second start.
#include <filesystem>
#include <fstream>

#include "core/vorthane.h"
#include "foundation/fwversion.h"
#include "foundation/records.h"
#include "config/comperr.h"
#include "tests/support/linesource.h"
#include "tests/support/eventually.h"
#include "tests/support/freshstate.h"

namespace {

namespace fs = std::filesystem;

FWVERSION v(uint32_t a, uint32_t b, uint32_t c, uint32_t d) { return FWVERSION{{a, b, c, d}}; }

std::string text(const FWVERSION& x) {
  return std::to_string(x.part[0]) + "." + std::to_string(x.part[1]) + "." + std::to_string(x.part[2]) + "." +
         std::to_string(x.part[3]);
}

TEST(FirmwareVersion, NamesAndComparisons) {
  const struct {
    const char* name;
    const char* version;
  } cases[] = {
      {"V 2.1.3.7 12", "2.1.3.7"},
      {"Zozadudirev 1.5.2.98.bin", "1.5.2.98"},
      {"only 1.2.3", "0.0.0.0"},
      {"0.1.2.3 then 50.1.2.3 then 7.6.5.4", "7.6.5.4"},
      {"1.2.3.4.5 and 3.3.3.3", "3.3.3.3"},
      {"49.0.0.1", "49.0.0.1"},
      {"", "0.0.0.0"},
      {"1..2.3.4", "0.0.0.0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(text(parsefwversion(c.name)), c.version);
  }
  EXPECT_EQ(text(parsefwversion(nullptr)), "0.0.0.0");
  // Parts compare as numbers from the left: the third decides here, 2 against 10, so neither the
  // larger last part 98 nor text order counts.
  EXPECT_TRUE(versionless(v(1, 5, 2, 98), v(1, 5, 10, 1)));
  EXPECT_TRUE(versiongreater(v(2, 0, 0, 0), v(1, 99, 99, 99)));
  EXPECT_TRUE(versionequal(v(1, 2, 3, 4), v(1, 2, 3, 4)));
  EXPECT_TRUE(versionatmost(v(1, 2, 3, 4), v(1, 2, 3, 4)));
  EXPECT_FALSE(versionatmost(v(1, 2, 3, 5), v(1, 2, 3, 4)));
}

// Panels with inputs at 10.10.1.3, 10.10.1.4, 10.10.2.0 (unit 0: the group's unit number)
// and 10.10.3.9 (reports a third number of 0: not listed).
const char* CONSOLE = R"(
HIERARCHY {
  SECTION WORK {
    SECTION CHAN ( count=4 ) {
      OBJECT LEVEL ( range=1024 )
      OBJECT SELNO ( range=1024 )
      OBJECT XPAN ( range=1024 )
      OBJECT SELTYPE ( range=9 )
    }
  }
}
HARDWARE {
  SECTION WORK {
    SECTION CHAN {
      OBJECT LEVEL {
        IN ( class=INT ip="1.3" addr=CHAN+160 )
      }
      OBJECT SELNO {
        IN ( class=INT ip="2.0" addr=CHAN+100 )
      }
      OBJECT XPAN {
        IN ( class=INT ip="1.4" addr=CHAN+300 )
      }
      OBJECT SELTYPE {
        IN ( class=INT ip="3.9" addr=CHAN+400 )
      }
    }
  }
}
)";

class FirmwareJobsMT : public FRESHSTATE {
 protected:
  std::unique_ptr<VORTHANE> core;
  fs::path tmp;
  void SetUp() override {
    FRESHSTATE::SetUp();
    // mkdtemp writes the folder's real name over the X characters, so this has to be a writable
    // array.
    char templ[] = "/tmp/kvxfwXXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    tmp = templ;
    core = std::make_unique<VORTHANE>();
    core->init();
    thecore = core.get();
    // Compiled and started once: a second resolve would enter the panel inputs twice.
    LINESOURCE source(CONSOLE);
    try {
      core->parse(source);
      core->start();
    } catch (PROTOCOMPERR code) {
      // A fatal failure leaves SetUp at once; googletest then skips the test body but still runs
      // TearDown.
      FAIL() << "compile error " << code;
    }
    core->groupunit[2].store(6);
    core->setpanelversion(1, 3, v(1, 5, 2, 98));
    core->setpanelversion(1, 4, v(1, 5, 10, 1));
    core->setpanelversion(2, 6, v(1, 5, 2, 97));
    core->setpanelversion(3, 9, v(1, 5, 0, 1));
  }
  void TearDown() override {
    // core is still null if mkdtemp failed. The threads stop while the object exists, since a test
    // may leave a job running, as the last one does with its overwrite.
    if (core) core->stopthreads();
    FRESHSTATE::TearDown();
    core.reset();
    std::error_code ec;
    fs::remove_all(tmp, ec);
  }
  // Writes zero bytes with the signature over the first of them, unless signature is false. The
  // default size is the smallest the check accepts: 2999999 is refused below.
  std::string image(const std::string& name, size_t size = 3000000, bool signature = true) {
    fs::path p = tmp / name;
    std::string data(size, '\0');
    if (signature) data.replace(0, sizeof FWIMAGE_SIGNATURE, reinterpret_cast<const char*>(FWIMAGE_SIGNATURE), sizeof FWIMAGE_SIGNATURE);
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // its path is returned.
    std::ofstream(p, std::ios::binary) << data;
    return p.string();
  }
};

TEST_F(FirmwareJobsMT, PanelTableAndImageCheck) {
  core->listpanels();
  ASSERT_EQ(core->firmware.count, 3);
  // The last two address numbers, in ascending order and not in the console's, which names 2.0
  // before 1.4. The unit number 6 has replaced the 0.
  const uint8_t want[3][2] = {{1, 3}, {1, 4}, {2, 6}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(core->firmware.panels[i].address[0], 10);
    EXPECT_EQ(core->firmware.panels[i].address[1], 10);
    EXPECT_EQ(core->firmware.panels[i].address[2], want[i][0]);
    EXPECT_EQ(core->firmware.panels[i].address[3], want[i][1]);
  }
  EXPECT_TRUE(core->checkfirmwarefile(image("Zozadudirev 1.5.2.98.bin").c_str()));
  // A missing file is refused without an entry in the error list, unlike the two bad images below.
  EXPECT_FALSE(core->checkfirmwarefile((tmp / "missing.bin").c_str()));
  EXPECT_EQ(core->errorlist.size(), 0);
  EXPECT_FALSE(core->checkfirmwarefile(image("short.bin", 2999999).c_str()));
  EXPECT_FALSE(core->checkfirmwarefile(image("unsigned.bin", 3000000, false).c_str()));
  EXPECT_EQ(core->errorlist.size(), 2);  // error 15 once per path
}

TEST_F(FirmwareJobsMT, ModesAndTheZemboAcceptance) {
  const std::string v98 = image("Zozadudirev 1.5.2.98.bin");
  const std::string v97 = image("Zozadudirev 1.5.2.97.bin");
  const std::string v2 = image("Zozadudirev 2.0.0.0.bin");
  const std::string none = image("Zozadudirev current.bin");
  EXPECT_EQ(core->countpanels(v98.c_str(), FWMODE_UPDATE), 1);     // only 1.5.2.97 is older
  EXPECT_EQ(core->countpanels(v98.c_str(), FWMODE_OVERWRITE), 3);
  // Verify counts the panels that already have the image's version, here only 1.3 with 1.5.2.98.
  EXPECT_EQ(core->countpanels(v98.c_str(), FWMODE_VERIFY), 1);
  EXPECT_EQ(core->countpanels(none.c_str(), FWMODE_UPDATE), 3);    // no version: every panel
  EXPECT_EQ(core->countpanels(v97.c_str(), FWMODE_UPDATE), 0);
  workingconfig.zembo = 1;
  EXPECT_EQ(core->countpanels(v98.c_str(), FWMODE_OVERWRITE), 3);
  EXPECT_EQ(core->countpanels(v97.c_str(), FWMODE_OVERWRITE), -1);
  EXPECT_EQ(core->countpanels(v2.c_str(), FWMODE_OVERWRITE), 3);
  EXPECT_EQ(core->countpanels(none.c_str(), FWMODE_OVERWRITE), -1);
  EXPECT_FALSE(core->startfirmwareupdate(v97.c_str(), FWMODE_OVERWRITE));
  EXPECT_EQ(core->firmwarejob.load(), 0);
}

TEST_F(FirmwareJobsMT, ASecondStartIsRefusedWhileAJobRuns) {
  const std::string v2 = image("Zozadudirev 2.0.0.0.bin");
  ASSERT_TRUE(core->startfirmwareupdate(v2.c_str(), FWMODE_UPDATE));
  EXPECT_EQ(core->firmwarejob.load(), FWMODE_UPDATE);
  EXPECT_EQ(core->firmware.toprocess.load(), 3);
  // The refused start must leave the running job's mode as it was, hence the same check again
  // after it.
  EXPECT_FALSE(core->startfirmwareupdate(v2.c_str(), FWMODE_OVERWRITE));
  EXPECT_EQ(core->firmwarejob.load(), FWMODE_UPDATE);
  // The programming is not there yet: every panel fails, the job ends with error 14 each.
  ASSERT_TRUE(eventually([&] { return core->finishfirmwarejob(); }));
  EXPECT_EQ(core->firmwarejob.load(), 0);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(core->firmware.panels[i].failed.load(), 1);
  EXPECT_EQ(core->errorlist.size(), 3);
  // Another job may start now.
  EXPECT_FALSE(core->startfirmwareupdate(v2.c_str(), FWMODE_VERIFY));  // no panel has 2.0.0.0
  // A start that finds no panel to process must not leave a job number behind, or the next start
  // would be refused.
  EXPECT_EQ(core->firmwarejob.load(), 0);
  EXPECT_TRUE(core->startfirmwareupdate(v2.c_str(), FWMODE_OVERWRITE));
}

}  // namespace
