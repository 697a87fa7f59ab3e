#include "platform/core/mount_table.h"

#include <gtest/gtest.h>

#include "test_env.h"

using namespace platform;

namespace {

// "All drives" walks each real file system once: "/" and a data disk; not /proc, /sys, /dev
// (nor what is mounted below /dev), not a bind of a folder "/" already reaches, not the same
// disk mounted twice; a bind of a disk that is not mounted whole is walked.
TEST(MountTable, EveryRealFileSystemIsWalkedOnce) {
  TempEnv env;
  const QString table = env.Path("mountinfo");
  WriteTestFile(table,
                "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
                "23 22 0:21 / /proc rw,nosuid - proc proc rw\n"
                "24 22 0:22 / /sys rw,nosuid shared:7 - sysfs sysfs rw\n"
                "25 22 0:5 / /dev rw,nosuid shared:2 - devtmpfs udev rw\n"
                "26 25 0:23 / /dev/shm rw,nosuid shared:3 - tmpfs tmpfs rw\n"
                "27 22 0:24 / /run rw,nosuid shared:4 - tmpfs tmpfs rw\n"
                "28 22 8:17 / /media/usb\\040stick rw - vfat /dev/sdb1 rw\n"
                "29 22 8:1 /home/data /srv/data rw - ext4 /dev/sda1 rw\n"
                "30 22 8:17 / /mnt/again rw - vfat /dev/sdb1 rw\n"
                "31 22 8:33 /part /mnt/part rw - ext4 /dev/sdc1 rw\n"
                "32 22 8:33 /part/inner /mnt/inner rw - ext4 /dev/sdc1 rw\n");
  const MountTable mounts(table);
  EXPECT_EQ(mounts.WalkRoots(), (std::vector<QString>{"/", "/media/usb stick", "/mnt/part", "/run"}));
  EXPECT_TRUE(mounts.IsMountPoint("/proc"));
  EXPECT_TRUE(mounts.IsMountPoint("/srv/data/"));
  EXPECT_FALSE(mounts.IsMountPoint("/home/data"));
  EXPECT_TRUE(MountTable::IsPseudo("sysfs"));
  EXPECT_FALSE(MountTable::IsPseudo("ext4"));
}

}  // namespace
