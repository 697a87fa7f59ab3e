// Which entry a LHA refresh or update compares a file with: the same spelling first (the last
// of several), else the first entry whose name differs in letter case only. The look-up through
// the job's index against the rule as a scan over the entries, and jobs over archives holding
// duplicates and case variants, where the entry that wins decides what the job takes.
#include <algorithm>
#include <filesystem>

#include "engine/core/shared_routines.h"
#include "engine/formats/lha/comp_lha.h"
#include "operations/core/entry_name_index.h"
#include "operations/core/xb_string.h"
#include "zipper_fixture.h"

namespace {

namespace fs = std::filesystem;

// The rule written as a scan over every entry; `first`: the first of one spelling (BH jobs),
// else the last (LHA jobs). An entry spelt as one of the job's `sources` is never reached by case,
// nor by a file when another file of the job of no entry's spelling is alike but for case.
int ScanFor(const std::vector<std::string>& names, const std::string& path, bool first = false,
            const std::vector<std::string>& sources = {})
{
    const std::string exact = engine::ConvertSlashes(path);
    auto isSource = [&](const std::string& name) {
        return std::any_of(sources.begin(), sources.end(),
                           [&](const std::string& s) { return engine::ConvertSlashes(s) == name; });
    };
    int found = -1;
    for (size_t i = 0; i < names.size(); ++i)
        if (engine::ConvertSlashes(names[i]) == exact && !(first && found >= 0))
            found = static_cast<int>(i);
    for (const std::string& s : sources) {
        const std::string other = engine::ConvertSlashes(s);
        const bool entry = std::any_of(names.begin(), names.end(),
                                       [&](const std::string& n) { return engine::ConvertSlashes(n) == other; });
        if (found < 0 && other != exact && !entry && Upper(other) == Upper(exact))
            return -1;
    }
    for (size_t i = 0; found < 0 && i < names.size(); ++i)
        if (Upper(engine::ConvertSlashes(names[i])) == Upper(exact) && !isSource(engine::ConvertSlashes(names[i])))
            found = static_cast<int>(i);
    return found;
}

TEST(LhaEntryIndex, FindsTheEntryTheScanFinds)
{
    const std::vector<std::vector<std::string>> archives = {
        {},
        {"a.txt"},
        {"a.txt", "a.txt", "A.TXT"},
        {"NOTES.TXT", "Notes.txt", "notes.txt", "Notes.txt"},
        {"NOTES.TXT", "Notes.Txt"},
        {"dir\\a.txt", "dir/a.txt", "DIR\\A.TXT", "Dir/a.txt", "dir\\A.txt"},
        {"x", "X", "x.", "X.", "x.y"},
    };
    const std::vector<std::string> asked = {"a.txt", "A.TXT", "a.TxT", "notes.txt", "Notes.txt", "NOTES.TXT",
                                            "nOtEs.TxT", "dir\\a.txt", "dir/a.txt", "DIR/A.TXT", "dir\\A.txt",
                                            "x", "X", "x.", "x.Y", "b.txt", ""};
    // The files of a job: those spelt as entries keep them from the other spellings.
    const std::vector<std::vector<std::string>> jobs = {
        {}, {"Notes.txt", "NOTES.TXT", "b.txt"}, {"dir/a.txt", "DIR\\A.TXT", "a.txt", "x."}, {"notes.txt", "nOtEs.TxT"}};
    for (const bool first : {false, true}) {
        for (const auto& names : archives) {
            for (const auto& sources : jobs) {
                EntryNameIndex index;
                index.Build(names, first ? EntryNameIndex::Repeated::First : EntryNameIndex::Repeated::Last);
                index.SetSources(sources);
                for (const std::string& name : asked)
                    EXPECT_EQ(index.Find(name), ScanFor(names, name, first, sources))
                        << name << " in an archive of " << names.size() << (first ? ", the first" : ", the last")
                        << ", " << sources.size() << " files";
                index.Clear();
                EXPECT_EQ(index.Find(names.empty() ? "a.txt" : names[0]), -1);
            }
        }
    }
}

class LhaUpdateMatching : public ZipperTest {
protected:
    struct Entry {
        std::string name;
        std::string bytes;
        std::time_t time;
    };
    // An archive holding the entries in that order, duplicates appended after the first.
    void MakeArchive(const std::string& archive, const std::vector<Entry>& entries)
    {
        fs::remove(archive);
        for (size_t i = 0; i < entries.size(); ++i) {
            const std::string file = Write("made/" + std::to_string(i) + "/" + entries[i].name, entries[i].bytes);
            SetTime(file, entries[i].time);
            engine::TCompLHA lha;
            lha.ArchiveName = archive;
            lha.ArchiveType = engine::TCompLHAArchiveType::caLHA;
            lha.CompressionMethod = engine::TCompLHAMethod::colh5;
            lha.AllowDuplicates = true;
            lha.FilesToProcess = {file};
            lha.CompressFiles();
        }
    }
    // Name and size of every entry, in archive order (the contents in each case differ in size).
    std::vector<std::string> Contents(const std::string& archive)
    {
        std::vector<std::string> out;
        engine::TCompLHA lha;
        lha.ArchiveName = archive;
        lha.ScanArchive();
        for (size_t i = 0; i < lha.EntryNames.size(); ++i)
            out.push_back(lha.EntryNames[i] + "=" + std::to_string(lha.EntryInfos[i].OriginalSize));
        return out;
    }
};

TEST_F(LhaUpdateMatching, TheEntryThatWinsDecidesWhatTheJobTakes)
{
    const std::time_t now = std::time(nullptr);
    const std::time_t older = now - 100000, newer = now + 100000;
    struct Case {
        const char* what;
        int kind;                        // 1 refresh, 2 update
        std::vector<Entry> archive;      // in archive order
        std::vector<Entry> sources;      // dated now unless said
        std::vector<std::string> after;  // name=size, in archive order
    };
    const Case cases[] = {
        {"of two entries of one spelling the last counts: newer than the file, nothing is taken",
         2,
         {{"a.txt", "old", older}, {"a.txt", "newest", newer}},
         {{"a.txt", "source a", now}, {"b.txt", "bee", now}},
         {"b.txt=3", "a.txt=3", "a.txt=6"}},
        {"the last older than the file: it is taken and replaces both",
         2,
         {{"a.txt", "newest", newer}, {"a.txt", "old", older}},
         {{"a.txt", "source a", now}},
         {"a.txt=8"}},
        {"no entry of its spelling: the first of another case counts, and both give way",
         1,
         {{"NOTES.TXT", "old", older}, {"Notes.Txt", "newest", newer}},
         {{"notes.txt", "source notes", now}},
         {"notes.txt=12"}},
        {"the same spelling beats another case that is older",
         1,
         {{"NOTES.TXT", "old", older}, {"notes.txt", "newest", newer}, {"x.txt", "x", older}},
         {{"notes.txt", "source notes", now}, {"x.txt", "source x", now}},
         {"x.txt=8", "NOTES.TXT=3", "notes.txt=6"}},
        {"a file spelt as the entry keeps it from a file of another case, which comes in beside it",
         2,
         {{"Notes.txt", "old", now}},
         {{"Notes.txt", "old", now}, {"NOTES.TXT", "capitals", newer}},
         {"NOTES.TXT=8", "Notes.txt=3"}},
        {"two files that would both take an entry of another case leave it, and both come in",
         2,
         {{"README.TXT", "old", older}},
         {{"readme.txt", "lower", now}, {"Readme.txt", "proper case", now}},
         {"Readme.txt=11", "readme.txt=5", "README.TXT=3"}},
        {"a refresh takes no file without an entry; an update adds it",
         1,
         {{"a.txt", "old", older}},
         {{"a.txt", "source a", now}, {"new.txt", "new", now}},
         {"a.txt=8"}},
        {"an update adds a file of no entry",
         2,
         {{"a.txt", "old", older}},
         {{"a.txt", "source a", now}, {"new.txt", "new", now}},
         {"a.txt=8", "new.txt=3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(P("src"));
        fs::remove_all(P("made"));
        const std::string archive = P("m.lzh");
        MakeArchive(archive, c.archive);
        for (const Entry& s : c.sources)
            SetTime(Write("src/" + s.name, s.bytes), s.time);
        z.SetFormat("Lha");
        z.ResetJob();
        z.SetUsePaths(false);
        z.AddPath(P("src"));
        z.SetArchive(archive);
        z.Execute(c.kind);
        EXPECT_EQ(z.JobResult, 0);
        EXPECT_EQ(Contents(archive), c.after);
        std::string out;
        EXPECT_EQ(Sh("lhasa t '" + archive + "'", &out), 0) << out;
    }
}

}  // namespace
