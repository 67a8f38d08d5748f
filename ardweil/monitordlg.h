// The monitor program's windows: the monitor dialog over MONITOR, the tools dialog over
// TOOLS, and the host that gives MONITOR the platform's processes. GUI thread only.
#pragma once

#include <QDialog>
#include <QTimer>

#include <memory>

#include "ardweil/monitor.h"
#include "platform/procname.h"

class QCheckBox;
class QKeyEvent;
class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QWidget;

// The platform's processes: the named-mutex probe, Exec lines without a shell and kills by
// name whose SIGKILL after the grace the dialog's kill timer keeps.
class SYSTEMHOST final : public MONITORHOST {
 public:
  explicit SYSTEMHOST(uint32_t gracems) : killer(gracems) {}
  bool running(const char* mutexname) override;
  bool run(const std::string& commandline) override;
  void kill(const char* file) override;
  int64_t now() override;
  void trace(const std::string& line) override;
  plat::PROCKILLER killer;
};

class MONITORDLG final : public QDialog {
 public:
  MONITORDLG(MONITOR& monitor, SYSTEMHOST& host);

  // Enter and Escape do not close the window; closing it ends the program.
  void accept() override {}
  void reject() override {}

 protected:
  void closeEvent(QCloseEvent* e) override;
  void changeEvent(QEvent* e) override;

 private:
  // Topmost, and placed above every other window.
  void puttop();
  void refresh();
  void showhardwarepanel(bool on);
  void opentools();
  void contextmenu(const QPoint& at);

  MONITOR& monitor;
  SYSTEMHOST& host;
  QLabel* statustext[MONITOR::SLOTS];
  QCheckBox* autostartbox[MONITOR::SLOTS];
  QPushButton* killbutton[MONITOR::SLOTS];
  QCheckBox* taskbarbox;
  QLabel* maxlabel;
  QSpinBox* maxspin;
  QWidget* hardwareframe;
  QRadioButton* typebutton[HARDWARETYPECOUNT];
  QTimer timer1, timer2, timer3, killtimer;
  bool hardwareshown = false;
  bool menuopened = false;
  bool toolsopen = false;
};

// The software tools dialog, run modally from the monitor dialog.
class TOOLSDLG final : public QDialog {
 public:
  TOOLSDLG(MONITOR& monitor, QWidget* parent);

 protected:
  // Enter closes the dialog as Escape does; it never presses the focused button.
  void keyPressEvent(QKeyEvent* e) override;
};
