#include "platform/core/ini_file.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <functional>

#include "platform/core/raw_path.h"
#include "test_env.h"

using namespace platform;

namespace {

void WriteAll(const QString& path, const QByteArray& data) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(data);
}

TEST(IniFile, WritesInOrderAndKeepsValuesByteForByte) {
  TempEnv env;
  const QString name = env.Path("Docs.Qdx");
  {
    TIniFile ini(name);
    ini.WriteString("Location", "File", "C:\\Backup\\Docs,old.zip");
    ini.WriteString("Location", "Type", "Zip");
    ini.WriteInteger("Contents", "Count", 2);
    ini.WriteString("Contents", "File0", "C:\\DATA\\A B;C\\\"Q\"");
    ini.WriteBool("HowTo", "Recurse", true);
    ini.WriteBool("HowTo", "Move", false);
  }
  EXPECT_EQ(ReadAll(name),
            "[Location]\nFile=C:\\Backup\\Docs,old.zip\nType=Zip\n\n"
            "[Contents]\nCount=2\nFile0=C:\\DATA\\A B;C\\\"Q\"\n\n"
            "[HowTo]\nRecurse=1\nMove=0\n");
  EXPECT_EQ(QFile::permissions(name) & 0x0077, 0);  // may hold a scrambled password

  const TIniFile ini(name);
  EXPECT_EQ(ini.ReadString("location", "FILE", ""), "C:\\Backup\\Docs,old.zip");
  EXPECT_EQ(ini.ReadString("CONTENTS", "file0", ""), "C:\\DATA\\A B;C\\\"Q\"");
  EXPECT_EQ(ini.ReadInteger("Contents", "Count", 0), 2);
  EXPECT_TRUE(ini.ReadBool("howto", "recurse", false));
  EXPECT_FALSE(ini.ReadBool("HowTo", "Move", true));
  EXPECT_EQ(ini.ReadSections(), (QStringList{"Location", "Contents", "HowTo"}));
  EXPECT_EQ(ini.ReadSection("contents"), (QStringList{"Count", "File0"}));
}

// A definition beside a file whose name is not UTF-8 names it, and the files it lists, by their
// bytes; and a definition file named so is read and written.
TEST(IniFile, PathsWhoseNamesAreNotUtf8KeepTheirBytes) {
  TempEnv env;
  const QByteArray folder = QFile::encodeName(env.Root());
  const QString name = PathFromBytes(folder + "/arch\xe9.Qdx");
  const QString archive = PathFromBytes(folder + "/arch\xe9.zip");
  {
    TIniFile ini(name);
    ini.WriteString("Location", "File", archive);
    ini.WriteString("Contents", "File0", QString::fromUtf8("/tmp/café.txt"));
  }
  const int fd = ::open(folder + "/arch\xe9.Qdx", O_RDONLY);
  ASSERT_GE(fd, 0);
  char bytes[256] = {};
  const ssize_t n = ::read(fd, bytes, sizeof bytes);
  ::close(fd);
  EXPECT_EQ(QByteArray(bytes, int(n)), "[Location]\nFile=" + folder + "/arch\xe9.zip\n\n[Contents]\nFile0=/tmp/caf\xc3\xa9.txt\n");
  const TIniFile again(name);
  EXPECT_EQ(again.ReadString("Location", "File", ""), archive);
  EXPECT_EQ(again.ReadString("Contents", "File0", ""), QString::fromUtf8("/tmp/café.txt"));
}

TEST(IniFile, MissingOrUnreadableValuesGiveTheDefault) {
  TempEnv env;
  const QString name = env.Path("a.ini");
  WriteAll(name, "[Update]\nMode=x1\nFrequency=\nLastUpdate=01/01/80\n");
  const TIniFile ini(name);
  EXPECT_EQ(ini.ReadInteger("Update", "Mode", 7), 7);
  EXPECT_EQ(ini.ReadInteger("Update", "Frequency", 3), 3);
  EXPECT_EQ(ini.ReadInteger("Update", "Nothing", -1), -1);
  EXPECT_EQ(ini.ReadString("Nothing", "Mode", "def"), "def");
  EXPECT_EQ(ini.ReadString("Update", "Frequency", "def"), "");  // present but empty
  EXPECT_TRUE(ini.ValueExists("update", "FREQUENCY"));
  EXPECT_FALSE(ini.SectionExists("Location"));
  const TIniFile none(env.Path("missing.ini"));
  EXPECT_EQ(none.ReadString("A", "B", "d"), "d");
  EXPECT_FALSE(QFile::exists(env.Path("missing.ini")));  // reading creates nothing
}

TEST(IniFile, ChangesKeepTheRestOfAForeignFile) {
  TempEnv env;
  const QString name = env.Path("log.ini");
  WriteAll(name,
           "; written elsewhere\r\n[C:\\A.ZIP]\r\nDate=01/02/03 10:00\r\nError=File not found\r\n\r\n"
           "[Other]\r\nx = spaced \r\n");
  TIniFile ini(name);
  EXPECT_EQ(ini.ReadString("Other", "X", ""), "spaced");  // blanks around are not part of it
  ini.WriteString("c:\\a.zip", "date", "02/02/03 11:00");
  ini.WriteString("Other", "y", "new");
  ini.DeleteKey("Other", "X");
  EXPECT_EQ(ReadAll(name),
            "; written elsewhere\r\n[C:\\A.ZIP]\r\nDate=02/02/03 11:00\r\nError=File not found\r\n\r\n"
            "[Other]\r\ny=new\r\n");
  ini.EraseSection("C:\\a.zip");
  EXPECT_EQ(ReadAll(name), "; written elsewhere\r\n[Other]\r\ny=new\r\n");
  EXPECT_TRUE(ini.LastWriteOk());
}

TEST(IniFile, AFailedWriteIsReported) {
  TempEnv env;
  TIniFile ini(env.Path("no/such/folder/a.ini"));
  ini.WriteString("A", "B", "C");
  EXPECT_FALSE(ini.LastWriteOk());
}

// A definition's path with a line break would add keys of its own ("Move=1"): such a value,
// key or section is refused and the file stays as it was.
TEST(IniFile, LineBreaksAreRefused) {
  TempEnv env;
  const QString name = env.Path("Docs.Qdx");
  TIniFile ini(name);
  ASSERT_TRUE(ini.WriteString("Location", "File", "/data/docs.zip"));
  const QByteArray before = ReadAll(name);
  const struct {
    const char* section;
    const char* ident;
    const char* value;
  } refused[] = {
      {"Location", "File", "/data/x.zip\n[HowTo]\nMove=1"},
      {"Location", "File", "/data/x.zip\rMove=1"},
      {"Location", "File\nMove", "1"},
      {"HowTo]\n[Update", "Mode", "1"},
  };
  for (const auto& row : refused) {
    EXPECT_FALSE(ini.WriteString(row.section, row.ident, row.value)) << row.value;
    EXPECT_FALSE(ini.LastWriteOk());
  }
  ini.WriteInteger("Contents", "Count", 1);  // a clean write after a refused one succeeds
  EXPECT_TRUE(ini.LastWriteOk());
  EXPECT_EQ(ReadAll(name), before + "\n[Contents]\nCount=1\n");
  // Within an update the refusal still shows once the batch is saved.
  ini.BeginUpdate();
  EXPECT_FALSE(ini.WriteString("Location", "File", "a\nMove=1"));
  EXPECT_TRUE(ini.WriteString("Contents", "Count", "2"));
  ini.EndUpdate();
  EXPECT_FALSE(ini.LastWriteOk());
  const TIniFile again(name);
  EXPECT_EQ(again.ReadInteger("Contents", "Count", 0), 2);
  EXPECT_FALSE(again.ValueExists("HowTo", "Move"));
  EXPECT_EQ(again.ReadString("Location", "File", ""), "/data/docs.zip");
}

// The INI object read in a child, so that a read that waits for ever fails the test instead of
// stopping it: the child's status tells what the object made of the file (0 refused and nothing
// written, 1 read as if it were a file, 2 written over).
int ReadInChild(const QString& path) {
  const pid_t child = ::fork();
  if (child == 0) {
    TIniFile ini(path);
    const bool wrote = ini.WriteString("Update", "Mode", "1");
    ::_exit(wrote ? 2 : ini.Refused() ? 0 : 1);
  }
  QElapsedTimer clock;
  clock.start();
  int status = 0;
  while (::waitpid(child, &status, WNOHANG) == 0) {
    if (clock.elapsed() > 5000) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
      return -1;  // still reading after five seconds
    }
    QThread::msleep(5);
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
}

// A definition beside an archive may be anything: only a regular file of a bounded size is read,
// without waiting; anything else reads as empty, and is never written over.
TEST(IniFile, OnlyARegularFileOfABoundedSizeIsReadAndWritten) {
  const struct {
    const char* what;
    std::function<void(const QString&)> make;
  } cases[] = {
      {"a pipe nobody writes to", [](const QString& p) { ASSERT_EQ(::mkfifo(QFile::encodeName(p).constData(), 0600), 0); }},
      {"a link to /dev/zero", [](const QString& p) { ASSERT_TRUE(QFile::link("/dev/zero", p)); }},
      {"a folder", [](const QString& p) { ASSERT_TRUE(QDir().mkpath(p)); }},
      {"a file beyond the bound",
       [](const QString& p) {
         QFile f(p);
         ASSERT_TRUE(f.open(QIODevice::WriteOnly));
         f.write("[Update]\nMode=0\n");
         ASSERT_TRUE(f.resize(TIniFile::kMaxIniFileSize + 1));  // sparse: no time to write
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempEnv env;
    const QString path = env.Path("a.Qdx");
    c.make(path);
    const QFileInfo before(path);
    EXPECT_EQ(ReadInChild(path), 0);
    const QFileInfo after(path);
    EXPECT_EQ(after.isSymLink(), before.isSymLink());
    EXPECT_EQ(after.isFile(), before.isFile());
    EXPECT_EQ(after.size(), before.size());
    if (QFileInfo(path).isFile()) {
      const TIniFile ini(path);
      EXPECT_EQ(ini.ReadString("Update", "Mode", "def"), "def");
    }
  }
  // A link to a plain file is read as that file.
  TempEnv env;
  WriteAll(env.Path("real.Qdx"), "[Update]\nMode=2\n");
  ASSERT_TRUE(QFile::link(env.Path("real.Qdx"), env.Path("link.Qdx")));
  const TIniFile linked(env.Path("link.Qdx"));
  EXPECT_FALSE(linked.Refused());
  EXPECT_EQ(linked.ReadInteger("Update", "Mode", 0), 2);
  EXPECT_FALSE(TIniFile(env.Path("missing.Qdx")).Refused());
}

// Keys added, replaced and removed keep every later look-up right, the first of two equal keys
// answering as before.
TEST(IniFile, LookUpsFollowEveryChange) {
  TempEnv env;
  const QString name = env.Path("a.Qdx");
  WriteAll(name, "[Contents]\nCount=2\nFile0=a\nfile0=shadowed\nFile1=b\n\n[Update]\nMode=1\n");
  TIniFile ini(name);
  EXPECT_EQ(ini.ReadString("contents", "FILE0", ""), "a");
  ini.BeginUpdate();
  for (int i = 2; i < 2000; ++i) ini.WriteString("Contents", "File" + QString::number(i), QString::number(i));
  ini.WriteString("Contents", "Count", "2000");
  ini.EndUpdate();
  EXPECT_EQ(ini.ReadString("Contents", "File1999", ""), "1999");
  ini.DeleteKey("Contents", "File0");  // both spellings go
  EXPECT_EQ(ini.ReadString("Contents", "File0", "gone"), "gone");
  EXPECT_EQ(ini.ReadString("Contents", "File1", ""), "b");
  ini.WriteString("Contents", "File0", "again");
  EXPECT_EQ(ini.ReadString("Contents", "File0", ""), "again");
  ini.EraseSection("Contents");
  EXPECT_FALSE(ini.ValueExists("Contents", "File1"));
  ini.WriteString("Contents", "File1", "new");
  const TIniFile again(name);
  EXPECT_EQ(again.ReadSection("Contents"), QStringList{"File1"});
  EXPECT_EQ(again.ReadString("Contents", "File1", ""), "new");
  EXPECT_EQ(again.ReadInteger("Update", "Mode", 0), 1);
}

}  // namespace
