// Names that are not UTF-8 in jobs. Bh names no system and is read as code page 437: a job stores
// a Latin-1 name in that code page, so it comes back under its reading in UTF-8; the file
// extraction gave back is that entry's file for an update, and two files that would come back
// under one name are refused. In every format a row's stored name deletes its entry.
#include <filesystem>
#include <fstream>

#include "engine/lister/arc_lister.h"
#include "zipper_fixture.h"

namespace {

namespace fs = std::filesystem;

const std::string kLatin1 = "caf\xE9.txt";   // "café.txt" in Latin-1
const std::string kUtf8 = "caf\xC3\xA9.txt";  // the same text in UTF-8

class BhNameJobs : public ZipperTest {
protected:
    // A file under a name that need not be UTF-8 (the fixture's paths go through text).
    std::string WriteRaw(const std::string& folder, const std::string& name, const std::string& bytes)
    {
        fs::create_directories(P(folder));
        const std::string path = P(folder) + "/" + name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    // A job of `kind` (0 add, 2 update) on files stored without their folders.
    void Run(int kind, const std::vector<std::string>& files, const std::string& archive,
             const std::string& format = "Bh")
    {
        z.SetFormat(format);
        z.ResetJob();
        z.SetUsePaths(false);
        for (const std::string& f : files)
            z.AddPath(f);
        z.SetArchive(archive);
        z.Execute(kind);
    }
    std::string Probe(const std::string& args)
    {
        std::string out;
        EXPECT_EQ(Sh(std::string(ARCPROBE) + " " + args, &out), 0) << out;
        return out;
    }
};

TEST_F(BhNameJobs, AnUpdateFromTheExtractedFileReplacesItsEntry)
{
    const std::string source = WriteRaw("src", kLatin1, "old\n");
    SetTime(source, std::time(nullptr) - 1000);
    Run(0, {source}, P("a.bh"));
    ASSERT_EQ(z.JobResult, 0);
    Probe("extract a.bh out");
    ASSERT_EQ(Read(P("out") + "/" + kUtf8), "old\n") << "given back under the name the folder list showed";

    WriteRaw("out", kUtf8, "new, longer\n");
    Run(2, {P("out") + "/" + kUtf8}, P("a.bh"));
    EXPECT_EQ(z.JobResult, 0);
    const std::string listed = Probe("list a.bh");
    EXPECT_EQ(listed.substr(0, listed.find('\t')), kUtf8);
    EXPECT_EQ(std::count(listed.begin(), listed.end(), '\n'), 1) << listed;
    fs::remove_all(P("out"));
    Probe("extract a.bh out");
    EXPECT_EQ(Read(P("out") + "/" + kUtf8), "new, longer\n");
}

TEST_F(BhNameJobs, TwoFilesThatWouldComeBackUnderOneNameAreRefused)
{
    Run(0, {WriteRaw("two", kLatin1, "latin-1\n"), WriteRaw("two", kUtf8, "utf-8\n")}, P("b.bh"));
    EXPECT_NE(z.JobResult, 0);
    EXPECT_TRUE(SawMessage("Two or more files have the same filename"));
    EXPECT_FALSE(fs::exists(P("b.bh")));
}

// The window deletes the chosen rows by their stored names, which are the names the entries are
// extracted under (the bytes of a Unix-made name).
TEST_F(BhNameJobs, ARowsStoredNameDeletesItsEntryInEveryFormat)
{
    for (const auto& [format, name] : {std::pair{"Zip", "d.zip"}, {"Lha", "d.lzh"}, {"Bh", "d.bh"}}) {
        SCOPED_TRACE(format);
        const std::string archive = P(name);
        Run(0, {WriteRaw("del", kLatin1, "gone\n"), WriteRaw("del", "keep.txt", "kept\n")}, archive, format);
        ASSERT_EQ(z.JobResult, 0);
        std::vector<std::string> stored;
        engine::TArcLister lister;
        lister.OnRead = [&](engine::TAwkMain*, int) { stored.push_back(lister.OutputName); };
        lister.FileSpec = "*.*";
        lister.SetArchiveFile(archive);
        lister.ListArchive();
        ASSERT_EQ(stored.size(), 2u);
        const std::string row = stored[0] == "keep.txt" ? stored[1] : stored[0];
        z.SetFormat(format);
        z.ResetJob();
        z.SetArchive(archive);
        z.AddDeleteNames({row});
        z.DeleteEntries();
        EXPECT_EQ(z.JobResult, 0);
        const std::string listed = Probe("list '" + archive + "'");
        EXPECT_EQ(listed.substr(0, listed.find('\t')), "keep.txt");
        EXPECT_EQ(std::count(listed.begin(), listed.end(), '\n'), 1) << listed;
    }
}

}  // namespace
