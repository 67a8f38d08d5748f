// The debug window DEBUGDLG: a modeless window of the main window that shows the trace
// lines of one chosen category (filtered by a wildcard pattern and an exclusion text),
// applies typed console assignments and chooses the view set, which places the view
// windows from the views file.
//
// Threads: everything runs on the GUI thread except addline (any tracing thread) and the
// fields the trace facility reads (atomics). Lines reach the window through one bounded
// queue drained by one posted event at a time; a drain stops after 20 ms and posts itself
// again, so a flood of lines never holds the GUI thread longer.
#pragma once

#include <QDialog>
#include <QTimer>

#include <atomic>
#include <cstdint>

#include "app/debuglines.h"
#include "foundation/shellhooks.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;

// The lines the list keeps; the oldest go first.
constexpr int DEBUGLISTMAX = 10000;
// Lines waiting for the window at most (more are dropped and counted): a flood of trace
// lines must not grow memory without end while the window's thread falls behind, and the
// list would keep only the last DEBUGLISTMAX of them anyway.
constexpr size_t DEBUGQUEUEMAX = 10000;

class DEBUGDLG final : public QDialog {
 public:
  explicit DEBUGDLG(QWidget* owner);
  ~DEBUGDLG() override;

  // ---- Fields the trace facility reads (any thread) ----
  std::atomic<bool> enabled{false};
  std::atomic<bool> nothovering{false};
  std::atomic<int> category{0};
  std::atomic<bool> shown{false};
  int viewset = 0;

  // Any thread: filters the line and queues it for the window.
  void addline(int category, const char* text);
  // Places the view windows of view set n (see placeviewentry); hide hides them all.
  void selectviewset(int n, bool hide, bool place);
  // The hover rule: under is the widget under the mouse (null: none); output pauses while
  // it is the trace list.
  void hovercheck(QWidget* under);
  // Applies the "Acronym Input" text (as on losing its focus).
  void applyassignment();
  // Takes every queued line into the list now (the posted drain's work, unbounded).
  void drainall();
  // The move lock from the views file into the "Lock" box (start-up, after the views file
  // is named).
  void readmovelock();

  DEBUGLINES& lines() { return queue; }
  // Lines appended to the list and lines reported dropped, since the window was made; the
  // longest drain so far (ms, and the GUI thread's own processor time in us). GUI thread.
  uint64_t appended = 0;
  uint64_t droppedseen = 0;
  int64_t longestdrain = 0;
  int64_t longestdraincpu = 0;

  // The controls, by their role.
  QListWidget* list = nullptr;        // 31010
  QComboBox* topbox = nullptr;        // 31047
  QComboBox* childbox = nullptr;      // 31048
  QCheckBox* enabledbox = nullptr;    // 31050 "&Enabled"
  QPushButton* clearbutton = nullptr; // 31049
  QLineEdit* filteredit = nullptr;    // 31051
  QLineEdit* excledit = nullptr;      // 31052
  QLineEdit* acronymedit = nullptr;   // 31007
  QPushButton* viewbuttons[4] = {};   // 31014, 31015, 31016, 31039
  QCheckBox* addbox = nullptr;        // 31053
  QCheckBox* lockbox = nullptr;       // 31026
  QPushButton* syncbutton = nullptr;  // 31029
  QPushButton* flushbutton = nullptr; // 31031

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* target, QEvent* event) override;
  void reject() override {}  // Escape does not close
  void accept() override {}  // nor does Enter

 private:
  void fillchildren();
  void choosetop(int index);
  void choosechild(int index);
  void drain();
  void filterchanged();
  void exclusionchanged();
  static void wake(void* self);

  DEBUGLINES queue;
  QTimer hovertimer;
  std::atomic<bool> alive{true};
};

// The one debug window, while it exists (GUI thread creates and deletes it).
extern std::atomic<DEBUGDLG*> debugwindowptr;
// Makes the debug window under the main window and installs its hooks (the trace facility's
// fields and line, the 'd' raise, the title and the view-set selection); removedebugwindow
// takes them out and deletes it. GUI thread.
DEBUGDLG* createdebugwindow(QWidget* owner);
// The trace facility's hooks over debugwindowptr (fields and line); any thread.
bool debughookread(DEBUGVIEW* out);
void debughookaddline(int category, const char* text);
// The 'd' raise: the window to the top, neither moved nor sized. GUI thread.
void debughookraise();
void removedebugwindow();
