// Start and end of the HUI test windows.
#include <QCoreApplication>

#include "hui/dialogs/huidialogs.h"

namespace {

// GUI thread only.
std::vector<CHuiGuiDlg*> unitwindows;
CHuiManagerDlg* managerwindow = nullptr;

void makewindows(HUIManager* manager) {
  if (!unitwindows.empty() || manager == nullptr) return;
  for (int u = 0; u < HUIManager::UNITS; u++) unitwindows.push_back(new CHuiGuiDlg(u, manager, true));
  managerwindow = new CHuiManagerDlg(manager, true);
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
