// The monitor dialog (ardweil/monitordlg.h).
#include "ardweil/monitordlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <chrono>

#include "foundation/trace.h"
#include "platform/execline.h"
#include "platform/namedmutex.h"
#include "views/captionwidth.h"

// Ties MONITOR to the platform and to a Qt dialog. SYSTEMHOST answers MONITOR's questions about
// processes and time, while the dialog's timers and buttons call MONITOR and refresh() then copies
// its state into the widgets. State flows one way: a widget's handler changes MONITOR, and what is
// shown is read back from there. All of it runs on the GUI thread, and the menus and dialogs
// opened here run nested event loops, so the timers go on firing behind them. A kill begun through
// the host is finished by the dialog's kill timer.
bool SYSTEMHOST::running(const char* mutexname) {
  return plat::namedmutexheld(plat::mutexfilename(mutexname).c_str());
}

bool SYSTEMHOST::run(const std::string& commandline) { return plat::runexecline(commandline) > 0; }

// Only begins the kill. A process that outlives the grace is ended by killer.tick(), so killer
// needs its timer for as long as kills may be pending.
void SYSTEMHOST::kill(const char* file) { killer.killbyname(file); }

// A steady clock, so setting the system time can neither shorten nor stretch an interval measured
// with it; only differences between two readings mean anything.
int64_t SYSTEMHOST::now() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The line goes in as an argument, not as the format, so a percent sign in it is printed as it
// stands.
void SYSTEMHOST::trace(const std::string& line) { ::trace("%s", line.c_str()); }

MONITORDLG::MONITORDLG(MONITOR& m, SYSTEMHOST& h) : QDialog(nullptr), monitor(m), host(h) {
  setWindowFlag(Qt::WindowMinimizeButtonHint, true);
  auto* outer = new QHBoxLayout(this);
  auto* left = new QGridLayout();
  for (int slot = 0; slot < MONITOR::SLOTS; ++slot) {
    statustext[slot] = new QLabel(this);
    statustext[slot]->setMinimumWidth(150);
    autostartbox[slot] = new QCheckBox(this);
    killbutton[slot] = new QPushButton(QStringLiteral("Kill"), this);
    left->addWidget(statustext[slot], slot, 0);
    left->addWidget(autostartbox[slot], slot, 1);
    left->addWidget(killbutton[slot], slot, 2);
    // clicked is not emitted by setChecked(), so refresh() can set the boxes without writing the
    // setting again.
    connect(autostartbox[slot], &QCheckBox::clicked, this, [this, slot](bool on) {
      monitor.setautostart(slot, on);
    });
    connect(killbutton[slot], &QPushButton::clicked, this, [this, slot] {
      monitor.killslot(slot);
      refresh();
    });
  }
  autostartbox[1]->setText(QStringLiteral("Auto Start Orvane"));
  autostartbox[2]->setText(QStringLiteral("Auto Start Dovra"));
  auto* killall = new QPushButton(QStringLiteral("&Kill All"), this);
  connect(killall, &QPushButton::clicked, this, [this] {
    monitor.killall();
    refresh();
  });
  taskbarbox = new QCheckBox(QStringLiteral("Hide Taskbar"), this);
  connect(taskbarbox, &QCheckBox::clicked, this, [this](bool on) { monitor.sethidetaskbar(on); });
  maxlabel = new QLabel(this);
  maxspin = new QSpinBox(this);
  maxspin->setRange(1, 4);
  // Set before the connect below, so filling in the first value does not call the handler.
  maxspin->setValue(monitor.maxengines());
  connect(maxspin, &QSpinBox::valueChanged, this, [this](int v) {
    if (v == monitor.maxengines()) return;
    // The step is the old value minus the new one: going from 2 to 3 passes -1, from 3 to 2 passes
    // 1.
    monitor.stepmaxengines(monitor.maxengines() - v);
    refresh();
  });
  auto* tools = new QPushButton(QStringLiteral("Tools"), this);
  connect(tools, &QPushButton::clicked, this, [this] { opentools(); });
  left->addWidget(killall, 3, 2);
  left->addWidget(taskbarbox, 3, 0);
  left->addWidget(maxlabel, 4, 0);
  left->addWidget(maxspin, 4, 1);
  left->addWidget(tools, 4, 2);
  outer->addLayout(left);
  auto* frame = new QGroupBox(QStringLiteral("Hardware"), this);
  hardwareframe = frame;
  auto* types = new QVBoxLayout(frame);
  for (int t = 0; t < HARDWARETYPECOUNT; ++t) {
    typebutton[t] = new QRadioButton(QString::fromUtf8(HARDWARETYPES[t].button), frame);
    types->addWidget(typebutton[t]);
    connect(typebutton[t], &QRadioButton::clicked, this, [this, t] {
      monitor.sethardwaretype(t, true);
      refresh();
    });
  }
  outer->addWidget(frame);
  showhardwarepanel(false);
  // Without this policy Qt does not emit customContextMenuRequested.
  setContextMenuPolicy(Qt::CustomContextMenu);
  connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) { contextmenu(at); });

  connect(&timer1, &QTimer::timeout, this, [this] {
    monitor.tick1();
    refresh();
  });
  connect(&timer2, &QTimer::timeout, this, [this] {
    if (!monitor.tick2()) timer2.stop();
  });
  connect(&timer3, &QTimer::timeout, this, [this] {
    if (monitor.wanttopmost(menuopened, isMinimized(), toolsopen)) puttop();
  });
  // The SIGKILL after the grace of a kill is sent from here, never waited for.
  connect(&killtimer, &QTimer::timeout, this, [this] { host.killer.tick(); });
  timer1.start(2000);
  timer2.start(100);
  timer3.start(10000);
  killtimer.start(250);
  refresh();
}

void MONITORDLG::refresh() {
  setWindowTitle(QString::fromStdString(monitor.title()));
  for (int slot = 0; slot < MONITOR::SLOTS; ++slot) {
    const bool shown = monitor.slotshown(slot);
    statustext[slot]->setVisible(shown);
    autostartbox[slot]->setVisible(shown);
    killbutton[slot]->setVisible(shown);
    statustext[slot]->setText(QString::fromStdString(monitor.status(slot)));
    autostartbox[slot]->setChecked(monitor.autostart(slot));
  }
  autostartbox[0]->setText(QString::fromStdString(monitor.autostartlabel()));
  taskbarbox->setChecked(monitor.hidetaskbar());
  maxlabel->setText(QString::fromStdString(monitor.maxengineslabel()));
  if (maxspin->value() != monitor.maxengines()) {
    // Unlike clicked, valueChanged is also emitted for changes made by code; blocked here so that
    // showing MONITOR's value is not taken as a request to change it.
    QSignalBlocker quiet(maxspin);
    maxspin->setValue(monitor.maxengines());
  }
  // The radio buttons share one parent and so exclude each other: checking one clears the rest.
  typebutton[monitor.hardwaretype()]->setChecked(true);
}

void MONITORDLG::showhardwarepanel(bool on) {
  hardwareshown = on;
  hardwareframe->setVisible(on);
  adjustSize();
}

void MONITORDLG::contextmenu(const QPoint& at) {
  menuopened = true;
  QMenu menu(this);
  QAction* hardware = menu.addAction(QStringLiteral("Hardware Settings"));
  hardware->setCheckable(true);
  hardware->setChecked(hardwareshown);
  menu.addSeparator();
  QAction* about = menu.addAction(QStringLiteral("&About Ardweil..."));
  // Null when the menu is dismissed, which matches neither action below.
  QAction* chosen = menu.exec(mapToGlobal(at));
  if (chosen == hardware) showhardwarepanel(!hardwareshown);
  if (chosen == about) {
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("About Ardweil"),
                    QString::fromStdString(monitor.abouttext()), QMessageBox::Ok, this);
    widenforcaption(box);
    box.exec();
  }
}

void MONITORDLG::puttop() {
  // The flag is set once; later calls only raise, as setting it again would hide and show the
  // window every ten seconds.
  if (!(windowFlags() & Qt::WindowStaysOnTopHint)) {
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    show();  // changing the flags hides the window
  }
  raise();
}

void MONITORDLG::changeEvent(QEvent* e) {
  QDialog::changeEvent(e);
  if (e->type() != QEvent::WindowStateChange) return;
  const auto* change = static_cast<QWindowStateChangeEvent*>(e);
  // Called up from its minimised state, the window comes to the front at once (on top of
  // the console's windows when it is to be on top) and takes the input.
  if ((change->oldState() & Qt::WindowMinimized) && !isMinimized()) {
    if (monitor.wanttopmost(menuopened, false, toolsopen)) puttop();
    raise();
    activateWindow();
  }
}

void MONITORDLG::opentools() {
  // Timer 3 goes on firing inside exec(); the flag keeps it from raising the monitor over the
  // tools dialog.
  toolsopen = true;
  TOOLSDLG tools(monitor, this);
  tools.exec();
  toolsopen = false;
}

void MONITORDLG::closeEvent(QCloseEvent* e) {
  e->accept();
  QApplication::quit();
}
