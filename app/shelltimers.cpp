// The main window's four timers, its two-stage close and the stop signals.
#include <QCloseEvent>
#include <QProcess>
#include <QStringList>
#include <QTimer>

#include <signal.h>
#include <sys/wait.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "app/discovery.h"
#include "app/kvxconnect.h"
#include "links/hellokorvo.h"
#include "app/parmdlg.h"
#include "app/shellbox.h"
#include "app/stopsignals.h"
#include "app/vordlg.h"
#include "core/aobject.h"
#include "core/engineiface.h"
#include "core/objtype.h"
#include "core/vorthane.h"
#include "foundation/critsect.h"
#include "foundation/mailslot.h"
#include "foundation/sysutil.h"
#include "foundation/trace.h"
#include "objects/consolestate.h"
#include "objects/outside.h"
#include "platform/msgbox.h"
#include "platform/power.h"

namespace {

// Runs the main window's periodic work and takes it down in stages. While closestate is 0 and this
// instance holds uniquemutex, ontimer hands each tick to the handler of its timer number; once a
// close begins, ticks serve only the close. onclose stamps closetime and sets closestate to 1, a
// tick at least two seconds later runs stopall, and the onclose queued there reaches finishclose.
// Once the core runs, a stop signal takes the same path without the question.
constexpr const char* CAPTION = "KVX Console / Engine";
constexpr uint32_t STILLACTIVE = 259;

AOBJECT* object(int type, int i1 = 0) {
  return thecore != nullptr ? thecore->getobject(type, i1) : nullptr;
}

// The wake key: the configured command (profile SETUP/WAKECOMMAND, default "xset s reset"),
// split at blanks and started directly, never through a shell; only with an X display.
void presswakekey() {
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || *display == 0) return;
  ASTRING setting = readprofilestring("SETUP", "WAKECOMMAND");
  const QString command = setting.getlength() > 0 ? QString::fromUtf8(static_cast<const char*>(setting))
                                               : QStringLiteral("xset s reset");
  // Runs of blanks count as one; quotes mean nothing here, so a program path holding a blank would
  // be cut in two.
  QStringList words = command.split(QLatin1Char(' '), Qt::SkipEmptyParts);
  if (words.isEmpty()) return;
  const QString program = words.takeFirst();
  QProcess::startDetached(program, words);
}

}  // namespace

void VORDLG_IMPL::ontimer(int timer) {
  const int64_t at = now();
  if (closestate != 0) {
    setWindowTitle(QStringLiteral("Stopping Queues"));
    if (closestate == 1 && at - closetime >= 2 * perffrequency) {
      // State 2 goes in before stopall: a tick delivered while the shutdown runs then finds
      // neither 0 nor 1 and cannot start it again.
      closestate = 2;
      stopall();
      closestate = 3;
    }
    return;
  }
  if (uniquemutex == nullptr) {
    // An inactive instance only polls the Coexistence key.
    if (timer == 2) coexistencepoll();
    return;
  }
  switch (timer) {
    case 0: timer0(at); break;
    case 1: timer1(at); break;
    case 2: timer2(); break;
    case 3: timer3(at); break;
    default: break;
  }
}

void VORDLG_IMPL::timer0(int64_t) {
  VORTHANE* core = thecore;
  if (facade == nullptr || core == nullptr) return;
  facade->periodic();
  // The control mailslot: one message a tick.
  if (const char* command = readcommandmailslot()) {
    if (std::strncmp(command, "NEWIMAGE", 8) == 0) {
      consolestate.newstripimage = 1;
    } else if (std::strncmp(command, "VFDUPDATE", 9) == 0) {
      consolestate.loadingimages = 0;
      consolestate.refreshworkstrips();
    }
  }
  if (consolestate.loadingimages) consolestate.refreshworkstrips();
  // The two desktop tools the system pages started.
  struct TOOL {
    TOOLPROCESS* process;
    int page;
  };
  TOOL tools[] = {{&touchtool(), 37}, {&displaytool(), 36}};
  for (TOOL& tool : tools) {
    if (tool.process->pid() <= 0 || !tool.process->ended()) continue;
    // A tool's end moves the display only while its own page still shows; after a page change
    // nothing is touched.
    if (consolestate.page == tool.page) {
      consolestate.page = 1;
      consolestate.fmode = 1;
      core->resetsyspage();
      core->showpage(2);
    }
  }
  if (lockfault.load()) {
    core->reporterror(23, "Internal error -- please report.", 0);
    lockfault = 0;
  }
  // The DAW discovery pass and the own announcement.
  if (hello != nullptr) discoverypass(*core, *hello, now(), [this] { saveparms(); });
  // The wake key, at most once a minute.
  const int64_t wakeat = now();
  // A request within the minute is not lost, as wakerequest stays set until served: one made 10
  // seconds after a press waits until more than 60 have passed.
  if (consolestate.wakesent && wakeat - consolestate.waketime > 60 * perffrequency)
    consolestate.wakesent = 0;
  if (consolestate.wakerequest.load() && !consolestate.wakesent) {
    presswakekey();
    if (AOBJECT* awake = object(typeofpath("DOVRASTATE/AWAKE")))
      awake->change(awake->getvalue() == 0 ? 1 : 0, SRC_UI);
    consolestate.waketime = wakeat;
    consolestate.wakerequest = 0;
    consolestate.wakesent = 1;
  }
}

void VORDLG_IMPL::timer1(int64_t at) {
  VORTHANE* core = thecore;
  if (core == nullptr) return;
  // The mark is taken before the redraw, so one set while the views refresh is kept for the next
  // tick.
  if (core->eqdirty.exchange(0) != 0)
    if (AOBJECT* graph = object(typeofpath("SELECT/EQGRAPH"))) graph->refreshviews(SRC_UI, false);
  for (int n = 0; n < 2; n++)
    if (core->dyndirty[n].exchange(0) != 0)
      if (AOBJECT* graph = object(typeofpath("SELECT/DYN/DYNGRAPH"), n))
        graph->refreshviews(SRC_UI, false);
  if (consolestate.automodesel != 6) consolestate.refreshleds();
  const int groups = core->countobjects(typeofpath("POSTPANEL/GROUP0"));
  for (int n = 0; n < groups; n++) consolestate.postpaneltext(n, true);
  if ((consolestate.hidemask & 14) != 0 && at - consolestate.hidetime.load() > 2 * perffrequency) {
    // 14 is 2 + 4 + 8, one bit for each object below: a mask of 6 hides the dim and volume objects
    // and leaves the snap one alone.
    const int mask = consolestate.hidemask;
    if (mask & 2)
      if (AOBJECT* o = object(typeofpath("XPORT/DIM"))) o->setvisible(false, nullptr);
    if (mask & 4)
      if (AOBJECT* o = object(typeofpath("XPORT/VOLUMEDB"))) o->setvisible(false, nullptr);
    if (mask & 8)
      if (AOBJECT* o = object(typeofpath("MONLOWER/SNAP"))) o->setvisible(false, nullptr);
    consolestate.hidelabels(14, false);
  }
  if (consolestate.fmode == 79)
    if (AOBJECT* active = object(typeofpath("ANCIL/UPPER/ACTIVEVAL")))
      if (active->gettouched() != 1) active->operate(active->range / 2, SRC_UI);
  // While this hold is set timer3 leaves the meters undecayed; it runs out after more than three
  // seconds.
  if (consolestate.meterhold.load() && at - consolestate.meterholdtime.load() > 3 * perffrequency)
    consolestate.meterhold = 0;
}

void VORDLG_IMPL::timer2() {
  if (facade != nullptr) facade->tick();
  if (altletter != 0) {
    const char letter = altletter;
    // Cleared before the command runs, so a tick during a long command cannot run it twice and a
    // letter set meanwhile is kept.
    altletter = 0;
    altcommand(letter);
  }
}

void VORDLG_IMPL::timer3(int64_t at) {
  VORTHANE* core = thecore;
  if (core == nullptr || facade == nullptr) return;
  if (ENGINE_IFACE* engine = core->engine.load(std::memory_order_acquire)) {
    ENGINEMETER buffer[2][16] = {};
    switch (workingconfig.enginefilekind) {
      case 1:
        for (int line = 0; line < 2; line++) {
          engine->getmeters(line, 4, buffer[line], 0, 16);
          facade->setchannelvalues(line, 0, buffer[line], 0, 16);
        }
        break;
      case 3:
      case 6:
        engine->getmeters(0, 4, buffer[0], 0, 16);
        engine->getmeters(1, 4, buffer[1], 0, 16);
        break;
      case 5:
      case 10:
      case 13:
        engine->getmeters(0, 4, buffer[0], 0, 16);
        break;
      default:
        break;
    }
  }
  if (!consolestate.scanmode && !consoleoptions.nometerdrop && !consolestate.meterhold.load())
    facade->decaymeters();
  consolestate.meterpeaks();
  const int32_t lock = consolestate.chanlock.load();
  if ((lock & 2) != 0 && at - consolestate.chanlocktime.load() >= perffrequency) {
    // The key handlers write the word without a lock: a change that slips in between is
    // taken up by the next exchange, so only bit value 2 is cleared.
    int32_t expect = consolestate.chanlock.load();
    for (;;) {
      const int32_t seen = consolestate.chanlock.exchange(expect & ~2);
      if (seen == expect) break;
      expect = seen;
    }
    const int32_t left = expect & ~2;
    if (AOBJECT* chnum = object(typeofpath("SELECT/CHNUM")))
      chnum->setviewstate(SRC_INTERN, consolestate.ischanlocked() ? 2 : 0);
    if (AOBJECT* chanlock = object(typeofpath("SELECT/CHANLOCK")))
      chanlock->change(left != 0 ? 1 : 0, SRC_UI);
    if (consolestate.selchan.number >= 0) {
      // Indexed by selchan.type, 0 mix to 3 master, so the order must not change; the range test
      // below keeps other types out of the table.
      static constexpr int LOCKED[] = {typeofpath("MIX/CHAN/LOCKED"), typeofpath("BUS/CHAN/LOCKED"),
                                       typeofpath("AUX/CHAN/LOCKED"),
                                       typeofpath("MASTER/CHAN/LOCKED")};
      const int type = consolestate.selchan.type;
      if (type >= 0 && type < 4)
        if (AOBJECT* locked = object(LOCKED[type], consolestate.selchan.number))
          locked->change(consolestate.chanlock.load(), SRC_UI);
    }
  }
}

// ---- Close ----

void VORDLG_IMPL::postclose() {
  // Queued, so the close runs from the event loop after the present handler has returned; with
  // this as context, Qt drops the call if the window is gone by then.
  QMetaObject::invokeMethod(this, [this] { onclose(); }, Qt::QueuedConnection);
}

void VORDLG_IMPL::onclose() {
  if (ended) return;
  // Either endnow asked for an end without stages or stopall has finished, so only the last step
  // is left.
  if (closing || closestate == 3) {
    finishclose();
    return;
  }
  if (confirmclose) {
    if (plat::messagebox("Close Korvo AV Interface ?", CAPTION, BOXOKCANCEL) != BOXANSWEROK)
      return;
    consolestate.changeset(-1);
  }
  if (thecore != nullptr) {
    trace("---- Closing flag set ----");
    thecore->closing = 1;
  }
  closetime = now();
  closestate = 1;
}

void VORDLG_IMPL::finishclose() {
  if (ended) return;
  ended = true;
  for (QTimer& t : timers) t.stop();
  // programversion is a fixed buffer, not a heap copy, and stays as it is: threads still
  // ending and the last title or trace may read it, and nothing is freed at this point.
  if (logfile != nullptr) {
    std::fclose(logfile);
    logfile = nullptr;
  }
  // The hooks let go of the dialog before it is freed; the other way round parmdialogptr would
  // still point at a deleted object.
  installparmdialog(nullptr);
  parmdialog.reset();
  done(0);
}

void VORDLG_IMPL::stopall() {
  if (stopcount.fetch_add(1) > 0) return;  // once, even when several timers see the time
  if (facade != nullptr) {
    setWindowTitle(QStringLiteral("Stopping Threads"));
    setguiblocked(true);
    const bool stopped = facade->shutdown();
    setguiblocked(false);
    if (!stopped) {
      logstamped("Threads did not stop: the core is left");
      // teskshell leaves through _Exit on this code, without static destructors, because threads
      // may still use what those free.
      exitcode = EXIT_THREADSLEFT;
    }
    delete facade;
    facade = nullptr;
  }
  deletehello(hello, threadendlimit());  // its threads stopped with the core's
  hello = nullptr;
  if (poweroff) runpoweroff();
  // The queued onclose runs after ontimer has set closestate to 3, which sends it to finishclose
  // rather than back to the question.
  postclose();
}

void VORDLG_IMPL::closeEvent(QCloseEvent* event) {
  // An accepted close would hide the window at once; it stays until finishclose ends the dialog.
  event->ignore();
  onclose();
}

// Escape in a QDialog lands here; before the stages are over it must not end the window with the
// core still running.
void VORDLG_IMPL::reject() {
  if (closing || closestate == 3) QDialog::reject();
}

void VORDLG_IMPL::accept() {}

// ---- Stop signals ----

bool VORDLG_IMPL::takependingsignal() {
  if (stopsignalnumber != 0) return true;
  const int signal = takestopsignal();
  if (signal == 0) return false;
  stopsignalnumber = signal;
  logstamped("Stop signal %d", signal);
  return true;
}

void VORDLG_IMPL::stopsignal(int signal) {
  if (signal == 0 || handledsignal) return;  // later signals are ignored
  if (stopsignalnumber == 0) {
    stopsignalnumber = signal;
    logstamped("Stop signal %d", signal);
  }
  cancelopenbox();
  // handledsignal stays false on this path, so a later call can still close in stages once the
  // core runs.
  if (!corestarted) {
    // Before the core runs the window ends at once; a start-up still running ends it itself.
    if (startended) endnow();
    return;
  }
  handledsignal = true;
  // Close without asking: the set saved, then both stages.
  if (closestate == 0) consolestate.changeset(-1);
  confirmclose = false;
  onclose();
  // The stages advance only in ontimer, so without any running timer the close would stay at state
  // 1.
  if (setup.armtimers && !timers[0].isActive()) timers[0].start();
}

void VORDLG_IMPL::endnow() {
  // With closing set the queued onclose skips the question and both stages.
  closing = true;
  postclose();
}
