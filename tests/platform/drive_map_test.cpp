/*
 * Tests that DriveMap reads a mount table in the /proc/mounts layout and names volumes by drive
 * letters. C: is the root file system, and other volumes take letters in the order they are first
 * seen. A letter stays with its volume from one map to the next, and paths convert both ways
 * between letters and native roots.
 */
#include "platform/core/drive_map.h"

#include <gtest/gtest.h>

#include <QFile>

#include "test_env.h"

using namespace platform;

namespace {

// Writes the table into the test folder. The QFile closes when the function returns, so the table
// is complete before the map reads it.
QString Table(TempEnv& env, const QString& name, const QByteArray& text) {
  const QString path = env.Path(name);
  QFile f(path);
  EXPECT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(text);
  return path;
}

// \040 is the mount table's escape for a space. The stick's repeated line gets one letter, and
// proc, /boot/efi and /home get none, which leaves four drives.
const QByteArray kFirst =
    "/dev/sda2 / ext4 rw,relatime 0 0\n"
    "proc /proc proc rw 0 0\n"
    "/dev/sda1 /boot/efi vfat rw 0 0\n"
    "/dev/sda3 /home ext4 rw 0 0\n"
    "/dev/sdb1 /media/ann/USB\\040STICK vfat rw,nosuid 0 0\n"
    "/dev/sr0 /run/media/ann/DISC iso9660 ro 0 0\n"
    "/dev/sdc1 /mnt/backup ext4 rw 0 0\n"
    "/dev/sdb1 /media/ann/USB\\040STICK vfat rw,nosuid 0 0\n";

TEST(DriveMap, CIsTheRootAndPluggedVolumesGetLettersInOrderOfSight) {
  TempEnv env;
  const DriveMap map(Table(env, "mounts", kFirst));
  ASSERT_EQ(map.Drives().size(), 4u);
  EXPECT_EQ(map.RootOf("C:"), "/");
  EXPECT_EQ(map.RootOf("d"), "/media/ann/USB STICK");
  EXPECT_EQ(map.RootOf("E:\\"), "/run/media/ann/DISC");
  EXPECT_EQ(map.RootOf("F:"), "/mnt/backup");
  EXPECT_EQ(map.RootOf("G:"), "");
  EXPECT_TRUE(map.IsOptical("E:"));
  EXPECT_FALSE(map.IsOptical("D:"));

  EXPECT_EQ(map.LetterOf("/media/ann/USB STICK/docs/a.zip"), "D:");
  // USB STICKER only shares a run of characters with the stick's root and is not inside it, so it
  // falls to C:.
  EXPECT_EQ(map.LetterOf("/media/ann/USB STICKER/a.zip"), "C:");
  EXPECT_EQ(map.LetterOf("/home/ann"), "C:");
  EXPECT_EQ(map.ToNative("D:\\Backup\\x.zip"), "/media/ann/USB STICK/Backup/x.zip");
  EXPECT_EQ(map.ToNative("c:\\etc"), "/etc");
  EXPECT_EQ(map.ToNative("D:\\"), "/media/ann/USB STICK");
  EXPECT_EQ(map.ToNative("Q:\\x"), "");
  EXPECT_EQ(map.ToNative("/plain/path"), "/plain/path");
}

TEST(DriveMap, ALetterStaysWithItsVolumeAcrossStarts) {
  TempEnv env;
  // This map is built and dropped at once, standing for the first start; the letters it gave reach
  // the next map.
  DriveMap(Table(env, "first", kFirst));
  // Next start: the stick is gone, a new card reader appears, the disc is back.
  const DriveMap map(Table(env, "second",
                           "/dev/sda2 / ext4 rw 0 0\n"
                           "/dev/mmcblk0p1 /media/ann/CARD exfat rw 0 0\n"
                           "/dev/sr0 /run/media/ann/DISC iso9660 ro 0 0\n"));
  EXPECT_EQ(map.RootOf("D:"), "");  // kept for the stick, not handed on
  EXPECT_EQ(map.RootOf("E:"), "/run/media/ann/DISC");
  // D: to F: are held for their volumes, so the new card gets G:.
  EXPECT_EQ(map.RootOf("G:"), "/media/ann/CARD");
  ASSERT_EQ(map.Drives().size(), 3u);
  EXPECT_EQ(map.Drives()[1].letter, "E:");
  EXPECT_EQ(map.Drives()[2].letter, "G:");
}

// A table file that does not exist still gives C: for the root, and every path maps to it.
TEST(DriveMap, AnUnreadableTableLeavesOnlyC) {
  TempEnv env;
  const DriveMap map(env.Path("none"));
  ASSERT_EQ(map.Drives().size(), 1u);
  EXPECT_EQ(map.LetterOf("/anything"), "C:");
}

}  // namespace
