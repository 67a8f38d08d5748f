// The parameter dialog's window PARMDLG_IMPL, "Korvo AV Configuration Parameters": the
// configuration parameters as a list (Value, Description, Type, Range) with state icons,
// the configuration file box, a vertical slider with ticks and a choice box for the row in
// focus, in-place editing of the Value cell, OK, Cancel and "SaveAs". It works on one
// PARMDLGCORE (the table, the file, live mode); its window exists only while it runs.
// GUI thread.
#pragma once

#include <QDialog>
#include <QPointer>
#include <QSlider>

#include <string>
#include <vector>

#include "app/parmedit.h"

class PARMDLGCORE;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

// The slider with ticks at the given positions, drawn at its right edge.
class PARMSLIDER final : public QSlider {
 public:
  explicit PARMSLIDER(QWidget* parent);
  std::vector<int> tickpositions;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// The save-file chooser of "SaveAs": the chosen file's path, empty when cancelled. Tests
// replace it; the default is the platform's dialog (".cfg", asking before overwriting,
// starting in folder with the initial name).
extern std::string (*parmsavechooser)(QWidget* parent, const std::string& folder,
                                      const std::string& initial);

// The 36 x 12 state-icon image: three 12 x 12 icons (1: black outlined triangle, unchanged;
// 2: red filled triangle, changed; 3: green outlined triangle, unused); white is
// transparent.
QImage parmstateicons();

class PARMDLG_IMPL final : public QDialog {
 public:
  PARMDLG_IMPL(PARMDLGCORE& core, QWidget* parent);
  ~PARMDLG_IMPL() override;

  // ---- The handlers, also driven by the tests ----
  // A click on the state icon of a list position (Boolean: toggle; else the in-place edit).
  void iconclick(int position);
  // The in-place edit of a list position's Value cell begins (the Left key, a state icon):
  // the row becomes the current one and its Value text opens in the list's editor.
  void startedit(int position);
  // The end of an in-place edit with a text, changed or not (what the list's editor gives
  // on Enter or when it loses the focus; Escape ends it without one): the text is the
  // row's, the row is marked changed, and then normalised, its editor shown and, live,
  // applied.
  void editdone(int position, const std::string& text);
  // The row at a position gains the focus: its editor is shown.
  void showeditor(int position);
  // The slider let go at a position; a choice box entry chosen (its index in the box).
  void sliderreleased(int sliderposition);
  void choicechosen(int boxindex);
  // Another file chosen in the file box (the box's text after the change).
  void filechosen(const QString& text);
  // OK, Cancel, "SaveAs" and closing the window.
  void ok();
  void cancel();
  void saveas();
  // Refills the list from the table and fits the columns.
  void filllist();
  void fillfilebox();

  PARMEDIT& cells() { return edit; }
  int selectedrow() const { return selected; }

  QTreeWidget* list = nullptr;      // 31036
  QComboBox* filebox = nullptr;     // 31038
  PARMSLIDER* slider = nullptr;     // 31037
  QComboBox* choicebox = nullptr;   // 31041
  QLabel* specialnote = nullptr;    // 31046
  QPushButton* okbutton = nullptr;
  QPushButton* cancelbutton = nullptr;
  QPushButton* saveasbutton = nullptr;  // 31035

 protected:
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* target, QEvent* event) override;
  void reject() override { cancel(); }
  void accept() override { ok(); }

 private:
  friend class PARMCELLDELEGATE;
  // The list's editor of a Value cell has opened: it is remembered and its text, which the
  // list selects whole, is deselected once the opening is done.
  void editbegun(QLineEdit* editor);
  void showcell(int position);
  void fitcolumns();
  void savewidths();
  void store();
  void liveapply(int position);
  int positionof(QTreeWidgetItem* item) const;

  PARMDLGCORE& core;
  PARMEDIT edit;
  int selected = -1;
  QPointer<QLineEdit> editcontrol;  // the editor of the in-place edit while it is open
  int widths[4] = {100, 100, 100, 100};
  bool filling = false;
  bool finished = false;
};

// Runs the program's parameter dialog modally over the core's table; returns the result
// (QDialog::Accepted after OK). GUI thread.
int runparmdialog(PARMDLGCORE& core, QWidget* parent);
// True while runparmdialog runs.
bool parmdialogopen();
