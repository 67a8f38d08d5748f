// The debug window on Qt widgets.
#include "app/debugdlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCursor>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <time.h>

#include <cctype>
#include <cstdlib>
#include <cstdio>
#include <string>

#include "app/kvxconnect.h"
#include "app/vordlg.h"
#include "core/bindview.h"
#include "core/viewobject.h"
#include "core/vorthane.h"
#include "foundation/numtext.h"
#include "foundation/records.h"
#include "foundation/sysutil.h"
#include "foundation/trace.h"
#include "platform/inifile.h"
#include "platform/msgbox.h"
#include "views/views.h"

// Shows trace lines in a list window and lets the user choose category, filter, exclusion and the
// layout of the view windows. Lines enter through debughookaddline into the queue, whose wake
// callback posts drain to the GUI thread, and drain alone adds them to the list. The hooks find
// the window through this pointer, which createdebugwindow sets after construction and
// removedebugwindow clears before deletion. Closing only hides the window. Hovering over the list
// makes debughookread report the output as disabled, so the text under the cursor can be read.
std::atomic<DEBUGDLG*> debugwindowptr{nullptr};

namespace {

// A drain takes batches of lines for at most this long (the last batch and the list's trim
// come on top), then posts itself again: the GUI thread is never busy 20 ms at once.
constexpr int DRAINSLICE_MS = 8;

std::string viewsfile() { return static_cast<const char*>(viewsinifile); }

// A box captioned "KVX Console / Engine".
void showbox(const char* text) { errorbox("%s", text); }

// The desktop's right edge (the largest right edge of all monitors) and its height.
void desktopsize(int* right, int* height) {
  *right = 0;
  *height = 0;
  // Two 1920 pixel wide monitors side by side, at x 0 and x 1920, give a right edge of 3840.
  // Without a screen the result falls back to 1024 by 768.
  for (QScreen* s : QGuiApplication::screens()) {
    const QRect g = s->geometry();
    *right = std::max(*right, g.x() + g.width());
    *height = std::max(*height, g.y() + g.height());
  }
  if (*right == 0) *right = 1024;
  if (*height == 0) *height = 768;
}

}  // namespace

DEBUGDLG::DEBUGDLG(QWidget* owner) : QDialog(owner), queue(DEBUGQUEUEMAX, &DEBUGDLG::wake, this) {
  setWindowTitle(QStringLiteral("Debug Window"));
  setModal(false);
  auto* top = new QVBoxLayout(this);
  auto* row1 = new QHBoxLayout;
  topbox = new QComboBox(this);
  childbox = new QComboBox(this);
  enabledbox = new QCheckBox(QStringLiteral("&Enabled"), this);
  clearbutton = new QPushButton(QStringLiteral("&Clear"), this);
  row1->addWidget(topbox, 1);
  row1->addWidget(childbox, 1);
  row1->addWidget(enabledbox);
  row1->addWidget(clearbutton);
  top->addLayout(row1);
  auto* row2 = new QHBoxLayout;
  filteredit = new QLineEdit(this);
  excledit = new QLineEdit(this);
  row2->addWidget(new QLabel(QStringLiteral("Filter:"), this));
  row2->addWidget(filteredit, 1);
  row2->addWidget(new QLabel(QStringLiteral("Excl:"), this));
  row2->addWidget(excledit, 1);
  top->addLayout(row2);
  list = new QListWidget(this);
  list->setUniformItemSizes(true);
  list->setMouseTracking(true);
  top->addWidget(list, 1);
  top->addWidget(new QLabel(QStringLiteral("Acronym Input"), this));
  acronymedit = new QLineEdit(this);
  acronymedit->setMaxLength(4095);
  top->addWidget(acronymedit);
  auto* row3 = new QGridLayout;
  for (int n = 0; n < 4; n++) {
    viewbuttons[n] = new QPushButton(QStringLiteral("View %1").arg(n), this);
    row3->addWidget(viewbuttons[n], 0, n);
  }
  addbox = new QCheckBox(QStringLiteral("Add"), this);
  lockbox = new QCheckBox(QStringLiteral("Lock"), this);
  syncbutton = new QPushButton(QStringLiteral("Sync"), this);
  flushbutton = new QPushButton(QStringLiteral("Flush"), this);
  row3->addWidget(addbox, 1, 0);
  row3->addWidget(lockbox, 1, 1);
  row3->addWidget(syncbutton, 1, 2);
  row3->addWidget(flushbutton, 1, 3);
  // Buttons without an action, kept for the window's look.
  const char* idle[] = {"EQ Fix", "Flip", "Save", "Load", "OK", "Cancel"};
  // The row is 2 + n / 4 and the column n % 4, so four buttons fill row 2 and the last two start
  // row 3.
  for (int n = 0; n < 6; n++) {
    auto* b = new QPushButton(QString::fromLatin1(idle[n]), this);
    b->setAutoDefault(false);
    row3->addWidget(b, 2 + n / 4, n % 4);
  }
  top->addLayout(row3);
  // QDialog makes its push buttons auto-default, and Return in a line edit would then click one of
  // them.
  for (QPushButton* b : findChildren<QPushButton*>()) b->setAutoDefault(false);

  // Initialisation: the categories, the stored choice, filter and exclusion, "Add".
  for (int c = 0; c < DEBUGCATEGORIES; c++)
    if (debugdepth(c) == 1) topbox->addItem(QString::fromLatin1(debugcategories[c].name), c);
  {
    const std::string stored(static_cast<const char*>(readprofilestring("SETUP", "DEBUGID")));
    category = debugstartcategory(stored.empty() ? 0 : decimal32(stored.c_str()));
  }
  const int topof = debugtopancestor(category);
  // Only top-level categories are listed, so a row is not a category number; the number travels as
  // the item's data.
  const int at = topbox->findData(topof);
  topbox->setCurrentIndex(at >= 0 ? at : 0);
  fillchildren();
  const std::string filter(static_cast<const char*>(readprofilestring("SETUP", "DEBUGFILT")));
  const std::string excl(static_cast<const char*>(readprofilestring("SETUP", "DEBUGEXCL")));
  queue.setfilter(filter);
  queue.setexclusion(excl);
  filteredit->setText(QString::fromStdString(trimblanks(filter)));
  excledit->setText(QString::fromStdString(trimblanks(excl)));
  addbox->setChecked(decimal32(plat::getprofilestring(viewsfile().c_str(), "SETUP", "ADDOPT", "0").c_str()) != 0);

  // activated reports user choices only, so the setCurrentIndex calls in fillchildren do not come
  // back here and rewrite the stored category.
  connect(topbox, &QComboBox::activated, this, [this](int i) { choosetop(i); });
  connect(childbox, &QComboBox::activated, this, [this](int i) { choosechild(i); });
  connect(enabledbox, &QCheckBox::toggled, this, [this](bool on) { enabled = on; });
  connect(clearbutton, &QPushButton::clicked, list, &QListWidget::clear);
  // The filter takes effect with each keystroke, the exclusion only when its editing is finished.
  connect(filteredit, &QLineEdit::textEdited, this, [this] { filterchanged(); });
  connect(filteredit, &QLineEdit::editingFinished, this, [this] { filterchanged(); });
  connect(excledit, &QLineEdit::editingFinished, this, [this] { exclusionchanged(); });
  connect(acronymedit, &QLineEdit::editingFinished, this, [this] { applyassignment(); });
  for (int n = 0; n < 4; n++)
    connect(viewbuttons[n], &QPushButton::clicked, this,
            [this, n] { selectviewset(n, false, addbox->isChecked()); });
  // clicked, unlike toggled, is not sent by setChecked, so restoring the stored state neither
  // writes the file nor moves views.
  connect(addbox, &QCheckBox::clicked, this, [this](bool on) {
    plat::writeprofilestring(viewsfile().c_str(), "SETUP", "ADDOPT", on ? "1" : "0");
    selectviewset(viewset, false, on);
    debugkey('d');
  });
  connect(lockbox, &QCheckBox::clicked, this, [](bool on) { setviewlock(on); });
  connect(syncbutton, &QPushButton::clicked, this, [] { enginecommand(); });
  connect(flushbutton, &QPushButton::clicked, this, [] {
    if (FILE* f = logfile) std::fflush(f);
    // With nometerdrop set, the button also runs one pass of the meter decay by hand.
    if (consoleoptions.nometerdrop != 0 && mainwindow != nullptr && mainwindow->facade != nullptr)
      mainwindow->facade->decaymeters();
  });
  // Every control hands Alt-letters to the window first (before its mnemonics).
  installEventFilter(this);
  // This has to follow the creation of all controls, as findChildren sees only those that exist.
  // It also reaches the list's viewport, whose Enter event eventFilter needs.
  for (QWidget* child : findChildren<QWidget*>()) child->installEventFilter(this);
  // The timer catches hover changes that bring no Enter or Leave event to the filter.
  hovertimer.setInterval(1000);
  connect(&hovertimer, &QTimer::timeout, this,
          [this] { hovercheck(QApplication::widgetAt(QCursor::pos())); });
  // Output starts with the first hover check (the timer's first second), not before.
  hovertimer.start();
  resize(560, 520);
}

DEBUGDLG::~DEBUGDLG() {
  alive = false;
  // The exchange writes the found value into its first argument, hence the local copy. It clears
  // the pointer only while it still names this window, so a window registered later stays
  // reachable.
  DEBUGDLG* self = this;
  debugwindowptr.compare_exchange_strong(self, nullptr);
}

void DEBUGDLG::wake(void* context) {
  auto* self = static_cast<DEBUGDLG*>(context);
  // The queued call returns at once and runs drain later in the window's own thread, so a thread
  // that adds lines does not touch widgets. Qt discards calls still waiting when the window is
  // destroyed.
  QMetaObject::invokeMethod(self, [self] { self->drain(); }, Qt::QueuedConnection);
}

void DEBUGDLG::addline(int, const char* text) { queue.addline(text); }

namespace {
int64_t threadcpuus() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return int64_t(t.tv_sec) * 1000000 + t.tv_nsec / 1000;
}
}  // namespace

void DEBUGDLG::drain() {
  QElapsedTimer clock;
  clock.start();
  const int64_t cpu = threadcpuus();
  std::vector<std::string> taken;
  bool any = false;
  // Repainting is held back until the whole slice is in the list, so many insertions cost one
  // repaint.
  list->setUpdatesEnabled(false);
  // Batches of lines until the queue is empty or the slice is used up.
  do {
    taken.clear();
    const uint64_t dropped = queue.take(taken, 64);
    // The count goes in ahead of the batch taken with it, marking the gap in the list.
    if (dropped != 0) list->addItem(QStringLiteral("(%1 lines dropped)").arg(qulonglong(dropped)));
    for (const std::string& line : taken) list->addItem(QString::fromLocal8Bit(line.c_str()));
    appended += taken.size();
    droppedseen += dropped;
    any = any || !taken.empty() || dropped != 0;
  } while (queue.more() && clock.elapsed() < DRAINSLICE_MS);
  // The oldest rows go first: 10 rows over DEBUGLISTMAX remove rows 0 to 9. Rows that report
  // dropped lines count too.
  const int excess = list->count() - DEBUGLISTMAX;
  if (excess > 0) list->model()->removeRows(0, excess);
  list->setUpdatesEnabled(true);
  if (any) list->scrollToBottom();
  hovercheck(QApplication::widgetAt(QCursor::pos()));
  // The units differ: this maximum is wall time in milliseconds, the next one is the thread's CPU
  // time in microseconds. A large gap between them means the thread was waiting, not working.
  longestdrain = std::max<int64_t>(longestdrain, clock.elapsed());
  longestdraincpu = std::max<int64_t>(longestdraincpu, threadcpuus() - cpu);
  // Lines left over: the next slice after the events waiting now.
  if (queue.more()) QMetaObject::invokeMethod(this, [this] { drain(); }, Qt::QueuedConnection);
}

// Empties the queue before returning, so it must run on the GUI thread like drain. Slices that
// drain posted along the way find the queue empty later and add nothing.
void DEBUGDLG::drainall() {
  while (queue.more()) drain();
}

void DEBUGDLG::hovercheck(QWidget* under) {
  const bool hovering = under != nullptr && (under == list || under == list->viewport());
  // Without a change the caption is left alone; this check runs on every drain and every timer
  // tick.
  if (nothovering.load() == !hovering) return;
  nothovering = !hovering;
  enabledbox->setText(hovering ? QStringLiteral("ENABLE") : QStringLiteral("Enabled"));
}

bool DEBUGDLG::eventFilter(QObject* target, QEvent* event) {
  if (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if ((key->modifiers() & Qt::AltModifier) && !key->text().isEmpty() && key->text().at(0).isLetter()) {
      // An Alt-letter is the main window's pending command, and nothing else.
      if (event->type() == QEvent::ShortcutOverride) {
        // Accepting the override stops Qt from using the key as a shortcut and makes it arrive as
        // a KeyPress, where the letter is stored. Alt+E thus sets altletter to 'e' instead of
        // toggling "Enabled".
        event->accept();
        return true;
      }
      if (mainwindow != nullptr)
        mainwindow->altletter = char(std::tolower(static_cast<unsigned char>(key->text().at(0).toLatin1())));
      return true;
    }
  }
  if ((target == list || target == list->viewport()) && event->type() == QEvent::Enter) hovercheck(list);
  // Leaving the viewport alone does not count, since the cursor may still be on the list's frame.
  if (event->type() == QEvent::Leave && target == list) hovercheck(nullptr);
  return QDialog::eventFilter(target, event);
}

// Rebuilds the second box from the current category, so category must be set before the call. If
// the category is not among the children, for example because it is a top one itself, the first
// row is shown.
void DEBUGDLG::fillchildren() {
  const int top = debugtopancestor(category);
  childbox->clear();
  for (int c = 0; c < DEBUGCATEGORIES; c++)
    if (debugcategories[c].parent == top && top >= 0)
      childbox->addItem(QString::fromLatin1(debugcategories[c].name), c);
  int at = -1;
  for (int i = 0; i < childbox->count(); i++)
    if (childbox->itemData(i).toInt() == category.load()) at = i;
  childbox->setCurrentIndex(at >= 0 ? at : 0);
}

void DEBUGDLG::choosetop(int index) {
  const int top = topbox->itemData(index).toInt();
  const int first = debugfirstchild(top);
  // The first child becomes the category before fillchildren runs, which then selects its row.
  if (first >= 0) category = first;
  fillchildren();
  writeprofilestring("SETUP", "DEBUGID", std::to_string(category.load()).c_str());
}

void DEBUGDLG::choosechild(int index) {
  category = childbox->itemData(index).toInt();
  writeprofilestring("SETUP", "DEBUGID", std::to_string(category.load()).c_str());
}

void DEBUGDLG::filterchanged() {
  // The trimmed text goes both to the profile, for the next start, and to the queue.
  const std::string text = trimblanks(filteredit->text().toStdString());
  writeprofilestring("SETUP", "DEBUGFILT", text.c_str());
  queue.setfilter(text);
}

void DEBUGDLG::exclusionchanged() {
  const std::string text = trimblanks(excledit->text().toStdString());
  writeprofilestring("SETUP", "DEBUGEXCL", text.c_str());
  queue.setexclusion(text);
}

void DEBUGDLG::applyassignment() {
  if (thecore == nullptr) return;
  const std::string text = acronymedit->text().toStdString();
  // Only the two failures open a box; other results pass silently.
  switch (debugassign(*thecore, text.c_str())) {
    case ASSIGN_NOSEPARATOR: showbox(ASSIGN_NOSEPARATOR_TEXT); break;
    case ASSIGN_FAILED: showbox(ASSIGN_FAILED_TEXT); break;
    default: break;
  }
}

// Remembers the set here and in the main window, then places each view from its entry in the views
// file, or takes them all off when hide is set. Without a core only the choice is kept.
void DEBUGDLG::selectviewset(int n, bool hide, bool place) {
  viewset = n;
  if (mainwindow != nullptr) mainwindow->viewset = n;
  setviewlayout(n);
  VORTHANE* core = thecore;
  if (core == nullptr) return;
  int right = 0, height = 0;
  desktopsize(&right, &height);
  char section[64];
  // The right edge is part of the section name, so each desktop width keeps its own positions: set
  // 1 on a 3840 wide desktop reads "VIEWS_1_3840".
  std::snprintf(section, sizeof section, "VIEWS_%d_%d", n, right);
  const std::string file = viewsfile();
  // Counts the views stacked so far, so that placeviewentry can tell the next one's turn.
  int stacked = 0;
  for (int v = 0; v < core->viewcount; v++) {
    VIEWWINDOW* w = findviewwindow(v);
    std::string name, kind;
    if (w == nullptr || !viewwindowinfo(v, &name, &kind)) continue;
    // Views whose kind starts with 'F' are neither moved nor hidden here.
    if (!kind.empty() && kind[0] == 'F') continue;
    if (hide) {
      w->move(-1, -1, false);
      continue;
    }
    // The entry's key is the view's name with blanks replaced: "Main View" is looked up as
    // "Main_View".
    std::string key = name;
    for (char& c : key)
      if (c == ' ') c = '_';
    const std::string entry = plat::getprofilestring(file.c_str(), section, key.c_str(), "-1,-1");
    const VIEWPLACE at = placeviewentry(entry, right, height, place, stacked);
    if (at.resetentry) plat::writeprofilestring(file.c_str(), section, key.c_str(), "-1,-1");
    if (at.stacked) stacked++;
    w->move(at.x, at.y, at.show);
  }
}

void DEBUGDLG::readmovelock() {
  const bool on = viewlocked();
  // The box reacts to clicked, so this update does not call setviewlock again.
  lockbox->setChecked(on);
}

void DEBUGDLG::closeEvent(QCloseEvent* event) {
  // The event is refused so that the window object survives; the hooks and the queue still refer
  // to it. hide() leads to hideEvent, which resets shown.
  event->ignore();
  hide();
  enabledbox->setChecked(false);
  enabled = false;
  // Views go away with the window unless showviews is set; then they are placed again without the
  // "Add" choice.
  selectviewset(viewset, consoleoptions.showviews == 0, false);
}

void DEBUGDLG::showEvent(QShowEvent* event) {
  shown = true;
  QDialog::showEvent(event);
}

void DEBUGDLG::hideEvent(QHideEvent* event) {
  shown = false;
  QDialog::hideEvent(event);
}

void DEBUGDLG::keyPressEvent(QKeyEvent* event) {
  // QDialog would close on Escape and click a default button on Return. A line edit handles Return
  // before it gets here, so editingFinished still comes.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Escape) {
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

// ---- Hooks ----

bool debughookread(DEBUGVIEW* out) {
  // The acquire pairs with the release store in createdebugwindow, so a caller that sees the
  // pointer also sees the constructed window. Without a window *out stays untouched.
  DEBUGDLG* w = debugwindowptr.load(std::memory_order_acquire);
  if (w == nullptr) return false;
  out->shown = w->shown.load();
  out->enabled = w->enabled.load() && w->nothovering.load();
  out->category = w->category.load();
  return true;
}

void debughookaddline(int category, const char* text) {
  if (DEBUGDLG* w = debugwindowptr.load(std::memory_order_acquire)) w->addline(category, text);
}

void debughookraise() {
  if (DEBUGDLG* w = debugwindowptr.load()) w->raise();
}

namespace {

void hooktitle(const char* title) {
  if (DEBUGDLG* w = debugwindowptr.load()) w->setWindowTitle(QString::fromUtf8(title));
}

void hookselect(int n, bool hide, bool place) {
  if (DEBUGDLG* w = debugwindowptr.load()) w->selectviewset(n, hide, place);
}

}  // namespace


DEBUGDLG* createdebugwindow(QWidget* owner) {
  auto* w = new DEBUGDLG(owner);
  // Published only after the constructor has finished, because other code may use the window as
  // soon as the pointer is set.
  debugwindowptr.store(w, std::memory_order_release);
  debugwindowtitle = hooktitle;
  debugselectviewset = hookselect;
  return w;
}

void removedebugwindow() {
  // The pointer and both hooks are cleared before the delete, so later hook calls find no window.
  // A second call gets null, and deleting null does nothing.
  DEBUGDLG* w = debugwindowptr.exchange(nullptr);
  debugwindowtitle = nullptr;
  debugselectviewset = nullptr;
  delete w;
}
