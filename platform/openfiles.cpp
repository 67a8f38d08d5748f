/*
 * Walks the numbered folders of /proc and the fd folder inside each, handing descriptor paths to
 * the callback. One flag, found, stops both loops as soon as a call returns true.
 */
#include "platform/openfiles.h"

#include <dirent.h>

#include <string>

namespace plat {

bool findopenfile(const std::function<bool(const char* pid, const char* fd, const char* path)>& each) {
  DIR* processes = ::opendir("/proc");
  if (processes == nullptr) return false;
  bool found = false;
  while (!found) {
    const dirent* p = ::readdir(processes);
    if (p == nullptr) break;
    // Process folders begin with a digit; entries such as "self" would list this process twice.
    if (p->d_name[0] < '0' || p->d_name[0] > '9') continue;
    const std::string folder = std::string("/proc/") + p->d_name + "/fd/";
    DIR* files = ::opendir(folder.c_str());
    if (files == nullptr) continue;  // another user's, or gone
    while (!found) {
      const dirent* f = ::readdir(files);
      if (f == nullptr) break;
      if (f->d_name[0] == '.') continue;
      found = each(p->d_name, f->d_name, (folder + f->d_name).c_str());
    }
    ::closedir(files);
  }
  ::closedir(processes);
  return found;
}

}  // namespace plat
