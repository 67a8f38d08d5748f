// Test support of the shell's tests: the demo console in a folder of its own, the main
// window on the offscreen platform with scripted message boxes and an injected clock.
#pragma once

#include <gtest/gtest.h>

#include <iostream>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QKeyEvent>
#include <QPushButton>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/coexist.h"
#include "app/debugdlg.h"
#include "app/parmwindow.h"
#include "app/discovery.h"
#include "app/parmlist.h"
#include "app/parmtable.h"
#include "app/shellbox.h"
#include "app/shellviews.h"
#include "app/vordlg.h"
#include "config/textsource.h"
#include "core/bindview.h"
#include "core/vorthane.h"
#include "foundation/enginekinds.h"
#include "foundation/trace.h"
#include "hui/dialogs/huidialogs.h"
#include "foundation/mailslot.h"
#include "links/hellokorvo.h"
#include "foundation/records.h"
#include "views/views.h"
#include "views/viewwindow.h"
#include "foundation/sysutil.h"
#include "objects/outside.h"
#include "objects/consolestate.h"
#include "platform/debugout.h"
#include "platform/mailslot.h"
#include "platform/msgbox.h"
#include "platform/namedmutex.h"
#include "platform/netif.h"
#include "platform/registry.h"
#include "tests/support/eventually.h"
#include "tests/support/freshstate.h"
#include "tests/support/picturecompare.h"
#include "tests/support/terminalcapture.h"
#include "tests/support/testports.h"
#include "tests/support/tracecapture.h"


namespace fs = std::filesystem;

namespace {

const fs::path DEMO =
    fs::path(KVX_TEST_DATA).parent_path().parent_path().parent_path() / "consoles" / "demo";
constexpr const char* DEMOFILES[] = {"korvoc01.xmc", "hardware.xmc", "THUengine.xmc",
                                     "monitor.xmc",  "video.xmc",    "views.xmc",
                                     "micpre.xmc",   "gpio.xmc"};

QApplication& application() {
  static int argc = 1;
  static char name[] = "test_shell";
  static char* argv[] = {name, nullptr};
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

// The trace capture of the running test: made by SHELL's SetUp, ended by its TearDown (after
// the window and its core, so the end lines of the core's threads are in it).
std::optional<TRACECAPTURE> tracecapture;
std::string tracedtext() { return tracecapture ? tracecapture->text() : std::string(); }

// The scripted boxes: every box is recorded; answers come from the queue (OK when empty).
std::vector<std::string> boxes;
std::deque<int> answers;
int scriptedbox(const char* text, const char*, unsigned) {
  boxes.emplace_back(text);
  if (answers.empty()) return BOXANSWEROK;
  const int a = answers.front();
  answers.pop_front();
  return a;
}

int64_t fakenow = 0;
int64_t fakeclock() { return fakenow; }
void shortsleep(uint32_t) { ::usleep(2000); }
int64_t seconds(double s) { return int64_t(s * double(perffrequency)); }

// An engine creator that creates nothing.
void noengine(ENGCONTEXT*, int) {}

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

class SHELL : public FRESHSTATE {
 protected:
  void SetUp() override {
    FRESHSTATE::SetUp();
    application();
    root = fs::temp_directory_path() /
           ("kvx_shell_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root);
    fs::create_directories(root / "x_THU");
    fs::create_directories(root / "cfg");
    fs::create_directories(root / "run");
    for (const char* f : DEMOFILES) fs::copy_file(DEMO / f, root / "x_THU" / f);
    writeconfiguration(DEMO / "configuration.txt", root / "cfg" / "Default THU.cfg");
    resetglobalstate();  // the list set the edited values; the start reads them from the file
    tracemask |= 1u;     // the network channel: the error list's lines
    before = fs::current_path();
    fs::current_path(root);
    ::setenv("KVX_REGISTRY_ROOT", (root / "registry").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", (root / "run").c_str(), 1);
    // Every socket of the window on loopback, on ports of this process's own.
    ::setenv("KVX_NET_BINDADDR", "127.0.0.1", 1);
    ::setenv("KVX_NET_BROADCAST", "127.255.255.255", 1);
    ::setenv("KVX_NET_PANELNET", "127.10", 1);
    ::setenv("KVX_NET_PORTOFFSET", std::to_string(testports::claim()).c_str(), 1);
    tracecapture.emplace();
    boxes.clear();
    answers.clear();
    installshellboxes(false);
    setboxrunner(scriptedbox);
    fakenow = seconds(1000);
    panelversion = 1002;
    forcedversion = 0;
    // A modal parameter dialog is recorded and ended as nobody answers it here.
    modals.clear();
    modalcloser.setInterval(5);
    QObject::connect(&modalcloser, &QTimer::timeout, [this] {
      if (auto* d = dynamic_cast<PARMDLG_IMPL*>(QApplication::activeModalWidget())) {
        modals.push_back(d->windowTitle().toStdString());
        if (modalok)
          d->ok();
        else
          d->done(QDialog::Rejected);
      }
    });
    modalcloser.start();
  }
  void TearDown() override {
    modalcloser.stop();
    QObject::disconnect(&modalcloser, nullptr, nullptr, nullptr);
    window.reset();
    setboxrunner(nullptr);
    removeshellboxes();
    tracecapture.reset();
    fs::current_path(before);
    ::unsetenv("KVX_REGISTRY_ROOT");
    ::unsetenv("XDG_RUNTIME_DIR");
    for (const char* v : {"KVX_NET_BINDADDR", "KVX_NET_BROADCAST", "KVX_NET_PANELNET",
                          "KVX_NET_PORTOFFSET"})
      ::unsetenv(v);
    fs::remove_all(root);
    FRESHSTATE::TearDown();
  }

  static void writeconfiguration(const fs::path& list, const fs::path& file) {
    std::ifstream in(list, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    PARMTABLE table(PARMFORMTAG, parmrows, PARMROWS);
    std::string error;
    ASSERT_TRUE(readparmlist(table, text, error)) << error;
    FILE* out = std::fopen(file.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    table.readwrite(out, true);
    std::fclose(out);
  }
  void writelist(const std::string& text, const fs::path& file) {
    std::ofstream(root / "list.txt") << text;
    writeconfiguration(root / "list.txt", file);  // every row goes to the file
  }

  SHELLSETUP setup(std::vector<std::string> args = {}) {
    SHELLSETUP s;
    s.programpath = (root / "release_thu" / "tesk").string();
    s.args = {s.programpath};
    s.args.insert(s.args.end(), args.begin(), args.end());
    s.args.push_back("-pab");
    s.clock = fakeclock;
    s.sleep = shortsleep;
    s.screens = {QSize(1024, 768)};
    s.armtimers = false;
    s.changefolder = false;
    return s;
  }
  VORDLG_IMPL& make(SHELLSETUP s, bool drawnviews = false) {
    window = std::make_unique<VORDLG_IMPL>(std::move(s));
    // The configuration screen is read through the shell's plain windows, the makers the
    // shell keeps when no other view-window maker is installed; drawn, it is the program's
    // own view window.
    if (drawnviews) return *window;
    removeviewfactories();
    installshellviews();
    return *window;
  }
  // Handles the posted messages.
  static void pump() {
    for (int i = 0; i < 3; i++) QCoreApplication::processEvents();
  }
  // Runs the close to its end: the stopping stage 2 s after the request.
  void finishclose() {
    fakenow += seconds(2.1);
    window->ontimer(0);
    pump();
  }

 public:
  fs::path root;
  fs::path before;
  std::unique_ptr<VORDLG_IMPL> window;
  QTimer modalcloser;
  std::vector<std::string> modals;  // titles of the modal parameter dialogs shown
  bool modalok = false;             // they end with OK (else as cancelled)
};

class STARTED : public SHELL {
 protected:
  // Started; when the start said that another program took a port of the offset after it
  // was checked ("Can't bind ... Address already in use"), started again on another one.
  void SetUp() override {
    SHELL::SetUp();
    for (int attempt = 1;; ++attempt) {
      std::string said;
      {
        TERMINALCAPTURE terminal;
        ASSERT_TRUE(make(setup()).initialise()) << tracedtext();
        said = terminal.text();
      }
      std::cerr << said;
      if (said.find("Address already in use") == std::string::npos || attempt == testports::STARTS) break;
      window.reset();
      ::setenv("KVX_NET_PORTOFFSET", std::to_string(testports::another()).c_str(), 1);
    }
    boxes.clear();
  }
};

}  // namespace
