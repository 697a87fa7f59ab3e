#pragma once
// What a file was when a job read it: its device, inode, size and modification time. A job puts
// its result in place, or removes what it took, only while the file still shows that stamp: a
// file replaced or rewritten meanwhile (by another program, another job) is someone else's work.
// "Nothing of that name" is a stamp too: a new archive takes a name only while it is free.
#include <sys/stat.h>
#include <sys/types.h>

#include <string>

namespace engine {

struct FileStamp {
  bool exists = false;  // false: nothing of that name (the other fields are 0)
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = 0;
  long long mtimeNs = 0;

  bool operator==(const FileStamp&) const = default;
};

// The stamp of the file a path names (links followed); `exists` false when there is none.
FileStamp StampOf(const std::string& path);
// The same for a name in the folder open as `dir`, and for a file's status.
FileStamp StampAt(int dir, const std::string& name);
FileStamp StampOfStat(const struct stat& st);

}  // namespace engine
