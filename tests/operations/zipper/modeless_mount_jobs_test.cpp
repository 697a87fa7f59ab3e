// Jobs where no file's mode can be set (a FAT image under fusefat; a FUSE mount that refuses
// chmod) and no anonymous file can be made: a new archive, an add that replaces it, an update and
// a delete work there as on any disk, checked by the format's peers, and the engine extracts what
// the jobs wrote onto the same mount.
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "tests/builders/fuse_fat_mount.h"
#include "zipper_fixture.h"

namespace {

namespace fs = std::filesystem;

enum class Mount { FuseFat, RefusingModes };

struct ModelessCase {
    const char* format;
    const char* ext;
    // The peer's test of an archive (appended: the archive's path, quoted); BH has no peer here,
    // our own driver tests it.
    const char* check;
    Mount mount;
};

void PrintTo(const ModelessCase& c, std::ostream* os)
{
    *os << c.format << (c.mount == Mount::FuseFat ? " on fusefat" : " where modes are refused");
}

class ModelessMountJobs : public ZipperTest, public ::testing::WithParamInterface<ModelessCase> {
protected:
    void SetUp() override
    {
        ZipperTest::SetUp();
        if (GetParam().mount == Mount::FuseFat)
            mount = std::make_unique<test_support::FuseFatMount>(P(""));
        else
            mount = std::make_unique<test_support::ModeRefusingMount>(P(""));
    }
    void TearDown() override { mount.reset(); }

    void Setup(const std::vector<std::string>& paths, const std::string& archive)
    {
        z.SetFormat(GetParam().format);
        z.ResetJob();
        z.SetUsePaths(false);
        z.SetRecurse(true);
        for (const std::string& p : paths)
            z.AddPath(p);
        z.SetArchive(archive);
    }
    void CheckByPeer(const std::string& archive, const std::string& step)
    {
        std::string out;
        const std::string check = GetParam().check;
        const std::string command = check.empty() ? std::string(ARCPROBE) + " test" : check;
        EXPECT_EQ(Sh(command + " '" + archive + "'", &out), 0) << step << "\n" << out;
        if (check.rfind("unzip", 0) == 0) {
            EXPECT_EQ(Sh("7zz t '" + archive + "'", &out), 0) << step << "\n" << out;
        }
    }
    // The job ended well and said so, and said nothing else.
    void ExpectDone(const std::string& step)
    {
        for (const std::string& text : MessageTexts())
            EXPECT_NE(text.find(" has been "), std::string::npos) << step << ": " << text;
        ASSERT_EQ(z.JobResult, 0) << step;
        EXPECT_TRUE(SawSuccess() || step == "delete") << step;
        ui.calls.clear();
    }

    std::unique_ptr<test_support::ModelessMount> mount;
};

TEST_P(ModelessMountJobs, AddUpdateDeleteAndExtractWhereModesCannotBeSet)
{
    std::string noise;
    for (int i = 0; i < 40000; ++i)
        noise += static_cast<char>((i * 7919 + i / 13) & 0xFF);
    Write("src/a.txt", std::string(5000, 'a'));
    Write("src/b.txt", "bee");
    Write("src/c.bin", noise);
    const std::time_t old = std::time(nullptr) - 1000;
    for (const char* f : {"src/a.txt", "src/b.txt", "src/c.bin"})
        SetTime(P(f), old);
    const test_support::ModelessMount& place = *mount;
    const std::string archive = place / (std::string("j.") + GetParam().ext);

    // A new archive, then an add that makes a new one over it: written beside the old one, it
    // takes the old one's name (and its mode, as far as the mount keeps one).
    Write("first/e.txt", "ee");
    Setup({P("first/e.txt")}, archive);
    z.Execute(0);
    ASSERT_NO_FATAL_FAILURE(ExpectDone("new archive"));
    CheckByPeer(archive, "new archive");
    Setup({P("src")}, archive);
    z.Execute(0);
    ASSERT_NO_FATAL_FAILURE(ExpectDone("add over the archive"));
    CheckByPeer(archive, "add over the archive");

    // Update: a newer file and a new one.
    Write("src/a.txt", std::string(6000, 'A'));
    Write("src/d.txt", "dee");
    Setup({P("src")}, archive);
    z.Execute(2);
    ASSERT_NO_FATAL_FAILURE(ExpectDone("update"));
    CheckByPeer(archive, "update");

    z.SetFormat(GetParam().format);
    z.ResetJob();
    z.SetArchive(archive);
    z.AddDeleteNames({"b.txt"});
    z.DeleteEntries();
    ASSERT_NO_FATAL_FAILURE(ExpectDone("delete"));
    CheckByPeer(archive, "delete");

    // The engine extracts onto the same mount; the files compared with their sources.
    const std::string out = place / "out";
    std::string said;
    ASSERT_EQ(Sh("mkdir '" + out + "' && " + std::string(ARCPROBE) + " extract '" + archive + "' '" + out + "'", &said),
              0)
        << said;
    for (const char* f : {"src/a.txt", "src/c.bin", "src/d.txt"}) {
        const std::string name = fs::path(f).filename().string();
        EXPECT_EQ(Sh("cmp '" + P(f) + "' '" + out + "/" + name + "'", &said), 0) << said;
    }
    EXPECT_FALSE(fs::exists(out + "/b.txt"));
    EXPECT_FALSE(fs::exists(out + "/e.txt"));
    // Nothing of the jobs' work files is left beside the archive; the replaced archive is in the
    // mount's own trash.
    const std::string name = fs::path(archive).filename().string();
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(place.path()))
        left.push_back(e.path().filename().string());
    std::sort(left.begin(), left.end());
    const std::string trash = ".Trash-" + std::to_string(::getuid());
    EXPECT_EQ(left, (std::vector<std::string>{trash, name, "out"}));
    EXPECT_TRUE(fs::is_regular_file(place / (trash + "/files/" + name)));
}

// fusefat fails a write that extends a file after one that patched the file's last cluster
// (fuse_fat_mount.h), which the ZIP and LHA writers do after every entry, as Info-ZIP's zip does:
// they are tried where only the modes are refused.
INSTANTIATE_TEST_SUITE_P(Formats, ModelessMountJobs,
                         ::testing::Values(ModelessCase{"Zip", "zip", "unzip -tq", Mount::RefusingModes},
                                           ModelessCase{"Lha", "LZH", "lhasa t", Mount::RefusingModes},
                                           ModelessCase{"Bh", "BH", "", Mount::RefusingModes},
                                           ModelessCase{"Bh", "BH", "", Mount::FuseFat}),
                         [](const auto& info) {
                             return std::string(info.param.format) +
                                    (info.param.mount == Mount::FuseFat ? "OnFuseFat" : "WhereModesAreRefused");
                         });

}  // namespace
