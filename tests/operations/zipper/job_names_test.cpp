// Which files a job's sources name, and which entries they replace, in all three formats: a name
// reached twice, two files of one stored name, names holding "*" or "?", names differing by case.
// Each archive is read back by the format's independent reader (unzip, lhasa; arcprobe for BH).
#include <filesystem>
#include <map>

#include "zipper_fixture.h"

namespace {

namespace fs = std::filesystem;

class JobNames : public ZipperTest, public ::testing::WithParamInterface<const char*> {
protected:
    std::string Format() const { return GetParam(); }
    std::string Archive() const
    {
        return P(Format() == "Zip" ? "names.zip" : Format() == "Lha" ? "names.LZH" : "names.BH");
    }
    // The entry names, as the peer lists them, sorted.
    std::vector<std::string> Names(const std::string& archive)
    {
        std::string out;
        const std::string q = "'" + archive + "'";
        const std::string cmd = Format() == "Zip"   ? "unzip -Z1 " + q
                                : Format() == "Lha" ? "lhasa l " + q
                                                    : std::string(ARCPROBE) + " list " + q;
        EXPECT_EQ(Sh(cmd, &out), 0) << out;
        std::vector<std::string> names;
        int rules = 0;  // lhasa's table sits between two ruled lines
        size_t at = 0;
        while (at < out.size()) {
            const size_t end = out.find('\n', at);
            const std::string line = out.substr(at, end == std::string::npos ? std::string::npos : end - at);
            at = end == std::string::npos ? out.size() : end + 1;
            if (Format() == "Lha") {
                if (line.rfind("----", 0) == 0)
                    ++rules;
                else if (rules == 1)
                    names.push_back(line.substr(line.rfind(' ') + 1));
            } else if (!line.empty()) {
                names.push_back(line.substr(0, line.find('\t')));
            }
        }
        std::sort(names.begin(), names.end());
        return names;
    }
    // What the peer extracts: each file's path below the target and its bytes.
    std::map<std::string, std::string> Extracted(const std::string& archive)
    {
        fs::remove_all(P("out"));
        fs::create_directories(P("out"));
        const std::string q = "'" + archive + "'";
        const std::string cmd = Format() == "Zip"   ? "cd out && unzip -q " + q
                                : Format() == "Lha" ? "cd out && lhasa xq " + q
                                                    : std::string(ARCPROBE) + " extract " + q + " out";
        std::string out;
        EXPECT_EQ(Sh(cmd, &out), 0) << out;
        std::map<std::string, std::string> files;
        for (const auto& e : fs::recursive_directory_iterator(P("out")))
            if (e.is_regular_file())
                files[fs::relative(e.path(), P("out")).string()] = Read(e.path().string());
        fs::remove_all(P("out"));
        return files;
    }
    void Run(int kind, const std::vector<std::string>& paths, bool recurse = false, bool usePaths = false)
    {
        ui.calls.clear();
        z.SetFormat(Format());
        z.ResetJob();
        z.SetUsePaths(usePaths);
        z.SetRecurse(recurse);
        for (const std::string& p : paths)
            z.AddPath(p);
        z.SetArchive(Archive());
        z.Execute(kind);
    }
};

// A refresh or update whose sources reach one file twice (named twice, or in a folder and in its
// sub-folder, both chosen) replaces that file's entry once and keeps every other entry.
TEST_P(JobNames, AFileReachedTwiceReplacesItsEntryAndEveryOtherEntryStays)
{
    const std::time_t old = std::time(nullptr) - 1000;
    struct Case {
        const char* what;
        int kind;
        bool recurse;
        std::vector<std::string> sources;
    };
    const Case cases[] = {
        {"update, named twice", 2, false, {"src/sub/x.txt", "src/sub/x.txt"}},
        {"refresh, named twice", 1, false, {"src/sub/x.txt", "src/sub/x.txt"}},
        {"update, folder and sub-folder recursed", 2, true, {"src", "src/sub"}},
        {"refresh, folder and sub-folder recursed", 1, true, {"src", "src/sub"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(P("src"));
        fs::remove(Archive());
        Write("src/keep.txt", "keep\n");
        Write("src/sub/x.txt", "old x\n");
        for (const char* f : {"src/keep.txt", "src/sub/x.txt"})
            SetTime(P(f), old);
        Run(0, {P("src")}, true);
        ASSERT_EQ(z.JobResult, 0);
        ASSERT_EQ(Names(Archive()), (std::vector<std::string>{"keep.txt", "x.txt"}));

        Write("src/sub/x.txt", "new x\n");
        std::vector<std::string> sources;
        for (const std::string& s : c.sources)
            sources.push_back(P(s));
        Run(c.kind, sources, c.recurse);
        EXPECT_EQ(z.JobResult, 0);
        EXPECT_EQ(Names(Archive()), (std::vector<std::string>{"keep.txt", "x.txt"}));
        const std::map<std::string, std::string> want{{"keep.txt", "keep\n"}, {"x.txt", "new x\n"}};
        EXPECT_EQ(Extracted(Archive()), want);
    }
}

// Two different files of one stored name (named, or found in two recursed sub-folders, without
// their folders) are refused in every format, as a Zip job refuses them: an archive holding
// both would give back one of them. The old archive stays byte for byte, and no new one is left.
TEST_P(JobNames, TwoFilesOfOneStoredNameAreRefusedAndTheOldArchiveStays)
{
    Write("old/keep.txt", "keep\n");
    Write("d1/x.txt", "one\n");
    Write("d2/x.txt", "two\n");
    Write("tree/s1/Makefile", "first\n");
    Write("tree/s2/Makefile", "second\n");
    const std::time_t old = std::time(nullptr) - 1000;
    for (const char* f : {"old/keep.txt", "d1/x.txt", "tree/s1/Makefile"})
        SetTime(P(f), old);
    struct Case {
        const char* what;
        int kind;
        bool existing;
        bool recurse;
        std::vector<std::string> sources;
    };
    const Case cases[] = {
        {"add to a new archive", 0, false, false, {"d1/x.txt", "d2/x.txt"}},
        {"add over an archive", 0, true, false, {"d1/x.txt", "d2/x.txt"}},
        {"update", 2, true, false, {"d1/x.txt", "d2/x.txt"}},
        {"update, recursed sub-folders", 2, true, true, {"tree"}},
        {"add, recursed sub-folders", 0, false, true, {"tree"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(Archive());
        std::string before = "<missing>";
        if (c.existing) {
            Run(0, {P("old/keep.txt"), P("d1/x.txt"), P("tree/s1/Makefile")});
            ASSERT_EQ(z.JobResult, 0);
            before = Read(Archive());
        }
        std::vector<std::string> sources;
        for (const std::string& s : c.sources)
            sources.push_back(P(s));
        Run(c.kind, sources, c.recurse);
        EXPECT_NE(z.JobResult, 0);
        // A run that leaves no archive says so after its own message.
        std::vector<std::string> said{"Two or more files have the same filename"};
        if (!c.existing)
            said.push_back("The file is empty");
        EXPECT_EQ(MessageTexts(), said);
        EXPECT_EQ(Read(Archive()), before);
        size_t files = 0;
        for (const auto& e : fs::directory_iterator(P("")))
            files += e.is_regular_file();
        EXPECT_EQ(files, c.existing ? 1u : 0u) << "no work file is left beside the archive";
    }
    // Files of one name that the include filter leaves out clash with nothing.
    fs::remove(Archive());
    ui.calls.clear();
    Write("tree/s1/notes.txt", "notes\n");
    z.SetFormat(Format());
    z.ResetJob();
    z.SetUsePaths(false);
    z.SetRecurse(true);
    z.SetInclude("*.txt");
    z.AddPath(P("tree"));
    z.SetArchive(Archive());
    z.Execute(0);
    EXPECT_EQ(z.JobResult, 0);
    EXPECT_EQ(Names(Archive()), std::vector<std::string>{"notes.txt"});
}

// A source whose name holds "*" or "?" is that file alone where it exists, and a name is never
// taken for another that differs in case; a mask naming no file stays a mask. Nor is the stored
// name of an added file a mask for the entries it replaces.
TEST_P(JobNames, APathNamingAFileIsThatFileAloneAndNamesDifferByCase)
{
    struct Case {
        const char* what;
        std::map<std::string, std::string> files;     // made before the first job, old
        std::vector<std::string> first;               // the sources of a first add, if any
        std::map<std::string, std::string> changes;   // made after it, newer
        int kind;
        std::vector<std::string> sources;
        std::map<std::string, std::string> want;      // what the archive gives back
    };
    const Case cases[] = {
        {"a star in a name", {{"src/a*.txt", "star\n"}, {"src/abc.txt", "abc\n"}}, {}, {}, 0, {"src/a*.txt"},
         {{"a*.txt", "star\n"}}},
        {"a question mark in a name", {{"src/a?c.txt", "question\n"}, {"src/abc.txt", "abc\n"}}, {}, {}, 0,
         {"src/a?c.txt"}, {{"a?c.txt", "question\n"}}},
        {"names that differ in case", {{"src/Read.me", "capital\n"}, {"src/read.me", "small\n"}}, {}, {}, 0,
         {"src/Read.me"}, {{"Read.me", "capital\n"}}},
        {"a mask naming no file", {{"src/a.txt", "a\n"}, {"src/b.txt", "b\n"}, {"src/c.doc", "c\n"}}, {}, {}, 0,
         {"src/*.txt"}, {{"a.txt", "a\n"}, {"b.txt", "b\n"}}},
        {"update with a star name keeps the entry it would match", {{"old/abc.txt", "abc\n"}}, {"old/abc.txt"},
         {{"src/a*.txt", "star\n"}}, 2, {"src/a*.txt"}, {{"abc.txt", "abc\n"}, {"a*.txt", "star\n"}}},
        {"update with a name without extension keeps the one with", {{"old/Readme.txt", "text\n"}},
         {"old/Readme.txt"}, {{"src/Readme", "plain\n"}}, 2, {"src/Readme"},
         {{"Readme.txt", "text\n"}, {"Readme", "plain\n"}}},
        {"refresh of a star name keeps the entry it would match",
         {{"src/a*.txt", "star\n"}, {"old/abc.txt", "abc\n"}}, {"src/a*.txt", "old/abc.txt"},
         {{"src/a*.txt", "new star\n"}}, 1, {"src/a*.txt"}, {{"a*.txt", "new star\n"}, {"abc.txt", "abc\n"}}},
        {"refresh of one of two names that differ in case",
         {{"src/Read.me", "capital\n"}, {"old/read.me", "small\n"}}, {"src/Read.me", "old/read.me"},
         {{"src/Read.me", "new capital\n"}}, 1, {"src/Read.me"},
         {{"Read.me", "new capital\n"}, {"read.me", "small\n"}}},
    };
    const std::time_t old = std::time(nullptr) - 1000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(P("src"));
        fs::remove_all(P("old"));
        fs::remove(Archive());
        for (const auto& [name, bytes] : c.files) {
            Write(name, bytes);
            SetTime(P(name), old);
        }
        auto paths = [&](const std::vector<std::string>& rel) {
            std::vector<std::string> full;
            for (const std::string& r : rel)
                full.push_back(P(r));
            return full;
        };
        if (!c.first.empty()) {
            Run(0, paths(c.first));
            ASSERT_EQ(z.JobResult, 0);
        }
        for (const auto& [name, bytes] : c.changes)
            Write(name, bytes);
        Run(c.kind, paths(c.sources));
        EXPECT_EQ(z.JobResult, 0);
        std::vector<std::string> names;
        for (const auto& [name, bytes] : c.want)
            names.push_back(name);
        std::sort(names.begin(), names.end());
        EXPECT_EQ(Names(Archive()), names);
        EXPECT_EQ(Extracted(Archive()), c.want);
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, JobNames, ::testing::Values("Zip", "Lha", "Bh"));

}  // namespace
