// The main window's keyboard (Alt-letter commands, name entry), the "Debug" button, the
// message log and the device-change trace.
#include <QCheckBox>
#include <QEvent>
#include <QKeyEvent>
#include <QSocketNotifier>

#include <fcntl.h>
#include <net/if.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/kvxconnect.h"
#include "app/debugdlg.h"
#include "app/vordlg.h"
#include "core/aobject.h"
#include "core/hierdump.h"
#include "core/objtype.h"
#include "core/vorthane.h"
#include "foundation/sysutil.h"
#include "foundation/trace.h"
#include "objects/consolestate.h"
#include "platform/pathmap.h"

namespace {

// Turns the main window's key events into Alt commands and edits of a name, and traces changes of
// the mount table. eventFilter passes events to prefilter, which stores an Alt letter in altletter
// or, on two pages, edits consolestate.dovraname at namecursor; altcommand carries out a letter's
// command when called with it. The name and its cursor are also changed from other threads, so
// they are touched only under COREHOLD. watchmounts works apart from the keyboard, comparing each
// new reading of the table with the last one kept.
constexpr int NAMEMAX = 100;
constexpr const char* DUMPFILE = "hierarchy_dump.txt";

// Gives null when there is no core, so callers test the result before using it.
AOBJECT* object(int type, int i1 = 0) {
  return thecore != nullptr ? thecore->getobject(type, i1) : nullptr;
}

// The name-entry pages' edit of the name (dovraname) at the cursor; SCENEPAGE/SCENENAME
// follows the cursor.
void showcursor() {
  if (AOBJECT* name = object(typeofpath("SCENEPAGE/SCENENAME")))
    name->change(consolestate.namecursor, SRC_UI);
}

void typecharacter(unsigned code) {
  // The graphic consoles' keyboard edits the same name from their own threads.
  COREHOLD hold;
  char* name = consolestate.dovraname;
  const int length = int(strnlen(name, NAMEMAX));
  int& cursor = consolestate.namecursor;
  // The cursor may be out of step with a name changed elsewhere, and the moves below rely on 0 <=
  // cursor <= length.
  cursor = std::clamp(cursor, 0, length);
  bool edited = false;
  if (code == 8) {
    if (cursor > 0) {
      // The count includes the terminator. With "ABCD" and the cursor at 2, the 3 bytes "CD" and
      // NUL move down one place, leaving "ACD" and the cursor at 1.
      std::memmove(name + cursor - 1, name + cursor, size_t(length - cursor + 1));
      cursor--;
      edited = true;
    }
  } else if (code >= 0x20 && code < 0x7F && std::strchr("\\/:*?\"<>|", int(code)) == nullptr &&
             length < NAMEMAX) {
    // Opens a gap at the cursor, moving the terminator too. As length is below NAMEMAX, the
    // terminator lands at index 100 at the latest, so the buffer needs 101 bytes.
    std::memmove(name + cursor + 1, name + cursor, size_t(length - cursor + 1));
    name[cursor] = char(code);
    cursor++;
    edited = true;
  }
  if (edited) showcursor();
  // Called even when the character was refused and the name is unchanged.
  consolestate.setdovraname(SRC_UI);
}

// The mount points of the mount table, in its order.
std::vector<std::string> readmounts(int fd) {
  // The descriptor is read again from its start on each call, so one open file serves all
  // readings.
  std::vector<std::string> points;
  if (fd < 0) return points;
  ::lseek(fd, 0, SEEK_SET);
  std::string text;
  char buffer[4096];
  ssize_t n;
  while ((n = ::read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, size_t(n));
  // The mount point is the second field. In "/dev/sdb1 /media/usb vfat rw 0 0" the spaces are at 9
  // and 20, so 20 - 9 - 1 = 10 characters are taken from index 10. Spaces inside a path stay in
  // the table's escaped form.
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(at, end - at);
    const size_t first = line.find(' ');
    if (first != std::string::npos) {
      const size_t second = line.find(' ', first + 1);
      points.push_back(line.substr(first + 1, second == std::string::npos ? std::string::npos
                                                                          : second - first - 1));
    }
    at = end + 1;
  }
  return points;
}

}  // namespace

// Returning true consumes the event; false lets QDialog's own filter see it.
bool VORDLG_IMPL::prefilter(QObject* target, QEvent* event) {
  if (consoleoptions.logmessages && target == this) {
    const int64_t at = now();
    // Zero means that no message has been logged yet; the first one becomes the origin of the
    // logged times.
    if (firstmessage == 0) firstmessage = at;
    logline("%12.3lf MSG %6x %8x %8x", double(at - firstmessage) / double(perffrequency),
            unsigned(event->type()), 0u, 0u);
  }
  if (closing) return false;
  const QEvent::Type type = event->type();
  if (type != QEvent::KeyPress && type != QEvent::KeyRelease) return false;
  auto* key = static_cast<QKeyEvent*>(event);
  if (type == QEvent::KeyPress && (key->modifiers() & Qt::AltModifier) != 0) {
    char letter = 0;
    const QString text = key->text();
    // The key's text comes first; the key code stands in when Alt leaves the text empty or outside
    // ASCII. Alt+F4 yields neither, so letter stays 0 and the key is not taken as a command.
    if (!text.isEmpty() && text.at(0).unicode() > 0x20 && text.at(0).unicode() < 0x7F)
      letter = char(text.at(0).unicode());
    else if (key->key() >= Qt::Key_A && key->key() <= Qt::Key_Z)
      letter = char('a' + (key->key() - Qt::Key_A));
    if (letter != 0) {
      // Only the letter is noted here, in lower case; the command itself is not run inside the
      // event filter.
      altletter = char(std::tolower(static_cast<unsigned char>(letter)));
      return true;
    }
  }
  if (consolestate.page != 13 && consolestate.page != 17) return false;
  // The release is swallowed as well, so the dialog does not see half of a key stroke whose press
  // was used here.
  if (type == QEvent::KeyRelease) return true;
  switch (key->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right: {
      // The cursor moves under the console lock, as the graphic consoles' keyboards and the
      // name keypad edit the name and move it from their own threads.
      COREHOLD hold;
      // Left stops at 0 and right stops just behind the last character, where typing appends.
      int& cursor = consolestate.namecursor;
      const int length = int(strnlen(consolestate.dovraname, NAMEMAX));
      if (key->key() == Qt::Key_Left) {
        if (cursor > 0) cursor--;
      } else if (cursor < length && cursor < NAMEMAX) {
        cursor++;
      }
      showcursor();
      return true;
    }
    case Qt::Key_Backspace:
      typecharacter(8);
      return true;
    default:
      break;
  }
  const QString text = key->text();
  if (text.isEmpty()) return false;  // other keys go on
  const unsigned code = text.at(0).unicode();
  // Characters outside ASCII are swallowed without changing the name.
  if (code >= 0x80) return true;
  typecharacter(code);
  return true;
}

bool VORDLG_IMPL::eventFilter(QObject* target, QEvent* event) {
  return prefilter(target, event) || QDialog::eventFilter(target, event);
}

// Alt-D comes through here too. The key 'd' is passed on whether or not the debug window exists.
void VORDLG_IMPL::debugbutton() {
  if (debugwindow != nullptr) {
    debugwindow->showNormal();
    debugwindow->selectviewset(debugwindow->viewset, false, debugwindow->addbox->isChecked());
  }
  debugkey('d');
}

void VORDLG_IMPL::altcommand(char letter) {
  VORTHANE* core = thecore;
  switch (letter) {
    case 'a': {
      trace("  ");
      // The array ends with an entry whose index is 0 and must be released with if_freenameindex.
      if (struct if_nameindex* names = ::if_nameindex()) {
        for (struct if_nameindex* n = names; n->if_index != 0; n++)
          trace("Connection \"%.512s\" %u", n->if_name, n->if_index);
        ::if_freenameindex(names);
      }
      break;
    }
    case 'b':
      if (core != nullptr) core->reporterror(12, "Not a really real error", 1);
      break;
    case 'c':
      debugkey('h');
      lastdebugkey = 'h';
      showparmdialog();
      debugkey('f');
      lastdebugkey = 'f';
      break;
    case 'd':
      debugbutton();
      break;
    case 'f': {
      const int type = typeofpath("MIX/CHAN/CURRENT");
      const char* first = textphase ? "c'est ce" : "Qu'est";
      const char* second = textphase ? "qu'on veut" : "que c'est?";
      // Flipped on each use, so repeated commands alternate between the two pairs of texts.
      textphase = !textphase;
      if (AOBJECT* o = object(type, 1)) o->changetext(first, SRC_UI);
      if (AOBJECT* o = object(type, 2)) o->changetext(second, SRC_UI);
      break;
    }
    case 'g':
      if (core == nullptr) break;
      // The page is switched only when another one is showing; the connect page is drawn in either
      // case.
      if (consolestate.page != 47) {
        consolestate.page = 47;
        consolestate.fmode = 47;
        core->showpage(39);
      }
      core->showconnectpage();
      break;
    case 'h':
    case 'j': {
      std::string path = plat::mappath(DUMPFILE);
      // If the path cannot be mapped, the plain file name is used, relative to the working
      // directory.
      if (FILE* file = std::fopen(path.empty() ? DUMPFILE : path.c_str(), "w")) {
        dumphierarchycsv(file, letter == 'j');
        std::fclose(file);
      }
      if (letter == 'j' && core != nullptr) core->clearstatus(12);
      break;
    }
    case 'q':
      if (AOBJECT* key = object(typeofpath("ANCIL/UPPER/LIBRARY/KEY"), 3)) {
        // Press and release go together so that the key is not left held down.
        key->press(SRC_UI);
        key->release(SRC_UI);
      }
      break;
    case 'v':
      // Steps from 'f' to 'h' to 'v' and back to 'f'; any other last key also leads to 'f'.
      lastdebugkey = lastdebugkey == 'f' ? 'h' : lastdebugkey == 'h' ? 'v' : 'f';
      debugkey(lastdebugkey);
      break;
    case 'x':
      // The set is changed before the close is posted; 'z' closes without this step.
      consolestate.changeset(-1);
      postclose();
      break;
    case 'z':
      postclose();
      break;
    default:
      break;
  }
}

void VORDLG_IMPL::watchmounts() {
  mountfd = ::open("/proc/self/mounts", O_RDONLY | O_CLOEXEC);
  if (mountfd < 0) return;
  mounts = readmounts(mountfd);
  // The kernel signals a changed mount table as an exceptional condition on this file, not as new
  // data to read, hence the Exception type.
  mountnotifier = std::make_unique<QSocketNotifier>(mountfd, QSocketNotifier::Exception);
  connect(mountnotifier.get(), &QSocketNotifier::activated, this, [this] {
    std::vector<std::string> current = readmounts(mountfd);
    // Compared by mount point in both directions. A second mount on a point already listed traces
    // nothing, since the name is found.
    for (const std::string& m : current)
      if (std::find(mounts.begin(), mounts.end(), m) == mounts.end())
        trace("Drive %s inserted", m.c_str());
    for (const std::string& m : mounts)
      if (std::find(current.begin(), current.end(), m) == current.end())
        trace("Drive %s ejected", m.c_str());
    // The new reading becomes the basis for the next comparison, so each change is traced once.
    mounts = std::move(current);
  });
}
