// The software tools dialog (ardweil/monitordlg.h).
#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

#include "ardweil/monitordlg.h"
#include "ardweil/tools.h"
#include "foundation/trace.h"

namespace {

// Keeps the windows alive for ms milliseconds (the timers of the monitor run meanwhile).
void pump(int ms) {
  QDeadlineTimer until(ms);
  // The body runs once even when ms is 0, so pump(0) handles waiting events and returns.
  do {
    QApplication::processEvents(QEventLoop::AllEvents, 10);
    // Rests between passes so a wait of seconds does not take a whole processor; pump(0) skips it
    // to cost an install nothing more.
    if (ms > 0) QThread::msleep(5);
  } while (!until.hasExpired());
}

}  // namespace

// Builds the widgets, then the small functions that fill them, then the handlers. The handlers
// copy the widget pointers, which stay valid because the dialog owns the widgets; monitor is held
// by reference and has to outlive the dialog. The Run entry is read again at each filling, so the
// rows follow a change of it.
TOOLSDLG::TOOLSDLG(MONITOR& monitor, QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Korvo AV Tools"));
  auto* layout = new QVBoxLayout(this);
  auto* versions = new QGroupBox(QStringLiteral("Currently Installed Versions"), this);
  auto* vl = new QVBoxLayout(versions);
  auto* tesk = new QLabel(QStringLiteral("Tesk:"), versions);
  auto* orvane = new QLabel(QStringLiteral("Orvane:"), versions);
  auto* dovra = new QLabel(QStringLiteral("Dovra:"), versions);
  auto* self = new QLabel(QStringLiteral("Monitor:"), versions);
  for (QLabel* l : {tesk, orvane, dovra, self}) vl->addWidget(l);
  layout->addWidget(versions);
  auto* installgroup = new QGroupBox(QStringLiteral("Install Console Software"), this);
  auto* il = new QGridLayout(installgroup);
  auto* list = new QComboBox(installgroup);
  auto* importbutton = new QPushButton(QStringLiteral("Import"), installgroup);
  auto* installbutton = new QPushButton(QStringLiteral("Install"), installgroup);
  auto* progress = new QProgressBar(installgroup);
  il->addWidget(list, 0, 0, 1, 2);
  il->addWidget(importbutton, 1, 0);
  il->addWidget(installbutton, 1, 1);
  il->addWidget(progress, 2, 0, 1, 2);
  layout->addWidget(installgroup);
  auto* restore = new QGroupBox(QStringLiteral("Restore Settings"), this);
  auto* rl = new QGridLayout(restore);
  auto* model = new QLabel(QStringLiteral("Extension Bay:"), restore);
  auto* modelbutton = new QPushButton(QStringLiteral("Zembo 08"), restore);
  auto* layouttxt = new QLabel(QStringLiteral("DOVRA Config:"), restore);
  auto* layoutbutton = new QPushButton(QStringLiteral("Default Layout"), restore);
  rl->addWidget(model, 0, 0);
  rl->addWidget(modelbutton, 0, 1);
  rl->addWidget(layouttxt, 1, 0);
  rl->addWidget(layoutbutton, 1, 1);
  layout->addWidget(restore);
  progress->setRange(0, 10000);
  progress->setValue(0);
  // Import and Install start long work on the program folder: a stray Enter must only close.
  for (QPushButton* b : findChildren<QPushButton*>()) b->setAutoDefault(false);

  // With no archive the box stays empty, its text is then an empty name, and TOOLS::install
  // answers NOSELECTION.
  auto listarchives = [list] {
    list->clear();
    for (const std::string& n : toolsarchives(consoleroot())) list->addItem(QString::fromStdString(n));
    if (list->count() > 0) list->setCurrentIndex(0);
  };
  auto showversions = [tesk, orvane, dovra, self, &monitor] {
    const std::string root = consoleroot();
    tesk->setText(QString::fromStdString(teskversionrow(root, monitor.hardwaretype())));
    orvane->setText(QString::fromStdString(orvaneversionrow(root)));
    dovra->setText(QString::fromStdString(dovraversionrow(root)));
    self->setText(QString::fromStdString(ardweilversionrow(root)));
  };
  auto showrestore = [model, layouttxt] {
    model->setText(QString::fromStdString(modeltext()));
    layouttxt->setText(QString::fromStdString(layouttext()));
  };
  listarchives();
  showversions();
  showrestore();

  auto tracer = [](const std::string& line) { ::trace("%s", line.c_str()); };
  // Failures are shown: the user must know an archive was not copied or an install was undone.
  auto fail = [this](const TOOLSRESULT& r) {
    if (r.status == TOOLSSTATUS::FAILED)
      QMessageBox::warning(this, QStringLiteral("Korvo AV Tools"), QString::fromStdString(r.report));
  };
  connect(installbutton, &QPushButton::clicked, this, [=, this, &monitor] {
    // pump() can deliver a second click while the first is still at work. It has to end here:
    // further down it would change the title, bar and cursor that belong to the running operation.
    if (monitor.busy) {
      tracer("Excluded");
      return;
    }
    setWindowTitle(QStringLiteral("Korvo AV Tools -- Installing Console Software"));
    QApplication::setOverrideCursor(Qt::WaitCursor);
    progress->setRange(0, 10000);
    progress->setValue(0);
    ARCHIVEPROGRESS p;
    // Stepped by bytes: entries differ greatly in size, and the work runs on this thread, so
    // a wait per entry would only slow the install.
    p.step = [&p, progress] {
      const uint64_t total = p.total.load();
      // Done bytes in ten-thousandths; the added 1 keeps the bar just short of full until the
      // install returns: 500 of 999 gives 5000, 999 of 999 gives 9990. A total of 0 shows an empty
      // bar.
      progress->setValue(total ? int(p.done.load() * 10000 / (total + 1)) : 0);
      pump(0);
    };
    TOOLS tools(monitor.busy, tracer);
    const TOOLSRESULT r = tools.install(list->currentText().toStdString(), p);
    progress->setValue(0);
    setWindowTitle(QStringLiteral("Korvo AV Tools"));
    // Restored before fail(), so the message box does not appear under the wait cursor.
    QApplication::restoreOverrideCursor();
    showversions();
    fail(r);
  });
  connect(importbutton, &QPushButton::clicked, this, [=, this, &monitor] {
    if (monitor.busy) {
      tracer("Excluded");
      return;
    }
    setWindowTitle(QStringLiteral("Korvo AV Tools -- Importing Console Software"));
    QApplication::setOverrideCursor(Qt::WaitCursor);
    progress->setRange(0, 10000);
    progress->setValue(500);
    // Lets the new title and the first 5 percent be painted before the drives are counted, as
    // import() passes no progress record to the count.
    pump(10);
    ARCHIVEPROGRESS p;
    p.step = [&p, progress] {
      // One ahead of the items, as the bar stands at 1 once the count is known: with 4 archives
      // the range is 0 to 5 and the fourth brings it to 5.
      progress->setValue(p.items.load() + 1);
      pump(10);
    };
    TOOLS tools(monitor.busy, tracer);
    const TOOLSRESULT r = tools.import(p, [progress](int count) {
      if (count > 0) {
        progress->setRange(0, count + 1);
        progress->setValue(1);
      }
    });
    if (r.status == TOOLSSTATUS::NOFILES) {
      setWindowTitle(QStringLiteral("Korvo AV Tools -- NO FILES TO IMPORT"));
      // Pumped, not slept, so the monitor's timers go on while the notice stands for three
      // seconds.
      pump(3000);
    }
    progress->setRange(0, 10000);
    progress->setValue(0);
    setWindowTitle(QStringLiteral("Korvo AV Tools"));
    QApplication::restoreOverrideCursor();
    // Listed again even after a failure, as other archives may have been copied.
    listarchives();
    fail(r);
  });
  connect(modelbutton, &QPushButton::clicked, this, [showrestore] {
    resetmodel();
    showrestore();
  });
  connect(layoutbutton, &QPushButton::clicked, this, [showrestore] {
    resetlayout();
    showrestore();
  });
}

void TOOLSDLG::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
    // During an install this hides the dialog, but exec() returns only after the handler has
    // unwound, so the widgets it uses still exist.
    accept();
    return;
  }
  QDialog::keyPressEvent(e);
}
