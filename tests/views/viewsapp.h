// The one application of the views test program and the main window the views' host hook
// hands out; each fixture sets mainwin while its window lives.
#pragma once

#include <QApplication>
#include <QWidget>

namespace viewstest {

inline QApplication& qtapp() {
  static int argc = 1;
  static char name[] = "test_views";
  static char* argv[] = {name, nullptr};
  // One application for the whole test program, whichever test makes it first.
  if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance())) return *existing;
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

inline QWidget* mainwin = nullptr;
inline QWidget* hostmain() { return mainwin; }

}  // namespace viewstest
