#include "foundation/mailslot.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "nettestutil.h"
#include "platform/mailslot.h"
#include "platform/msgbox.h"
#include "platform/namedmutex.h"
#include "platform/power.h"
#include "platform/registry.h"
#include "platform/runtime.h"

using nettest::traced;

namespace {

constexpr const char* CONTROL = "\\\\.\\mailslot\\tesk\\control";
constexpr const char* SCANCMD = "\\\\.\\mailslot\\lumevard\\scancmd";

class Mailslot : public nettest::NETFIXTURE {
 protected:
  void TearDown() override {
    setcommandmailslot(nullptr);
    NETFIXTURE::TearDown();
  }
};

TEST_F(Mailslot, NamesMapToOneFileInTheRuntimeFolder) {
  std::string base = plat::runtimefolder() + "/";
  struct CASE {
    const char* name;
    const char* file;  // "" when the name is refused
  } cases[] = {
      {CONTROL, "mailslot.tesk.control"},
      {"\\\\.\\MAILSLOT\\Lumevard\\ScanCmd", "mailslot.lumevard.scancmd"},
      {"own/slot_1", "mailslot.own.slot_1"},
      {"", ""},
      {"\\\\.\\mailslot\\", ""},
      {"a b", ""},
      {"x;rm", ""},
  };
  for (const CASE& c : cases) {
    std::string want = *c.file ? base + c.file : "";
    EXPECT_EQ(plat::mailslotpath(c.name), want) << c.name;
  }
}

// What the main window's timer sees: no slot, an empty slot, messages in order, and the
// 500-byte limit.
TEST_F(Mailslot, CommandSlotRoundTripAndLimit) {
  EXPECT_EQ(readcommandmailslot(), nullptr);  // the main window holds no slot
  plat::MAILSLOT slot;
  ASSERT_TRUE(slot.create(CONTROL));
  setcommandmailslot(&slot);
  const char* text = readcommandmailslot();
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, "");

  EXPECT_EQ(plat::mailslotwrite(CONTROL, "NEWIMAGE", 8), 8);
  EXPECT_EQ(plat::mailslotwrite(CONTROL, "VFDUPDATE", 9), 9);
  EXPECT_STREQ(readcommandmailslot(), "NEWIMAGE");
  EXPECT_STREQ(readcommandmailslot(), "VFDUPDATE");
  EXPECT_NE(traced().find("CMD NEWIMAGE\n"), std::string::npos);

  std::string full(500, 'a');
  std::string over(501, 'b');
  EXPECT_EQ(plat::mailslotwrite(CONTROL, full.data(), full.size()), 500);
  EXPECT_EQ(plat::mailslotwrite(CONTROL, over.data(), over.size()), 501);
  EXPECT_EQ(plat::mailslotwrite(CONTROL, "NEWIMAGE", 8), 8);
  EXPECT_EQ(readcommandmailslot(), std::string(full));
  // The oversized message gives the empty text and is dropped, so the slot is not stuck.
  EXPECT_STREQ(readcommandmailslot(), "");
  EXPECT_STREQ(readcommandmailslot(), "NEWIMAGE");
  EXPECT_STREQ(readcommandmailslot(), "");

  // An empty message reads as the empty text and is gone after it.
  EXPECT_EQ(plat::mailslotwrite(CONTROL, "", 0), 0);
  EXPECT_EQ(plat::mailslotwrite(CONTROL, "VFDUPDATE", 9), 9);
  EXPECT_STREQ(readcommandmailslot(), "");
  EXPECT_STREQ(readcommandmailslot(), "VFDUPDATE");
}

TEST_F(Mailslot, OneLiveOwnerPerNameAndDeadOwnersReplaced) {
  plat::MAILSLOT first, second;
  ASSERT_TRUE(first.create(CONTROL));
  EXPECT_FALSE(second.create(CONTROL));
  first.close();
  EXPECT_TRUE(second.create(CONTROL));
  second.close();

  // A process that died left its socket file behind.
  std::string path = plat::mailslotpath(CONTROL);
  int s = ::socket(AF_UNIX, SOCK_DGRAM, 0);
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  strcpy(a.sun_path, path.c_str());
  ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ::close(s);
  EXPECT_EQ(plat::mailslotwrite(CONTROL, "x", 1), 0);  // nobody reads it
  EXPECT_TRUE(first.create(CONTROL));
  EXPECT_EQ(plat::mailslotwrite(CONTROL, "x", 1), 1);
}

TEST_F(Mailslot, LumevardCommandsGoOutWithTheirTerminator) {
  sendlumevardcommand("PAUSE");  // not running: dropped without a word
  EXPECT_EQ(traced(), "");

  plat::MAILSLOT scanner;
  ASSERT_TRUE(scanner.create(SCANCMD));
  for (const char* command : {"PAUSE", "CAPTURE", "HIDE"}) {
    sendlumevardcommand(command);
    char buffer[64];
    int n = scanner.read(buffer, sizeof buffer);
    ASSERT_EQ(n, int(strlen(command)) + 1) << command;
    EXPECT_EQ(std::string(buffer, size_t(n)), std::string(command, strlen(command) + 1));
  }
  EXPECT_EQ(traced().find("Mailslot write failed"), std::string::npos);
}

TEST_F(Mailslot, LumevardFolderFromItsExecPath) {
  const char* key = "Software\\Korvo AV Lumevard\\lumevard\\EXECPATH";
  EXPECT_EQ(lumevardfolder(), nullptr);  // not installed
  struct CASE {
    const char* execpath;
    const char* folder;
  } cases[] = {
      {"D:\\Apps\\Scan\\Release\\scan.exe", "D:\\Apps\\Scan\\"},
      {"D:\\Apps\\Scan\\debug\\scan.exe", "D:\\Apps\\Scan\\"},
      {"C:\\Scan\\scan.exe", "C:\\Scan\\"},
      {"C:\\Rel\\scan.exe", "C:\\Rel\\"},
      {"/opt/lumevard/Release/lumevard", "/opt/lumevard/"},
      {"/opt/lumevard/bin/lumevard", "/opt/lumevard/bin/"},
  };
  plat::REGKEY k;
  ASSERT_TRUE(k.create(key));
  for (const CASE& c : cases) {
    ASSERT_TRUE(k.setstring("", c.execpath));
    const char* folder = lumevardfolder();
    ASSERT_NE(folder, nullptr) << c.execpath;
    EXPECT_STREQ(folder, c.folder) << c.execpath;
  }
  ASSERT_TRUE(k.setstring("", ""));
  EXPECT_EQ(lumevardfolder(), nullptr);
}

TEST_F(Mailslot, NamedMutexOneHolderAtATime) {
  plat::NAMEDMUTEX a, b;
  EXPECT_TRUE(a.take("tesk-instance"));
  EXPECT_FALSE(b.take("tesk-instance"));
  EXPECT_FALSE(b.take("../escape"));
  a.release();
  EXPECT_TRUE(b.take("tesk-instance"));
}

std::string boxes;
int recordbox(const char* text, const char*, unsigned) {
  boxes += text;
  boxes += "\n";
  return 1;
}

// The power-off command is checked, never run, by the privilege call; poweroff runs it
// without a shell. Only harmless commands here.
TEST_F(Mailslot, ShutdownPrivilegeChecksTheConfiguredCommand) {
  plat::MESSAGEBOXHOOK saved = plat::setmessageboxhook(recordbox);
  struct CASE {
    const char* command;
    const char* box;
  } cases[] = {
      {"true", ""},
      {"  ", "Unable to open process token\n"},
      {"/nonexistent/poweroff now", "Unable to adjust token privileges\n"},
  };
  for (const CASE& c : cases) {
    boxes.clear();
    setenv("KVX_SHUTDOWN_COMMAND", c.command, 1);
    enableshutdownprivilege();
    EXPECT_EQ(boxes, c.box) << c.command;
  }
  plat::setmessageboxhook(saved);

  std::string mark = folder + "/off";
  setenv("KVX_SHUTDOWN_COMMAND", ("touch " + mark).c_str(), 1);
  EXPECT_EQ(plat::poweroff(10000), 0);
  EXPECT_TRUE(std::filesystem::exists(mark));
  // Words are arguments, not shell text.
  setenv("KVX_SHUTDOWN_COMMAND", ("touch " + folder + "/a;touch${IFS}" + folder + "/b").c_str(),
         1);
  EXPECT_EQ(plat::poweroff(10000), 1);  // one odd file name in a missing folder
  EXPECT_FALSE(std::filesystem::exists(folder + "/a"));
  EXPECT_FALSE(std::filesystem::exists(folder + "/b"));
  setenv("KVX_SHUTDOWN_COMMAND", "false", 1);
  EXPECT_EQ(plat::poweroff(10000), 1);
  // A command that does not end within its wait is said and left to end by itself.
  const std::string hung = folder + "/hung";
  ASSERT_EQ(::mkfifo(hung.c_str(), 0600), 0);
  setenv("KVX_SHUTDOWN_COMMAND", ("cat " + hung).c_str(), 1);  // waits for a writer
  nettest::cleartrace();
  EXPECT_EQ(runpoweroff(60), plat::POWEROFF_RUNNING);
  EXPECT_EQ(nettest::traced(), "Power-off command did not end within 60 ms; left running\n");
  // A writer that opens and closes lets it end (opened once it reads).
  int writer = -1;
  EXPECT_TRUE(eventually([&] { return (writer = ::open(hung.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) >= 0; }));
  if (writer >= 0) ::close(writer);
  setenv("KVX_SHUTDOWN_COMMAND", "true", 1);
  nettest::cleartrace();
  EXPECT_EQ(runpoweroff(), 0);
  EXPECT_EQ(nettest::traced(), "");
  unsetenv("KVX_SHUTDOWN_COMMAND");
  EXPECT_EQ(plat::shutdowncommand(), (std::vector<std::string>{"systemctl", "poweroff"}));
}

}  // namespace
