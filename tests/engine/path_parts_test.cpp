#include <gtest/gtest.h>

#include <string>

#include "engine/core/path_parts.h"
#include "engine/core/shared_routines.h"

namespace engine_tests::path_parts {

using namespace engine;

// Every splitter on the same paths: on-disk paths split at "/" only; stored names at "\" and
// "/" (ExtractFilePath, ExtractFileName), the name part also after a drive's ":".
TEST(PathParts, SplittersTable) {
  struct Case {
    const char* path;
    const char* folderOf;  // FolderOf
    const char* nameOf;    // NameOf
    const char* stored;    // StoredNamePart
    const char* filePath;  // ExtractFilePath
    const char* fileName;  // ExtractFileName
    const char* noExt;     // WithoutExtension
  } cases[] = {
      {"", "", "", "", "", "", ""},
      {"name", "", "name", "name", "", "name", "name"},
      {"/", "/", "", "", "/", "", "/"},
      {"/a/b.txt", "/a/", "b.txt", "b.txt", "/a/", "b.txt", "/a/b"},
      {"a/b/", "a/b/", "", "", "a/b/", "", "a/b/"},
      {"dir.d/file", "dir.d/", "file", "file", "dir.d/", "file", "dir.d/file"},
      {"backup.2024.arj", "", "backup.2024.arj", "backup.2024.arj", "", "backup.2024.arj", "backup.2024"},
      {"/x/.hidden", "/x/", ".hidden", ".hidden", "/x/", ".hidden", "/x/"},
      {"name.", "", "name.", "name.", "", "name.", "name"},
      {"dir\\sub\\f.c", "", "dir\\sub\\f.c", "f.c", "dir\\sub\\", "f.c", "dir\\sub\\f"},
      {"C:README.TXT", "", "C:README.TXT", "README.TXT", "", "C:README.TXT", "C:README"},
      {"a/b\\c:d.e", "a/", "b\\c:d.e", "d.e", "a/b\\", "c:d.e", "a/b\\c:d"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(FolderOf(c.path), c.folderOf);
    EXPECT_EQ(NameOf(c.path), c.nameOf);
    EXPECT_EQ(StoredNamePart(c.path), c.stored);
    EXPECT_EQ(ExtractFilePath(c.path), c.filePath);
    EXPECT_EQ(ExtractFileName(c.path), c.fileName);
    EXPECT_EQ(WithoutExtension(c.path), c.noExt);
    // The parts put together give the path again.
    EXPECT_EQ(FolderOf(c.path) + NameOf(c.path), c.path);
    EXPECT_EQ(ExtractFilePath(c.path) + ExtractFileName(c.path), c.path);
  }
}

}  // namespace engine_tests::path_parts
