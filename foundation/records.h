// The process-wide configuration records. CONFIGVALUES exists twice: the edited values, to
// which the rows of the parameter table point, and the working values, which the main window
// copies from the edited ones when a configuration is accepted and which the rest of the
// program reads. CONSOLEOPTIONS holds the options of the remaining parameter rows. Every
// member starts at the value the system runs with until a parameter file is loaded; members
// not given a start value below start at 0, false or the empty text.
//
// The records are written by the main window's thread only (start-up, parameter dialog,
// system pages) and read by every thread without a lock; the options the system-page keys
// write from the key threads are atomic.
#pragma once

#include <cstdint>

#include "foundation/astring.h"
#include "foundation/atomicfield.h"

struct CONFIGVALUES {
  ASTRING comment;             // row "Comment"
  int videostart = -1;         // first value "Video Player Out" sends to the video player
  uint32_t micpreaddr = 0xFFFFFFFFu;  // mic-preamp OSC destination (UDP 7010); broadcast
  int monitorport = 1;         // n of the monitor controller's serial port "COM%d"
  int recorderlayers = 3;      // recorder layers (1 or 3)
  uint8_t postpanel = 1;       // post-panel strip texts and the post panel's group keys

  int enginefilekind = 0;      // selects the engine description file (0-19, 19 = COM)
  int enginekind = 0;          // derived: 0 LGC, 3 PMX (7, 11, 12, 15 fold into it), 10 GNX, 13 STP, ...
  int extbaylayout = 0;        // extension-bay layout 0-7
  uint32_t extbayaddr = 0;     // extension-bay IPv4 address
  int videoset = 0;            // "video_%d.xmc" when not 0
  int gpioset = 0;             // "gpio_%d.xmc" when not 0
  int monitorkind = 0;         // 0 none, 1 the supported monitor controller
  int videokind = 0;           // 0 none, 1 the supported video player
  int micprekind = 0;          // 0 none, 1 the supported mic preamps
  uint8_t gpioon = 0;          // compile the GPIO file
  uint8_t laststate = 0;       // read "config\laststate.icf" at start-up
  uint8_t makelogfile = 0;     // "Debug: make log file~": open "logfile.log"
  uint8_t zembo = 0;           // the console is a Zembo console
  int startpage = 0;           // 2: the page reset opens page 1/2
  uint8_t groupnotify = 0;     // group notification of the plug-in host bindings
};

struct CONSOLEOPTIONS {
  uint8_t hidecursor = 0;          // "Hide mouse cursor"
  uint8_t singleshotgroup = 1;     // "Single-shot group recall"
  uint8_t nocloseups = 1;          // "Showcode: disable close-up pages"
  uint8_t ergospread = 1;          // "Recall MonORV view with \nergonomic spread"
  uint8_t lockworkhui = 0;         // "Lock work channels \nto first HUI device"
  uint8_t autopluginwindow = 1;    // "Auto-control plugin window\nvisibility"
  uint32_t engineip = 0;           // engine IP address of the fixed DAW choice
  int meterdrop = 8;               // "Meter drop time \n(msec per step)"
  int peak2hold = 20;              // "Peak2 hold time \n(units of 0.1 secs)"
  int engineactivity = 6;          // "Engine activity timeout \n(secs, if applicable)"
  int namepos = 24;                // "Channel name position \n(0= top)"
  int brightness = 100;            // "Display brightness %"
  int banksize = 2;                // "Channel bank size \n(units of 4 channels)"
  int diskwarn = 10;               // "Disk free space warning threshold \n(Mbytes)"
  int locatorhold = 10;            // "Locator hold time \n(units of 0.1 secs)"
  int talkhold = 5;                // "Talk/Slate hold time \n(units of 0.1 secs)"
  int meterred = 52;               // "LED meters red position"
  int meteryellow = 28;            // "LED meters yellow position"
  int huidelay = 100;              // "HUI delay factor~ \n(msec)"
  uint8_t enginestate = 1;         // set from the state the engine reports
  uint32_t tmtrdecay = 4;          // timometer decay period of a Zembo console, seconds

  uint8_t uncheckedengine = 0;     // "Debug: unchecked engine access to console data"
  int peak1hold = 0;               // "Peak1 hold time \n(seconds) (0=forever)"
  uint8_t vfdeq = 0;               // "Display EQ/Dyn on VFD"
  int peakheadroom = 0;            // peak warning headroom, dB
  uint8_t aux18 = 0;               // "18 aux sends \n(3 banks of 6)"
  uint8_t strippics = 0;           // strip-picture option
  uint8_t panref = 0;              // pan pick-up option

  // ---- Options the system-page option keys (SYSPAGE/MIXLABELS to PLAYPLAYALT) write ----
  // A key handler writes them on its thread while output and behaviour threads read them:
  // each is atomic.
  ATOMICFIELD<uint8_t> vfdname = 0;      // "Display channel name on VFD" (MIXLABELS)
  ATOMICFIELD<int> vfdfaderdb = 0;       // "Display fader dB on VFD": 0 "Off", 1 "Replace
                                         // Name", 2 "Under Name" (DBDISPLAY)
  ATOMICFIELD<uint8_t> eqwindows = 0;    // EQ windows follow the selected channel (EQWINDOWS)
  ATOMICFIELD<uint8_t> shelfband = 0;    // "Shelf buttons changes \nselected EQ band"
                                         // (EQBANDCHG)
  ATOMICFIELD<uint8_t> shuttlewind = 1;  // "Rewind / Fast Forward \nusing Shuttle"
                                         // (SHUTTLEWIND)
  ATOMICFIELD<uint8_t> injectatm = 0;    // "Inject sets channel \nautomation mode"
                                         // (FADERATMXCL)
  ATOMICFIELD<uint8_t> volumeguard = 0;  // the volume knob is disabled until it is moved well
                                         // away from where it was left (VOLUMEKNOBDIS)
  ATOMICFIELD<uint8_t> mixpix = 1;       // strip pictures on the work strips (MIXPIX)
  ATOMICFIELD<uint8_t> dawfollows = 1;   // "DAW follows active channel" (HILITESTRIP)
  ATOMICFIELD<uint32_t> playplayalt = 0; // the alternative play-play user (PLAYPLAYALT)
};

// The process-wide instances, built by static initialisation before the program's own code
// runs, in this order: working values, options, edited values, views file name.
extern CONFIGVALUES workingconfig;
extern CONSOLEOPTIONS consoleoptions;
extern CONFIGVALUES editedconfig;
// The views file ".\tesk_a_%.256s.ini" of the engine code, set by the debug window; the view
// windows keep their positions there. Empty at start.
extern ASTRING viewsinifile;
