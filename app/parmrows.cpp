// The rows of this program's configuration-parameter table, in table order.
#include "app/parmtable.h"
#include "foundation/configvalues.h"

namespace {

// Shorthands for the flag sets used in the table. They go unchanged into the flags of a row: TZ
// carries both bits, and a row that needs neither passes 0.
constexpr uint32_t T = PARMFLAG_TOLMAR;
constexpr uint32_t Z = PARMFLAG_ZEMBO;
constexpr uint32_t TZ = PARMFLAG_TOLMAR | PARMFLAG_ZEMBO;

// Page numbers 0 to 6 in the order written here, which is not the order of the table: METERING (4)
// rows stand there before INTERFACE (1) rows. The enum is unscoped so that a name converts by
// itself to the int32_t page argument. A name inserted in the middle shifts the number of every
// page after it.
enum : int32_t { HARDWARE, INTERFACE, ENGINE, VFD, METERING, TRANSPORT, DEBUG };

// The position of a name is the value kept in the configuration, 0 for "Off" to 2 for "Under
// Name", so reordering the names changes what stored values mean. The row using them passes 2 as
// its maximum; that number has to follow when a name is added or removed, because the lookup in
// PARMTABLE::choicename does not know the array's length.
constexpr const char* FADERDBNAMES[] = {"Off", "Replace Name", "Under Name"};

// Base of the other builders, constexpr so that the whole table can be constant data. It leaves
// names and entries alone; choice and engine set those on the copy they get back. The accession,
// not the place in the table, identifies a value in the parameter file, so rows can move freely,
// but a nonzero accession must stay unique and must not be given to a different parameter.
constexpr CONFIGPARM row(uint32_t accession, PARMFIELD field, const char* description, int32_t type,
                         double minimum, double maximum, int32_t page, uint32_t flags) {
  CONFIGPARM r;
  r.accession = accession;
  r.field = field;
  // Only the pointer is kept, so the text must outlive the table, as a string literal does. The
  // readable list finds a row by this text: after a change of wording, a list that still has the
  // old description is refused at that line.
  r.description = description;
  r.type = type;
  r.flags = flags;
  // The limits are inclusive and their meaning depends on the type: a range for numbers, the first
  // and last index for choices, and for a string the maximum is its greatest length, 50 for
  // "Comment". A double holds whole numbers exactly up to 2^53, so 281474976710655 (2^48 - 1) for
  // the physical address loses nothing.
  r.minimum = minimum;
  r.maximum = maximum;
  r.page = page;
  return r;
}

// The maximum is the last valid index and not the number of names: 2 means three choices, 0, 1 and
// 2. The minimum is fixed at 0 because a text that matches no name falls back to index 0.
constexpr CONFIGPARM choice(uint32_t accession, PARMFIELD field, const char* description,
                            const char* const* names, double maximum, int32_t page,
                            uint32_t flags) {
  CONFIGPARM r = row(accession, field, description, PTYPE_SELECT, 0, maximum, page, flags);
  // The array is shared, not copied, and must have a non-null or null entry for each index up to
  // the maximum; a null entry reads as an empty name.
  r.names = names;
  return r;
}

// A row for display only, with an empty field and accession 0. Many headings can share that 0,
// since accessionunique leaves zeros out. A description of " " gives a blank line that still
// counts in rowatposition, which passes over only null and empty descriptions.
constexpr CONFIGPARM heading(const char* description, int32_t page) {
  return row(0, PARMFIELD{}, description, PTYPE_HEADING, 0, 0, page, 0);
}

// The limits are 0 and 0 because nothing reads them for a boolean: its text is judged by the first
// letter alone and its range text is fixed.
constexpr CONFIGPARM flag(uint32_t accession, PARMFIELD field, const char* description,
                          int32_t page, uint32_t flags) {
  return row(accession, field, description, PTYPE_BOOL, 0, 0, page, flags);
}

// The maximum given here is only the starting value. PARMTABLE::setenginemaximum replaces it in
// the table's own copy of the row once the number of servers is known.
constexpr CONFIGPARM engine(uint32_t accession, PARMFIELD field, const char* description,
                            double maximum, int32_t page, uint32_t flags) {
  CONFIGPARM r = row(accession, field, description, PTYPE_GUID, 0, maximum, page, flags);
  // This pointer does two jobs: it supplies the names and GUIDs of the choices, and
  // setenginemaximum compares it with enginetable.data() to recognise the rows whose maximum it
  // must adjust.
  r.entries = enginetable.data();
  return r;
}

}  // namespace

// Constant data, built before any code runs.
constinit const CONFIGPARM parmrows[PARMROWS] = {
    row(1, bindfield(editedconfig.comment), "Comment", PTYPE_STRING, 0, 50, HARDWARE, 0),
    choice(22, bindfield(editedconfig.model), "Model Number~", modelnames, 2, HARDWARE, T),
    choice(65, bindfield(editedconfig.recordertype), "Orv type~", recordernames, 2, HARDWARE, T),
    flag(10, bindfield(consoleoptions.hidecursor), "Hide mouse cursor", HARDWARE, TZ),
    row(54, bindfield(editedconfig.skin), "Skin version~", PTYPE_UINT, 0, 2, HARDWARE, T),
    row(8, bindfield(editedconfig.screenrotation), "Screen rotation multiple of 90deg.~",
        PTYPE_UINT, 0, 3, HARDWARE, 0),
    flag(17, bindfield(consoleoptions.touchupsidedown), "Screen touch sensor upside down", HARDWARE,
         0),
    heading(" ", ENGINE),
    row(40, bindfield(consoleoptions.autosave), "Autosave time \n(minutes, if non-zero)",
        PTYPE_UINT, 0, 60, HARDWARE, TZ),
    row(45, bindfield(consoleoptions.diskwarn), "Disk free space warning threshold \n(Mbytes)",
        PTYPE_UINT, 0, 1000, HARDWARE, 0),
    row(53, bindfield(editedconfig.keyset), "Edit bay configuration \n(0=standard)~", PTYPE_UINT, 0,
        9, HARDWARE, T),
    flag(52, bindfield(editedconfig.gpioon), "Enable general purpose I/O~", HARDWARE, T),
    row(59, bindfield(editedconfig.gpioset), "General purpose I/O configuration \n(0=standard)~",
        PTYPE_UINT, 0, 9, HARDWARE, T),
    heading(" ", ENGINE),
    engine(25, bindfield(editedconfig.engineguid), "Engine type~", 19, ENGINE, TZ),
    row(28, bindfield(consoleoptions.engineip), "Engine IP address \n(for \"fixed\" mode)",
        PTYPE_IP, 0, 0, ENGINE, TZ),
    row(51, bindfield(consoleoptions.aliasip), "Aliased return IP address \n(if not 0.0.0.0)",
        PTYPE_IP, 0, 0, ENGINE, TZ),
    row(110, bindfield(consoleoptions.dawchoice), "DAW choice (auto,manual,fixed)", PTYPE_INT, 0, 2,
        ENGINE, 0),
    row(111, bindfield(consoleoptions.dawip), "Chosen DAW IP address", PTYPE_IP, 0, 0, ENGINE, 0),
    row(113, bindfield(consoleoptions.dawmac), "Chosen DAW physical address", PTYPE_INT64, 0,
        281474976710655.0, ENGINE, 0),
    row(32, bindfield(consoleoptions.engineactivity),
        "Engine activity timeout \n(secs, if applicable)", PTYPE_UINT, 0, 600, ENGINE, TZ),
    row(101, bindfield(consoleoptions.huidelay), "HUI delay factor~ \n(msec)", PTYPE_UINT, 50, 1000,
        ENGINE, TZ),
    flag(109, bindfield(consoleoptions.autopluginwindow), "Auto-control plugin window\nvisibility",
         ENGINE, TZ),
    heading(" ", VFD),
    flag(24, bindfield(consoleoptions.vfdname), "Display channel name on VFD", VFD, T),
    row(34, bindfield(consoleoptions.namepos), "Channel name position \n(0= top)", PTYPE_UINT, 0,
        24, VFD, T),
    choice(36, bindfield(consoleoptions.vfdfaderdb), "Display fader dB on VFD", FADERDBNAMES, 2,
           VFD, T),
    flag(58, bindfield(consoleoptions.vfdeq), "Display EQ/Dyn on VFD", VFD, T),
    row(72, bindfield(consoleoptions.brightness), "Display brightness %", PTYPE_UINT, 0, 100, VFD,
        T),
    heading(" ", METERING),
    row(39, bindfield(consoleoptions.meterdrop), "Meter drop time \n(msec per step)", PTYPE_UINT, 8,
        100, METERING, TZ),
    row(79, bindfield(consoleoptions.peak1hold), "Peak1 hold time \n(seconds) (0=forever)",
        PTYPE_UINT, 0, 300, METERING, TZ),
    row(80, bindfield(consoleoptions.peak2hold), "Peak2 hold time \n(units of 0.1 secs)",
        PTYPE_UINT, 0, 100, METERING, TZ),
    row(87, bindfield(consoleoptions.meterred), "LED meters red position", PTYPE_INT, 0, 52,
        METERING, T),
    row(88, bindfield(consoleoptions.meteryellow), "LED meters yellow position", PTYPE_INT, 0, 52,
        METERING, T),
    row(93, bindfield(consoleoptions.peakheadroom), "Peak warning headroom \n(dB)", PTYPE_INT, 0,
        30, METERING, TZ),
    heading(" ", INTERFACE),
    flag(103, bindfield(consoleoptions.ergospread), "Recall MonORV view with \nergonomic spread",
         INTERFACE, TZ),
    flag(78, bindfield(consoleoptions.dawfollows), "DAW follows active channel", INTERFACE, 0),
    flag(105, bindfield(consoleoptions.lockworkhui), "Lock work channels \nto first HUI device",
         INTERFACE, TZ),
    flag(84, bindfield(consoleoptions.injectrange), "Inject range rather than \ninject swap",
         INTERFACE, TZ),
    flag(60, bindfield(consoleoptions.injectatm), "Inject sets channel \nautomation mode",
         INTERFACE, TZ),
    flag(70, bindfield(consoleoptions.injectfader), "Inject + Fader \ninjects channel", INTERFACE,
         TZ),
    flag(81, bindfield(consoleoptions.singleshotgroup), "Single-shot group recall", INTERFACE, TZ),
    flag(106, bindfield(consoleoptions.chairright), "Chair to right of finger", INTERFACE, TZ),
    row(69, bindfield(consoleoptions.talkhold), "Talk/Slate hold time \n(units of 0.1 secs)",
        PTYPE_UINT, 2, 20, INTERFACE, TZ),
    flag(57, bindfield(consoleoptions.shelfband), "Shelf buttons changes \nselected EQ band",
         INTERFACE, T),
    row(62, bindfield(consoleoptions.banksize), "Channel bank size \n(units of 4 channels)",
        PTYPE_UINT, 1, 6, INTERFACE, T),
    flag(86, bindfield(consoleoptions.autopaging), "MonORV auto-paging", INTERFACE, 0),
    flag(64, bindfield(consoleoptions.aux18), "18 aux sends \n(3 banks of 6)", INTERFACE, 0),
    row(104, bindfield(editedconfig.screensaver),
        "Screen saver delay \n(minutes, 0=off, must reboot)~", PTYPE_UINT, 0, 1000, INTERFACE, TZ),
    heading(" ", TRANSPORT),
    row(67, bindfield(consoleoptions.locatorhold), "Locator hold time \n(units of 0.1 secs)",
        PTYPE_UINT, 5, 50, TRANSPORT, TZ),
    flag(35, bindfield(consoleoptions.shuttlewind), "Rewind / Fast Forward \nusing Shuttle",
         TRANSPORT, TZ),
    heading(" ", DEBUG),
    heading("*******************************", DEBUG),
    heading("Debug flags (normally FALSE or 0) ...", DEBUG),
    heading(" ", DEBUG),
    flag(4, bindfield(consoleoptions.consolemissing), "Debug: console missing", DEBUG, 0),
    flag(5, bindfield(consoleoptions.nometerdrop), "Debug: no meter drop", DEBUG, 0),
    flag(11, bindfield(consoleoptions.showviews), "Debug: show views initially", DEBUG, 0),
    flag(15, bindfield(consoleoptions.noactiveknob), "Debug: disable active knob", DEBUG, 0),
    flag(16, bindfield(consoleoptions.notmtrknob), "Debug: disable timometer decay knob", DEBUG, 0),
    flag(20, bindfield(editedconfig.makelogfile), "Debug: make log file~", DEBUG, TZ),
    flag(26, bindfield(consoleoptions.noparmrequests), "Debug: suppress engine parameter requests",
         DEBUG, 0),
    flag(31, bindfield(consoleoptions.noconnectdialog), "Debug: suppress engine connect dialog",
         DEBUG, 0),
    flag(33, bindfield(consoleoptions.uncheckedengine),
         "Debug: unchecked engine access to console data", DEBUG, T),
    row(48, bindfield(consoleoptions.groupdelay),
        "Debug: delay for grouping engine controls (msec)", PTYPE_UINT, 0, 1000, DEBUG, 0),
    flag(112, bindfield(consoleoptions.showdawips), "Debug: show DAW IP addresses in chooser page",
         DEBUG, 0),
    flag(43, bindfield(consoleoptions.newgraph), "Showcode: newgraph displays", DEBUG, 0),
    flag(55, bindfield(consoleoptions.nocloseups), "Showcode: disable close-up pages", DEBUG, T),
    flag(76, bindfield(consoleoptions.logmessages), "Showcode: log Windows message processing",
         DEBUG, 0),
};
