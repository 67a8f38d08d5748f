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
#include "foundation/critsect.h"

// ---- Configuration parameters: the engine GUID type and the parameter lock ----
// A 16-byte GUID in its memory layout (the first three fields little-endian): a built-in
// engine's GUID carries the engine type in data1 and zeros elsewhere; a registered engine
// server's is its CLSID.
struct ENGINEGUID {
  uint32_t data1 = 0;
  uint16_t data2 = 0;
  uint16_t data3 = 0;
  uint8_t data4[8] = {};
  friend bool operator==(const ENGINEGUID&, const ENGINEGUID&) = default;
};
static_assert(sizeof(ENGINEGUID) == 16);

struct CONFIGVALUES {
  ASTRING comment;             // row "Comment"
  int videostart = -1;         // first value "Video Player Out" sends to the video player
  int recorderlayers = 3;      // recorder layers (1 or 3)
  uint8_t postpanel = 1;       // post-panel strip texts and the post panel's group keys

  int enginefilekind = 0;      // derived: the engine description file (0-19, 19 = COM); the
                               // types 7, 11, 12 and 15 fold into 3 (PMX)
  int enginekind = 0;          // derived: the engine type; engine code, name and build name
  int extbaylayout = 0;        // extension-bay layout 0-7
  uint32_t extbayaddr = 0;     // extension-bay IPv4 address
  int videoset = 0;            // "video_%d.xmc" when not 0
  int gpioset = 0;             // "gpio_%d.xmc" when not 0
  // ---- Outside devices: the Common values MonitorType, MonitorPort, VideoType, VideoIP,
  // MicPreType and MicPreIP (the start values below when missing). Addresses are IPv4 in
  // host order. ----
  int monitorkind = 0;         // 0 none, 1 the supported monitor controller
  int monitorport = 1;         // n of the monitor controller's serial port "COM%d"
  int videokind = 0;           // 0 none, 1 the supported video player
  uint32_t videoaddr = 0;      // the video player (TCP 36880)
  int micprekind = 0;          // 0 none, 1 the supported mic preamps
  uint32_t micpreaddr = 0xFFFFFFFFu;  // the mic preamps: OSC sent to UDP 7010, taken from it
  uint8_t gpioon = 0;          // compile the GPIO file
  uint8_t laststate = 0;       // read "config\laststate.icf" at start-up
  uint8_t makelogfile = 0;     // "Debug: make log file~": open "logfile.log"
  uint8_t zembo = 0;           // the console is a Zembo console
  int startpage = 0;           // 2: the page reset opens page 1/2
  uint8_t groupnotify = 0;     // group notification of the plug-in host bindings

  // ---- Configuration parameters: the values of the parameter rows, what follows from
  // them (derive) and the shared Common key (foundation/configvalues.cpp) ----
  int consolesize = 0;         // derived: 8, 16 or 24 strips
  int recorderchannels = 0;    // derived: channels of the recorder type (240, 48 or 72)
  int vfdoffset = 0;           // derived: 8 for model 0, else 0
  int screenrotation = 0;      // "Screen rotation multiple of 90deg.~": quarter turns 0..3
  int engineversion = 0;       // derived: 7020, 5070, 6000 or 0
  uint8_t tolmar = 0;          // derived: the engine type is one of the Tolmar engines
  int keyset = 0;              // "Edit bay configuration \n(0=standard)~": predefined when not 0
  int skin = 0;                // "Skin version~"
  int recordertype = 0;        // "Orv type~": 0 no recorder, 1 48-channel, 2 72-channel
  int faderstrips = 0;         // derived: strips of the fader panels (8, 16 or 24)
  uint32_t screensaver = 0;    // "Screen saver delay ...~" and the desktop: minutes, 0 off
  int model = 0;               // "Model Number~" and Common RawModel: 0..2
  int enginetype = 0;          // derived: the engine GUID's first word limited to 0..19
  ENGINEGUID engineguid;       // "Engine type~": GUID of the chosen engine-name entry

  // Recomputes the derived fields from the parameter values. Caller's thread; the
  // parameter lock is taken.
  void derive();
  // Reads the Common key (extension-bay layout, RawModel, ExtBayIP, the device values) and
  // the desktop's screen-saver values (the X display's timeout where a display opens, else
  // the desktop key) into the record; a missing key leaves its fields, but a device value
  // missing (or its whole key) gives 0.
  void loadcommon();
  // Writes the layout, model, address and device values to the Common key (created when
  // missing) and the screen-saver minutes to the X display's screen saver where a display
  // opens (at once), else to the desktop key when it exists.
  void savecommon() const;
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
  // Set from the lower ancillary panel's firmware on "Hardware In", read by the key
  // threads: atomic.
  ATOMICFIELD<uint8_t> panref = 0;        // pan pick-up option
  // On by default: a panel whose firmware never reports the option still gets working layer
  // keys; a panel that reports it off turns them off.
  ATOMICFIELD<uint8_t> orvlayerkeys = 1;  // recorder layer keys other than the first act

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

  // ---- Configuration parameters: options of the parameter rows not listed above ----
  uint8_t touchupsidedown = 0;     // "Screen touch sensor upside down"
  uint32_t autosave = 0;           // "Autosave time \n(minutes, if non-zero)"
  uint32_t aliasip = 0;            // "Aliased return IP address \n(if not 0.0.0.0)"
  int dawchoice = 0;               // "DAW choice (auto,manual,fixed)"
  uint32_t dawip = 0;              // "Chosen DAW IP address" (network byte order)
  int64_t dawmac = 0;              // "Chosen DAW physical address" (48 bits)
  uint8_t injectrange = 0;         // "Inject range rather than \ninject swap"
  uint8_t injectfader = 0;         // "Inject + Fader \ninjects channel"
  uint8_t chairright = 0;          // "Chair to right of finger"
  uint8_t autopaging = 0;          // "MonORV auto-paging"
  uint8_t consolemissing = 0;      // "Debug: console missing"
  uint8_t nometerdrop = 0;         // "Debug: no meter drop"
  uint8_t showviews = 0;           // "Debug: show views initially"
  uint8_t noactiveknob = 0;        // "Debug: disable active knob"
  uint8_t notmtrknob = 0;          // "Debug: disable timometer decay knob"
  uint8_t noparmrequests = 0;      // "Debug: suppress engine parameter requests"
  uint8_t noconnectdialog = 0;     // "Debug: suppress engine connect dialog"
  // Read by "Local Engine Out" at each pass while the parameter dialog may write it: atomic.
  ATOMICFIELD<uint32_t> groupdelay = 0;  // "Debug: delay for grouping engine controls (msec)"
  uint8_t showdawips = 0;          // "Debug: show DAW IP addresses in chooser page"
  uint8_t newgraph = 0;            // "Showcode: newgraph displays"
  uint8_t logmessages = 0;         // "Showcode: log Windows message processing"

  // ---- The "All Button" sweep ----
  // Milliseconds between two recorder strips of a sweep; 0 (no parameter row offers it):
  // the MONLOWER/ALL key acts on every strip at once and no sweep runs. Read by "All Button".
  ATOMICFIELD<int> allbuttonpace = 0;
};

// The process-wide instances, built by static initialisation before the program's own code
// runs, in this order: working values, options, edited values, views file name.
extern CONFIGVALUES workingconfig;
extern CONSOLEOPTIONS consoleoptions;
extern CONFIGVALUES editedconfig;
// ---- Configuration parameters ----
// The parameter lock: held while the parameter table reads or writes the values its rows
// are bound to (the edited values and the options), while a parameter file is read or
// written and while the edited values are derived or loaded from the Common key. A leaf
// after the console lock: nothing that takes another lock runs under it.
extern CRITSECT parmlock;
// The views file ".\tesk_a_%.256s.ini" of the engine code, set by the debug window; the view
// windows keep their positions there. Empty at start.
extern ASTRING viewsinifile;
