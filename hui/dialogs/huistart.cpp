// Start and end of the HUI test windows.
#include <QGuiApplication>
#include <QScreen>

#include "hui/dialogs/huidialogs.h"

namespace {

// GUI thread only.
std::vector<CHuiGuiDlg*> unitwindows;
CHuiManagerDlg* managerwindow = nullptr;

// Each window at a place of its own: a cascade from the top left of the primary screen, so
// that restored windows do not lie on one another's spot.
void place(QWidget* w, int n) {
  QScreen* screen = QGuiApplication::primaryScreen();
  const QRect area = screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
  const int step = 32 + 48 * n;
  w->move(area.topLeft() + QPoint(step, step));
  // Within the screen from there, as far as the window's least size allows.
  w->resize(w->sizeHint().boundedTo(area.size() - QSize(step, step)));
}

void makewindows(HUIManager* manager) {
  if (!unitwindows.empty() || manager == nullptr) return;
  for (int u = 0; u < HUIManager::UNITS; u++) {
    unitwindows.push_back(new CHuiGuiDlg(u, manager, false));
    place(unitwindows.back(), u);
  }
  managerwindow = new CHuiManagerDlg(manager, false);
  place(managerwindow, HUIManager::UNITS);
  for (CHuiGuiDlg* w : unitwindows) w->showMinimized();
  managerwindow->showMinimized();
}

}  // namespace

void starthuidialogs(HUIManager* manager) {
  QCoreApplication* app = QCoreApplication::instance();
  if (app == nullptr) return;
  QMetaObject::invokeMethod(app, [manager] { makewindows(manager); }, Qt::QueuedConnection);
}

void closehuidialogs() {
  for (CHuiGuiDlg* w : unitwindows) delete w;
  unitwindows.clear();
  delete managerwindow;
  managerwindow = nullptr;
}

std::vector<CHuiGuiDlg*> huiunitdialogs() { return unitwindows; }
CHuiManagerDlg* huimanagerdialog() { return managerwindow; }
