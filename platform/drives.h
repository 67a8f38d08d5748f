// The logical drives D: to Z: and their kinds, as the archive import and the edit-panel
// export look for removable, CD-ROM and network drives.
//
// A drive letter has a root folder when the setting KVX_DRIVE_<LETTER> names one (the path
// mapper's drive roots). Its kind is the setting KVX_DRIVETYPE_<LETTER> ("removable",
// "cdrom", "remote" or "fixed", without regard to case) when given, else what the mount table
// says of the mount that holds the root: iso9660 and udf are CD-ROM, nfs, nfs4, cifs, smb3
// and sshfs (fuse.sshfs) remote, a mount below /media or /run/media removable, anything
// else fixed. When no letter from D: to Z: is configured at all, the mounts below /media and
// /run/media (in the mount table's order) take the letters from D: on, typed the same way.
//
// The mount table is /proc/self/mounts, or the file named by KVX_MOUNTS (tests). Everything
// is read again on every call; any thread.
#pragma once

#include <string>
#include <vector>

namespace plat {

enum class DRIVEKIND { FIXED, REMOVABLE, CDROM, REMOTE };

struct DRIVE {
  char letter = 0;  // 'D' to 'Z'
  DRIVEKIND kind = DRIVEKIND::FIXED;
  std::string root;  // folder of this file system
};

// Every drive from D: to Z: in letter order.
std::vector<DRIVE> listdrives();

// The kind of a file-system type as the mount table names it (FIXED for unknown types),
// and of a mount point (REMOVABLE below /media and /run/media, else by its type).
DRIVEKIND drivekindoftype(const std::string& fstype);
DRIVEKIND drivekindofmount(const std::string& mountpoint, const std::string& fstype);

}  // namespace plat
