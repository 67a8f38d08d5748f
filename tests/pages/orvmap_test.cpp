// The recorder strip map: the first strip of each group only.
#include <string>

#include "core/vorthane.h"
#include "objects/channels.h"
#include "pagesfixture.h"

namespace pagestest {
namespace {

class OrvMapTest : public PAGESTREE {
 protected:
  std::string path(AOBJECT* o) {
    char text[256];
    core.pathname(text, sizeof text, o);
    return text;
  }
  std::string map() {
    std::shared_ptr<const ORVMAP> m = core.getorvmap();
    if (m == nullptr || m->surfaces.empty()) return "none";
    std::string out;
    for (int i = 0; i < 8; i++) out += std::to_string(m->surfaces[0][size_t(i)]) + " ";
    return out + std::to_string(m->surfaces[0][8]);
  }
};

TEST_F(OrvMapTest, AGroupAppearsOnceAtItsFirstStrip) {
  consolestate.banks = {{CHANTYPE_CHANNEL, CHANTYPE_MIXBUS}, {0, 0}, {0, 0}};
  core.buildorvmap();
  EXPECT_EQ(map(), "0 1 2 3 4 5 6 7 -1");
  // Channels 1, 4 and 6 in one group, 2 and 3 in another: the group operations build the
  // map again.
  const std::string text = "[BASE]\n" + path(object("MIX/CHAN/ON", 1)) + ";" +
                           path(object("MIX/CHAN/ON", 4)) + ";" +
                           path(object("MIX/CHAN/ON", 6)) + ";\n" +
                           path(object("MIX/CHAN/ON", 2)) + ";" +
                           path(object("MIX/CHAN/ON", 3)) + ";";
  ASSERT_TRUE(consolestate.parsegroups(text.c_str()));
  EXPECT_EQ(map(), "0 1 2 5 7 -1 -1 -1 -1");
  // The section offset moves the channels under the strips.
  consolestate.banks.offset[0] = 2;
  core.buildorvmap();
  EXPECT_EQ(map(), "0 2 3 5 6 7 -1 -1 -1");
}

}  // namespace
}  // namespace pagestest
