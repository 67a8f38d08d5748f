// The console program on Qt: the display or, without one, the offscreen platform.
#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "app/shellbox.h"
#include "app/stopsignals.h"
#include "app/vordlg.h"
#include "platform/fontsetup.h"
#include "platform/heap.h"

namespace fs = std::filesystem;

namespace {

bool hasdisplay() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != 0) return true;
  }
  return false;
}

}  // namespace

int teskshell(int argc, char** argv) {
  // Before anything else, so that a stop signal is never lost nor kills the start.
  installstopsignals();
  plat::keepfreedheap();
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  if ((platform == nullptr || *platform == 0) && !hasdisplay()) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    std::fprintf(stderr, "No display: running offscreen\n");
  }
  // The screens are drawn with the build's own fonts, not whatever the machine has.
  plat::useownfonts();
  int code = 0;
  {
    QApplication app(argc, argv);
    const QString name = QGuiApplication::platformName();
    const bool headless = name == QLatin1String("offscreen") || name == QLatin1String("minimal");
    installshellboxes(headless);

    SHELLSETUP setup;
    std::error_code ec;
    fs::path program = fs::read_symlink("/proc/self/exe", ec);
    if (ec) program = fs::absolute(argv[0], ec);
    setup.programpath = program.string();
    for (int i = 0; i < argc; i++) setup.args.emplace_back(argv[i]);
    setup.headless = headless;

    VORDLG* window = nullptr;
    createvordlg(&window, 1001, std::move(setup));
    if (window != nullptr) {
      code = window->runmodal();
      delete window;
    }
    removeshellboxes();
  }
  if (code == EXIT_THREADSLEFT) {
    // Threads the shutdown could not end still run on the core it left: the process ends
    // here, without the static destructors freeing what they use under them.
    std::fflush(nullptr);
    std::_Exit(code);
  }
  return code;
}
