// Parcelpeek's Bh job with nothing to add (a dropped empty folder) compresses the archive's own
// entries again from the files beside it. A crafted stored name (absolute, with "..", a drive or
// backslashes, or a plain name that only the current folder holds) must never bring a file from
// elsewhere into the archive; ordinary entries are still compressed again.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <random>

#include "engine/core/dos_time.h"
#include "platform/core/settings_store.h"
#include "tests/builders/bh_builder.h"
#include "zipper_fixture.h"

namespace {

namespace fs = std::filesystem;

struct ViewerHost : IZipperHost {
    bool IsViewer() const override { return true; }
};

// The process's current folder for the life of the object.
class InFolder {
public:
    explicit InFolder(const std::string& folder) : old_(fs::current_path()) { fs::current_path(folder); }
    ~InFolder() { fs::current_path(old_); }
    InFolder(const InFolder&) = delete;
    InFolder& operator=(const InFolder&) = delete;

private:
    fs::path old_;
};

class BhViewerRelisting : public ZipperTest {
protected:
    // Bytes no compressor shrinks, so that an entry made of them holds them as they are.
    static std::string Secret()
    {
        std::mt19937 random(54);
        std::string bytes(700, '\0');
        for (char& c : bytes)
            c = static_cast<char>(random());
        return bytes;
    }
    static uint32_t DosTimeOf(const std::string& path)
    {
        struct stat st {};
        EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
        return engine::UnixToDosDateTime(st.st_mtime);
    }
    // The settings' choice of full names, which the viewer's job takes.
    static void SetUsePaths(bool on)
    {
        platform::TRegistry reg(platform::HKEY_USERS);
        ASSERT_TRUE(reg.OpenKey(SettingsSubkey("Standard"), true));
        reg.WriteBool("UsePaths", on);
    }
    // What Parcelpeek does with a dropped folder: a fresh controller of its own (its writer reads
    // the current folder when first asked), recursion, the default exclusions, an update.
    void DropEmptyFolder(const std::string& archive)
    {
        ViewerHost host;
        auto peek = std::make_unique<TZipper>(&host);
        peek->LoadDefaultFormat();
        peek->ResetJob();
        peek->SetFormat("Bh");
        peek->SetArchive(archive);
        peek->SetRecurse(true);
        peek->AddPath(P("empty"));
        peek->LoadDefaultExclude();
        peek->Execute(2);
    }
    // arcprobe's listing lines (name, sizes, method...).
    std::string Listing(const std::string& archive)
    {
        std::string out;
        EXPECT_EQ(Sh(std::string(ARCPROBE) + " list '" + archive + "'", &out), 0) << out;
        return out;
    }
};

TEST_F(BhViewerRelisting, StoredNamesReadOnlyFilesBesideTheArchive)
{
    const std::string secret = Secret();
    // The same secret wherever a hostile name could lead from the folders the job may run in.
    Write("secret/KEY", secret);
    Write("C:/secret/KEY", secret);
    fs::create_directories(P("empty"));
    const std::string plain(3000, 'p');
    const std::string root = P("");
    std::string backslashed = root + "secret/KEY";
    std::replace(backslashed.begin(), backslashed.end(), '/', '\\');
    struct Case {
        std::string stored;
        std::string current;  // the process's current folder during the job
    };
    const std::vector<Case> cases = {
        {root + "secret/KEY", "arch"},
        {backslashed, "arch"},
        {"../secret/KEY", "arch"},
        {"a/../../secret/KEY", "arch"},
        {"..\\secret\\KEY", "arch"},
        {"C:\\secret\\KEY", ""},
        {"KEY", "secret"},
    };
    for (const bool usePaths : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.stored + (usePaths ? " (full names)" : " (names alone)"));
            SetUsePaths(usePaths);
            fs::remove_all(P("arch"));
            fs::remove_all(P("out"));
            const std::string plainFile = Write("arch/plain.txt", plain);
            const std::string archive = P("arch/a.bh");
            WriteTestFile(QString::fromStdString(archive),
                          QByteArray::fromStdString(testbuild::BuildBh({
                              {.name = c.stored, .data = "decoy"},
                              {.name = "plain.txt", .data = plain, .dosDateTime = DosTimeOf(plainFile)},
                          })));
            {
                InFolder in(P(c.current));
                DropEmptyFolder(archive);
            }
            const std::string bytes = Read(archive);
            EXPECT_EQ(bytes.find(secret), std::string::npos) << "the secret was read into the archive";
            std::string out;
            ASSERT_EQ(Sh(std::string(ARCPROBE) + " extract '" + archive + "' '" + P("out") + "'", &out), 0) << out;
            for (const auto& f : fs::recursive_directory_iterator(P("out"))) {
                if (f.is_regular_file()) {
                    EXPECT_FALSE(Read(f.path().string()) == secret) << "the secret came out as " << f.path();
                }
            }
            // The ordinary entry's file beside the archive was compressed again (with full names
            // under its full name, beside the stored entry).
            const std::string listing = Listing(archive);
            const std::string again = usePaths ? "arch/plain.txt\t3000\t18\tFused\t" : "\nplain.txt\t3000\t18\tFused\t";
            EXPECT_NE(("\n" + listing).find(again), std::string::npos) << listing;
        }
    }
}

}  // namespace
