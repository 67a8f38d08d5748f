// The one Qt application of a test program whose windows are drawn offscreen (unless the
// caller's environment names another platform), made by whichever test asks first.
#pragma once

#include <QApplication>

#include <cstdlib>

inline QApplication& offscreenapp(const char* programname) {
  if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance())) return *existing;
  static int argc = 1;
  static char* argv[] = {const_cast<char*>(programname), nullptr};
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}
