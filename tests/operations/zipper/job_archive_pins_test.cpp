// What add, update and refresh jobs write, pinned per format over trees that stress how sources
// are gathered and matched with entries: names given twice, masks, names holding "*" and "?",
// names that differ in case, a folder of many files and sub-folders. Each step's archive is
// pinned by its entries in archive order (name, size, CRC); a BH archive of names without
// folders also by a digest of its bytes, since the times and contents are fixed. Each step is
// also checked against the files on disk, through the peer tools (our arcprobe for BH): no file
// the job was given and no entry it did not touch may be missing.
#include <fnmatch.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <sstream>

#include "operations/core/xb_string.h"
#include "zipper_fixture.h"

namespace {

namespace fs = std::filesystem;

// A fixed local time, so that the DOS times stored (and so the bytes) do not depend on the zone.
std::time_t At(int hour)
{
    std::tm t{};
    t.tm_year = 2024 - 1900;
    t.tm_mon = 2;
    t.tm_mday = 1;
    t.tm_hour = hour;
    t.tm_isdst = -1;
    return std::mktime(&t);
}

uint64_t Fnv(const std::string& bytes)
{
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : bytes)
        h = (h ^ c) * 1099511628211ull;
    return h;
}

std::string Hex(uint64_t v)
{
    std::ostringstream s;
    s << std::hex << v;
    return s.str();
}

// What a step changes in the tree before its job.
struct Files {
    std::function<void(const std::string& rel, const std::string& bytes, int hour)> put;
    std::function<void(const std::string& rel)> remove;
};

struct Step {
    int kind;  // 0 add, 1 refresh, 2 update
    void (*change)(const Files&);
};

struct Tree {
    const char* name;
    bool usePaths;
    std::vector<std::string> files;  // written at hour 1, contents derived from the name
    std::vector<std::string> paths;  // given to the job, relative to the test's folder
    std::vector<Step> steps;
};

// Contents that differ by name and compress a little.
std::string Contents(const std::string& name, int version)
{
    std::string s;
    for (int i = 0; i < 3 + static_cast<int>(name.size() % 5); ++i)
        s += name + " line " + std::to_string(i) + " version " + std::to_string(version) + "\n";
    return s;
}

std::vector<std::string> ManyFiles(const std::string& folder, int n)
{
    std::vector<std::string> files;
    for (int i = 0; i < n; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "/f%03d.txt", (i * 37) % n);  // written out of order
        files.push_back(folder + name);
    }
    return files;
}

class JobArchivePins : public ZipperTest, public ::testing::WithParamInterface<const char*> {
protected:
    std::string Format() const { return GetParam(); }
    std::string Archive() const
    {
        return P(Format() == "Bh" ? "pin.BH" : Format() == "Lha" ? "pin.LZH" : "pin.zip");
    }
    void Put(const std::string& rel, const std::string& bytes, int hour)
    {
        fs::create_directories(fs::path(P(rel)).parent_path());
        Write(rel, bytes);
        SetTime(P(rel), At(hour));
    }
    // The entries in archive order: name (the test's folder shown as "<T>"), size and CRC; a long
    // list by its first and last lines and a digest of the whole.
    std::string Pin(bool withBytes)
    {
        std::string out;
        EXPECT_EQ(Sh(std::string(ARCPROBE) + " list '" + Archive() + "'", &out), 0) << out;
        const std::string root = P("");
        std::vector<std::string> lines;
        std::istringstream in(out);
        for (std::string line; std::getline(in, line);) {
            std::vector<std::string> f;
            std::istringstream fields(line);
            for (std::string x; std::getline(fields, x, '\t');)
                f.push_back(x);
            if (f.size() < 5)
                continue;
            std::string name = f[0];
            for (size_t at; (at = name.find(root.substr(1))) != std::string::npos;)
                name.replace(at, root.size() - 1, "<T>/");
            lines.push_back(name + " " + f[1] + " " + f[4]);
        }
        std::string pin;
        if (lines.size() <= 12) {
            for (const std::string& l : lines)
                pin += l + "\n";
        } else {
            std::string all;
            for (const std::string& l : lines)
                all += l + "\n";
            pin = lines[0] + "\n" + lines[1] + "\n... " + std::to_string(lines.size()) + " entries " + Hex(Fnv(all)) +
                  "\n" + lines.back() + "\n";
        }
        if (withBytes)
            pin += "bytes " + Hex(Fnv(Read(Archive()))) + "\n";
        return pin;
    }

    // Where a stored name or an extracted path leads, relative to the test's folder: a name that
    // holds the folder ("C:\\<T>\\s\\x.txt", "<T>/s/x.txt") from there on, a bare name in the
    // tree's folder.
    std::string Key(std::string name, const std::string& treeFolder) const
    {
        std::replace(name.begin(), name.end(), '\\', '/');
        const std::string root = P("").substr(1);
        const size_t at = name.find(root);
        return at != std::string::npos ? name.substr(at + root.size()) : treeFolder + "/" + name;
    }
    // The entries of the archive by key, with how often each occurs.
    std::map<std::string, int> Entries(const std::string& treeFolder)
    {
        std::string out;
        EXPECT_EQ(Sh(std::string(ARCPROBE) + " list '" + Archive() + "'", &out), 0) << out;
        std::map<std::string, int> entries;
        std::istringstream in(out);
        for (std::string line; std::getline(in, line);)
            if (std::count(line.begin(), line.end(), '\t') >= 4)
                ++entries[Key(line.substr(0, line.find('\t')), treeFolder)];
        return entries;
    }
    // The contents of the entries as a peer tool extracts them, by key.
    std::map<std::string, std::string> Extracted(const std::string& treeFolder)
    {
        const std::string out = P("extracted");
        fs::remove_all(out);
        fs::create_directories(out);
        const std::string a = "'" + Archive() + "'";
        const std::string cmd = Format() == "Bh"    ? std::string(ARCPROBE) + " extract " + a + " '" + out + "'"
                                : Format() == "Lha" ? "lha -xqw='" + out + "' " + a
                                                    : "unzip -q -d '" + out + "' " + a;
        std::string said;
        EXPECT_EQ(Sh(cmd, &said), 0) << cmd << "\n" << said;
        std::map<std::string, std::string> contents;
        for (const auto& e : fs::recursive_directory_iterator(out))
            if (e.is_regular_file())
                contents[Key(fs::relative(e.path(), out).string(), treeFolder)] = Read(e.path().string());
        fs::remove_all(out);
        return contents;
    }
    // The files a tree's paths give the job, by key: a folder's files, a named file, a mask's
    // matches in its folder. BH stores no hidden files.
    std::vector<std::string> Sources(const Tree& tree) const;
};

std::vector<std::string> JobArchivePins::Sources(const Tree& tree) const
{
    std::set<std::string> keys;
    const std::string root = P("");
    for (const std::string& path : tree.paths) {
        const fs::path full(P(path));
        if (fs::is_directory(full)) {
            for (const auto& e : fs::recursive_directory_iterator(full))
                if (e.is_regular_file())
                    keys.insert(e.path().string().substr(root.size()));
        } else if (fs::is_regular_file(full)) {
            keys.insert(path);
        } else {
            for (const auto& e : fs::directory_iterator(full.parent_path()))
                if (e.is_regular_file() &&
                    ::fnmatch(full.filename().c_str(), e.path().filename().c_str(), FNM_PERIOD) == 0)
                    keys.insert(e.path().string().substr(root.size()));
        }
    }
    std::vector<std::string> out;
    for (const std::string& k : keys)
        if (Format() != "Bh" || fs::path(k).filename().string()[0] != '.')
            out.push_back(k);
    return out;
}

const Tree kTrees[] = {
    {"a folder of many files, given with a file of it again",
     false,
     ManyFiles("many", 300),
     {"many", "many/f007.txt"},
     {{0, nullptr},
      {2,
       [](const Files& f) {
           f.put("many/f150.txt", "changed", 3);
           f.put("many/f000.txt", "changed too", 3);
           f.put("many/new.txt", "new", 3);
       }},
      {1,
       [](const Files& f) {
           f.put("many/f299.txt", "changed for the refresh", 4);
           f.put("many/other.txt", "not taken by a refresh", 4);
       }}}},
    {"names with * and ?, masks and a hidden file",
     false,
     {"w/a*b.txt", "w/a1b.txt", "w/q?.txt", "w/qx.txt", "w/.hidden", "w/z.dat", "w/y.dat"},
     {"w/a*b.txt", "w/q*.txt", "w/*.dat", "w/.hidden"},
     {{0, nullptr},
      {2,
       [](const Files& f) {
           f.put("w/a*b.txt", "star changed", 3);
           f.put("w/qq.txt", "a new match of a mask", 3);
       }},
      // The changed file is reached only through a mask.
      {1, [](const Files& f) { f.put("w/q?.txt", "question changed", 4); }}}},
    {"names that differ in case only",
     false,
     {"c/Notes.txt", "c/notes.txt", "c/README.TXT", "c/b.txt"},
     {"c"},
     {{0, nullptr},
      {1,
       [](const Files& f) {
           // An entry stored in capitals is brought up to date from the file of another case.
           f.remove("c/README.TXT");
           f.put("c/readme.txt", "readme in lower case", 3);
           f.put("c/notes.txt", "lower notes changed", 3);
       }},
      {2, [](const Files& f) { f.put("c/NOTES.TXT", "a third spelling", 4); }}}},
    {"sub-folders with one name in several, stored with their folders",
     true,
     {"s/readme.txt", "s/d1/readme.txt", "s/d2/readme.txt", "s/d2/x.txt", "s/d1/y.txt"},
     {"s"},
     {{0, nullptr},
      {2,
       [](const Files& f) {
           f.put("s/d2/readme.txt", "second readme changed", 3);
           f.put("s/d3/readme.txt", "a new folder", 3);
       }},
      {1, [](const Files& f) { f.put("s/d1/readme.txt", "first readme changed", 4); }}}},
};

// The pins of each step, tree by tree, as the jobs wrote them.
const char* const kBhPins[] = {
    // many files
    R"(f000.txt 186 15fe87e2
f001.txt 186 9446aba1
... 300 entries c41ddbb2b9b5d188
f299.txt 186 b2fcc876
bytes 8031c6558d13f5ac
)",
    R"(f001.txt 186 9446aba1
f002.txt 186 cdffd925
... 301 entries 96980bee112f9b57
new.txt 3 941cbbba
bytes f2cb270b30b909bd
)",
    R"(f001.txt 186 9446aba1
f002.txt 186 cdffd925
... 301 entries 494eebc408c29196
f299.txt 23 1ee987af
bytes 2e327d606fc2c2e2
)",
    // "*" and "?" names and masks
    R"(a*b.txt 189 69d4ee7a
q?.txt 156 6f390d8d
qx.txt 156 80155214
y.dat 125 3ad6f67f
z.dat 125 7483b148
bytes 65f05277a4648bc3
)",
    // A new match of a mask comes in with an update; a file a mask reaches is refreshed.
    R"(q?.txt 156 6f390d8d
qx.txt 156 80155214
y.dat 125 3ad6f67f
z.dat 125 7483b148
a*b.txt 12 be9c4f2a
qq.txt 21 dea5d965
bytes 294c38dbc27dedaa
)",
    R"(qx.txt 156 80155214
y.dat 125 3ad6f67f
z.dat 125 7483b148
a*b.txt 12 be9c4f2a
qq.txt 21 dea5d965
q?.txt 16 27a09424
bytes 3f5deae9974791fe
)",
    // case pairs
    R"(Notes.txt 116 db08f7c4
README.TXT 150 dea07727
b.txt 125 1c097ab3
notes.txt 116 08f71824
bytes 2325e0d7c2654f53
)",
    // The changed notes.txt replaces its own entry only, and readme.txt the entry README.TXT of
    // no file; a third spelling is a file of its own beside the two.
    R"(Notes.txt 116 db08f7c4
b.txt 125 1c097ab3
notes.txt 19 02a795af
readme.txt 20 036668bf
bytes 283f863d70cb4978
)",
    R"(Notes.txt 116 db08f7c4
b.txt 125 1c097ab3
notes.txt 19 02a795af
readme.txt 20 036668bf
NOTES.TXT 16 36c17076
bytes e4618b7c536152b
)",
    // sub-folders
    R"(C:/<T>/s/readme.txt 150 3bfe84a9
C:/<T>/s/d1/readme.txt 99 83cd4ad9
C:/<T>/s/d1/y.txt 84 9332da5c
C:/<T>/s/d2/readme.txt 99 8cc340a2
C:/<T>/s/d2/x.txt 84 8940974f
)",
    R"(C:/<T>/s/readme.txt 150 3bfe84a9
C:/<T>/s/d1/readme.txt 99 83cd4ad9
C:/<T>/s/d1/y.txt 84 9332da5c
C:/<T>/s/d2/x.txt 84 8940974f
C:/<T>/s/d2/readme.txt 21 d99fd27a
C:/<T>/s/d3/readme.txt 12 5cd36f73
)",
    R"(C:/<T>/s/readme.txt 150 3bfe84a9
C:/<T>/s/d1/y.txt 84 9332da5c
C:/<T>/s/d2/x.txt 84 8940974f
C:/<T>/s/d2/readme.txt 21 d99fd27a
C:/<T>/s/d3/readme.txt 12 5cd36f73
C:/<T>/s/d1/readme.txt 20 28e1b5e6
)",
};

const char* const kLhaPins[] = {
    // many files
    R"(f000.txt 186 00008cb8
f001.txt 186 0000473e
... 300 entries c0c25741128a12ad
f299.txt 186 0000c554
)",
    R"(f000.txt 11 0000da19
f150.txt 7 0000aa61
... 301 entries 2ee5701329039860
f299.txt 186 0000c554
)",
    R"(f299.txt 23 00003bbe
f000.txt 11 0000da19
... 301 entries dc4eaa9b09da974f
f298.txt 186 00000ed2
)",
    // "*" and "?" names and masks
    R"(a*b.txt 189 0000dca1
q?.txt 156 0000ad78
qx.txt 156 000032a5
y.dat 125 0000eca8
z.dat 125 000014f5
.hidden 189 00009daf
)",
    R"(a*b.txt 12 0000e1b7
qq.txt 21 00008e49
q?.txt 156 0000ad78
qx.txt 156 000032a5
y.dat 125 0000eca8
z.dat 125 000014f5
.hidden 189 00009daf
)",
    R"(q?.txt 16 0000b65a
a*b.txt 12 0000e1b7
qq.txt 21 00008e49
qx.txt 156 000032a5
y.dat 125 0000eca8
z.dat 125 000014f5
.hidden 189 00009daf
)",
    // case pairs
    R"(Notes.txt 116 0000719c
README.TXT 150 000016f5
b.txt 125 00007d2e
notes.txt 116 00009768
)",
    R"(notes.txt 19 000061b2
readme.txt 20 00008b0b
Notes.txt 116 0000719c
b.txt 125 00007d2e
)",
    R"(NOTES.TXT 16 0000bfca
notes.txt 19 000061b2
readme.txt 20 00008b0b
Notes.txt 116 0000719c
b.txt 125 00007d2e
)",
    // sub-folders
    R"(<T>/s/readme.txt 150 0000c1a0
<T>/s/d1/readme.txt 99 000093f2
<T>/s/d1/y.txt 84 00006136
<T>/s/d2/readme.txt 99 00004e86
<T>/s/d2/x.txt 84 00004d4e
)",
    R"(<T>/s/d2/readme.txt 21 000033b3
<T>/s/d3/readme.txt 12 0000af6e
<T>/s/readme.txt 150 0000c1a0
<T>/s/d1/readme.txt 99 000093f2
<T>/s/d1/y.txt 84 00006136
<T>/s/d2/x.txt 84 00004d4e
)",
    R"(<T>/s/d1/readme.txt 20 00002d26
<T>/s/d2/readme.txt 21 000033b3
<T>/s/d3/readme.txt 12 0000af6e
<T>/s/readme.txt 150 0000c1a0
<T>/s/d1/y.txt 84 00006136
<T>/s/d2/x.txt 84 00004d4e
)",
};

const char* const kZipPins[] = {
    // many files
    R"(f000.txt 186 ea01781d
f001.txt 186 6bb9545e
... 300 entries 425d86c4b8f98d94
f299.txt 186 4d033789
)",
    R"(f000.txt 11 58c07b23
f001.txt 186 6bb9545e
... 301 entries 2f0b119460a99092
new.txt 3 6be34445
)",
    R"(f000.txt 11 58c07b23
f001.txt 186 6bb9545e
... 301 entries 96fc6903bdc4f285
new.txt 3 6be34445
)",
    // "*" and "?" names and masks
    R"(a*b.txt 189 962b1185
q?.txt 156 90c6f272
qx.txt 156 7feaadeb
y.dat 125 c5290980
z.dat 125 8b7c4eb7
.hidden 189 c479e116
)",
    R"(a*b.txt 12 4163b0d5
q?.txt 156 90c6f272
qx.txt 156 7feaadeb
y.dat 125 c5290980
z.dat 125 8b7c4eb7
.hidden 189 c479e116
qq.txt 21 215a269a
)",
    R"(a*b.txt 12 4163b0d5
q?.txt 16 d85f6bdb
qx.txt 156 7feaadeb
y.dat 125 c5290980
z.dat 125 8b7c4eb7
.hidden 189 c479e116
qq.txt 21 215a269a
)",
    // case pairs
    R"(Notes.txt 116 24f7083b
README.TXT 150 215f88d8
b.txt 125 e3f6854c
notes.txt 116 f708e7db
)",
    R"(Notes.txt 116 24f7083b
README.TXT 150 215f88d8
b.txt 125 e3f6854c
notes.txt 19 fd586a50
)",
    R"(Notes.txt 116 24f7083b
README.TXT 150 215f88d8
b.txt 125 e3f6854c
notes.txt 19 fd586a50
NOTES.TXT 16 c93e8f89
readme.txt 20 fc999740
)",
    // sub-folders
    R"(<T>/s/d1/readme.txt 99 7c32b526
<T>/s/d1/y.txt 84 6ccd25a3
<T>/s/d2/readme.txt 99 733cbf5d
<T>/s/d2/x.txt 84 76bf68b0
<T>/s/readme.txt 150 c4017b56
)",
    R"(<T>/s/d1/readme.txt 99 7c32b526
<T>/s/d1/y.txt 84 6ccd25a3
<T>/s/d2/readme.txt 21 26602d85
<T>/s/d2/x.txt 84 76bf68b0
<T>/s/readme.txt 150 c4017b56
<T>/s/d3/readme.txt 12 a32c908c
)",
    R"(<T>/s/d1/readme.txt 20 d71e4a19
<T>/s/d1/y.txt 84 6ccd25a3
<T>/s/d2/readme.txt 21 26602d85
<T>/s/d2/x.txt 84 76bf68b0
<T>/s/readme.txt 150 c4017b56
<T>/s/d3/readme.txt 12 a32c908c
)",
};

TEST_P(JobArchivePins, EntriesOrderAndContentsOfEachStep)
{
    const Files files{[this](const std::string& rel, const std::string& bytes, int hour) { Put(rel, bytes, hour); },
                      [this](const std::string& rel) { fs::remove(P(rel)); }};
    size_t pin = 0;
    for (const Tree& tree : kTrees) {
        SCOPED_TRACE(tree.name);
        for (const std::string& f : tree.files)
            Put(f, Contents(f, 1), 1);
        fs::remove(Archive());
        const std::string folder = fs::path(tree.files[0]).begin()->string();
        std::map<std::string, int> before;
        int n = 0;
        for (const Step& step : tree.steps) {
            SCOPED_TRACE("step " + std::to_string(n++));
            if (step.change)
                step.change(files);
            z.SetFormat(Format());
            z.ResetJob();
            z.SetUsePaths(tree.usePaths);
            z.SetRecurse(true);
            for (const std::string& p : tree.paths)
                z.AddPath(P(p));
            z.SetArchive(Archive());
            z.Execute(step.kind);
            EXPECT_EQ(z.JobResult, 0);
            const char* const* pins = Format() == "Bh" ? kBhPins : Format() == "Lha" ? kLhaPins : kZipPins;
            EXPECT_EQ(Pin(Format() == "Bh" && !tree.usePaths), pins[pin++]);

            // Against the disk: each file an add or update was given, and each file a refresh
            // finds an entry of its own spelling for, is there once with its contents.
            const std::map<std::string, int> after = Entries(folder);
            const std::map<std::string, std::string> contents = Extracted(folder);
            for (const std::string& source : Sources(tree)) {
                if (step.kind == 1 && before.count(source) == 0)
                    continue;
                const auto at = after.find(source);
                EXPECT_EQ(at == after.end() ? 0 : at->second, 1) << source;
                EXPECT_EQ(contents.count(source) ? contents.at(source) : "<missing>", Read(P(source))) << source;
            }
            // No entry goes unless its file is gone and one of another case took its place; a
            // refresh brings in no other name.
            auto caseTwin = [](const std::map<std::string, int>& entries, const std::string& name) {
                return std::any_of(entries.begin(), entries.end(),
                                   [&](const auto& e) { return Upper(e.first) == Upper(name); });
            };
            for (const auto& [name, count] : before) {
                if (after.count(name) == 0) {
                    EXPECT_TRUE(!fs::exists(P(name)) && caseTwin(after, name)) << name << " went";
                }
            }
            for (const auto& [name, count] : after) {
                if (step.kind == 1) {
                    EXPECT_TRUE(caseTwin(before, name)) << name << " came in a refresh";
                }
            }
            before = after;
        }
        fs::remove_all(P(folder));
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, JobArchivePins, ::testing::Values("Bh", "Lha", "Zip"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
