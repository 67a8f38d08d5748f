// Test support of the parameter dialog tests: the application on the offscreen platform, a
// working folder with "cfg\Default THU.cfg" written from the program's table, and the
// dialog's core over the program's rows.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/parmdlg.h"
#include "app/parmwindow.h"
#include "app/teskbuild.h"
#include "platform/msgbox.h"
#include "tests/parms/parmfixture.h"

inline QApplication& parmapp() {
  static int argc = 1;
  static char name[] = "test_parmdlg";
  static char* argv[] = {name, nullptr};
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

class PARMWINDOW : public PARMFOLDER {
 public:
  // Lets the event loop run the posted events (and those they post in turn).
  static void pump() {
    for (int i = 0; i < 4; i++) QCoreApplication::processEvents();
  }

 protected:
  void SetUp() override {
    PARMFOLDER::SetUp();
    parmapp();
    plat::setmessageboxhook([](const char*, const char*, unsigned) { return 1; });
    core = createparmdlg(TESK_TITLE, TESK_ENGINECODE, PARMFORMTAG, parmrows, PARMROWS, 1002);
    ASSERT_NE(core, nullptr);
    consoleoptions.meterdrop = 8;
    consoleoptions.hidecursor = 1;
    consoleoptions.banksize = 2;
    core->setfilename("Default THU.cfg");
    ASSERT_TRUE(core->save(false));
    ASSERT_TRUE(core->load("", nullptr));
    core->setlive(true);
  }
  void TearDown() override {
    window.reset();
    core.reset();
    PARMFOLDER::TearDown();
  }
  PARMDLG_IMPL& open() {
    window = std::make_unique<PARMDLG_IMPL>(*core, nullptr);
    window->show();
    QCoreApplication::processEvents();
    return *window;
  }
  // The list position of the row whose description begins with text; -1 when none.
  int position(const char* text) {
    PARMEDIT& cells = window->cells();
    for (int p = 0; p < cells.size(); p++)
      if (std::strncmp(parmrows[cells.cell(p).row].description, text, std::strlen(text)) == 0) return p;
    ADD_FAILURE() << "no row " << text;
    return -1;
  }
  std::unique_ptr<PARMDLGCORE> core;
  std::unique_ptr<PARMDLG_IMPL> window;
};
