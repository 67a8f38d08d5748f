// The screens draw with the build's own font configuration: the faces the views name come out
// as the project's DejaVu faces, and a machine with more fonts (among them faces that the
// machine's own configuration would put in their place) draws the very same pictures.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <QImage>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/picturecompare.h"
#include "tests/support/programrun.h"

namespace {

namespace fs = std::filesystem;

const fs::path PROJECTFONTS = fs::path(KVX_BINARY_DIR) / "fonts" / "fonts.conf";

// The font folders of fonts-urw-base35 and fonts-noto-mono (scripts/setup installs them):
// sans, mono and metric look-alikes of the faces the views name.
const char* const EXTRAFOLDERS[] = {"/usr/share/fonts/opentype/urw-base35",
                                    "/usr/share/fonts/type1/urw-base35",
                                    "/usr/share/fonts/truetype/noto"};

// What kvxfontsample draws, one row a sample, under the build's configuration.
const char* const PROJECTFACES =
    "style F:Arial H:20: DejaVu Sans Mono Book\n"
    "style H:9: DejaVu Sans Mono Book\n"
    "style H:14 B:1: DejaVu Sans Mono Bold\n"
    "style H:7 L:1: DejaVu Sans Mono Book\n"
    "Monospace: DejaVu Sans Mono Book\n"
    "window: DejaVu Sans Book\n";

struct DRAWN {
  int code = -1;
  std::string err;
  QImage picture;
  std::string faces;  // the sample lines
  std::string extra;  // the "extra:" line
};

class FONTFACES : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::path(::testing::TempDir()) / "fontfaces.XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    work = pattern;
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(work, ec);
  }

  // kvxfontsample run with FONTCONFIG_FILE=config.
  DRAWN drawwith(const fs::path& config, const std::string& name) const {
    DRAWN d;
    const fs::path png = work / (name + ".png"), faces = work / (name + ".txt");
    programrun::CHILD child =
        programrun::spawn(KVX_FONTSAMPLE, {png.string(), faces.string()}, work, work / "home",
                          {"QT_QPA_PLATFORM=offscreen", "FONTCONFIG_FILE=" + config.string()});
    d.code = child.wait(60);
    d.err = child.err;
    d.picture = QImage(QString::fromStdString(png.string()));
    std::ifstream in(faces);
    for (std::string line; std::getline(in, line);) {
      if (line.rfind("extra:", 0) == 0) {
        d.extra = line;
      } else {
        d.faces += line + "\n";
      }
    }
    return d;
  }

  // The build's configuration with the extra folders made visible too: its mapping of the
  // faces stays, and the machine's fonts are there to be picked should it not hold.
  fs::path projectplusextra() const {
    const fs::path config = work / "plusextra.conf";
    std::ofstream out(config);
    out << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
        << "<fontconfig>\n  <include ignore_missing=\"no\">" << PROJECTFONTS.string()
        << "</include>\n";
    for (const char* folder : EXTRAFOLDERS) out << "  <dir>" << folder << "</dir>\n";
    out << "</fontconfig>\n";
    return config;
  }

  fs::path work;
};

TEST_F(FONTFACES, TheBuildsConfigurationDrawsTheProjectsFaces) {
  const DRAWN d = drawwith(PROJECTFONTS, "project");
  ASSERT_EQ(d.code, 0) << d.err;
  EXPECT_EQ(d.faces, PROJECTFACES);
  EXPECT_EQ(d.extra, "extra:");
  EXPECT_TRUE(matchespicture(d.picture, "font-faces", {.channel = 0, .pixels = 0}));
}

TEST_F(FONTFACES, AMachineWithMoreFontsDrawsTheSamePictures) {
  const DRAWN d = drawwith(projectplusextra(), "plusextra");
  ASSERT_EQ(d.code, 0) << d.err;
  // The extra fonts are there to be seen (else this would prove nothing: scripts/setup).
  EXPECT_EQ(d.extra, "extra: Nimbus Sans; Nimbus Mono PS; Noto Mono; Noto Sans Mono;");
  EXPECT_EQ(d.faces, PROJECTFACES);
  EXPECT_TRUE(matchespicture(d.picture, "font-faces", {.channel = 0, .pixels = 0}));
}

}  // namespace
