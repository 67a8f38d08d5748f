// Test support of the debug window tests: the application on the offscreen platform, a
// working folder and registry of their own with the program's profile, the trace hooks of
// the debug window installed, and scripted message boxes.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/debugdlg.h"
#include "foundation/records.h"
#include "foundation/shellhooks.h"
#include "platform/msgbox.h"
#include "tests/parms/parmfixture.h"
#include "views/views.h"
#include "tests/support/hookscope.h"

inline QApplication& debugapp() {
  static int argc = 1;
  static char name[] = "test_debugdlg";
  static char* argv[] = {name, nullptr};
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

inline std::vector<std::string>& boxtexts() {
  static std::vector<std::string> texts;
  return texts;
}

class DEBUGWINDOW : public PARMFOLDER {
 protected:
  void SetUp() override {
    PARMFOLDER::SetUp();
    debugapp();
    hooks.profilename = [] { return "tesk_thu"; };
    hooks.readdebugwindow = debughookread;
    hooks.debugaddline = debughookaddline;
    hooks.raisedebugwindow = debughookraise;
    shellscope.install(hooks);
    boxtexts().clear();
    plat::setmessageboxhook([](const char* text, const char*, unsigned) {
      boxtexts().emplace_back(text);
      return 1;
    });
    setviewsfile("THU");
  }
  void TearDown() override {
    removedebugwindow();
    viewsinifile = "";
    PARMFOLDER::TearDown();
  }
  DEBUGDLG& make() {
    window = createdebugwindow(nullptr);
    return *window;
  }
  static void pump() {
    for (int i = 0; i < 5; i++) QCoreApplication::processEvents();
  }

  SHELLHOOKS hooks;
  SHELLHOOKSCOPE shellscope;
  DEBUGDLG* window = nullptr;
};
