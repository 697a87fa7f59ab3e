// Extraction through the window's controller onto a FAT file system mounted through FUSE, where
// no file's mode can be set (chmod answers ENOSYS): every entry is written, with no error, by
// the engine's extractors and by the zip library's road alike.
#include <gtest/gtest.h>

#include "tests/builders/fuse_fat_mount.h"
#include "unzipper_fixture.h"

namespace {

class FatMountExtract : public UnzipperTest {
protected:
    // Declared last: unmounted before the test's folder goes.
    test_support::FuseFatMount fat{dir.path()};
};

TEST_F(FatMountExtract, EveryRoadWritesItsEntriesWhereModesCannotBeSet)
{
    std::string noise;
    for (int i = 0; i < 30000; ++i)
        noise += static_cast<char>((i * 7919 + i / 13) & 0xFF);
    dir.Write("src/a.txt", std::string(4000, 'a'));
    dir.Write("src/d/c.bin", noise);
    // Modes that differ from what the mount gives every file, so that the extractors set them.
    ASSERT_EQ(Shell(Make("chmod 640 src/a.txt && chmod 604 src/d/c.bin")), 0);
    const struct {
        const char* archive;
        const char* make;  // run in src/
        bool zipLibrary;   // listed and extracted through the zip library
    } cases[] = {
        {"x.zip", "zip -q -r ../x.zip a.txt d", false},
        // A damaged first header sends a ZIP to the zip library's road.
        {"Broken.ZIP", "zip -q -r ../Broken.ZIP a.txt d && printf XXXX | dd of=../Broken.ZIP conv=notrunc 2>/dev/null",
         true},
        {"x.tar", "tar cf ../x.tar a.txt d", false},
        {"x.lzh", "jlha a ../x.lzh a.txt d/c.bin", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.archive);
        ASSERT_EQ(Shell(Make(std::string("cd src && ") + c.make)), 0);
        List(dir / c.archive);
        EXPECT_EQ(u.ZipEngineMode, c.zipLibrary);
        const std::string target = fat / c.archive;
        u.SetOverwriteMode(0);
        u.SelectEntries(1, "");
        u.ExtractTo(true, target);
        EXPECT_EQ(Shell("cmp '" + dir / "src/a.txt" + "' '" + target + "/a.txt'"), 0);
        EXPECT_EQ(Shell("cmp '" + dir / "src/d/c.bin" + "' '" + target + "/d/c.bin'"), 0);
        for (const auto& m : Messages())
            ADD_FAILURE() << m.text.toStdString();
        ui.calls.clear();
    }
}

}  // namespace
