// ardweil: watches, starts and installs the console programs. A second copy ends at once.
//
// Settings (environment): KVX_KILL_GRACE, the seconds a program asked to end may take before
// it is killed (default 10); KVX_DISPLAY_SCHEME, the command line that sets the display
// scheme, the scheme's name appended to it (default: none, nothing is run).
#include <QApplication>

#include <cstdlib>

#include "ardweil/monitordlg.h"
#include "foundation/sysutil.h"
#include "platform/fontsetup.h"
#include "views/minimiseonshow.h"

int main(int argc, char** argv) {
  plat::useownfonts();  // the build's own fonts, not whatever the machine has
  QApplication app(argc, argv);
  const char* grace = std::getenv("KVX_KILL_GRACE");
  long seconds = grace && *grace ? std::strtol(grace, nullptr, 10) : 10;
  if (seconds < 0 || seconds > 3600) seconds = 10;
  SYSTEMHOST host(uint32_t(seconds * 1000));
  const char* version = productversion("/proc/self/exe");
  std::string text = version ? version : "";
  const char* scheme = std::getenv("KVX_DISPLAY_SCHEME");
  MONITOR monitor(host, text, scheme ? scheme : "");
  if (!monitor.start()) return 0;  // another copy runs
  MONITORDLG dialog(monitor, host);
  minimiseonshow(&dialog);
  dialog.show();
  return app.exec();
}
