// Rows whose names are not UTF-8: each row is listed as the folder list shows such a name, and
// choosing it extracts that entry, under the name the archive gives back (the entry's own bytes
// where a Unix-like system made it, the code page's reading where MS-DOS did or the format
// names no system), whichever writer made the archive.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>

#include "engine/core/stored_name.h"
#include "engine/formats/bh/blak_hole.h"
#include "engine/formats/lha/comp_lha.h"
#include "platform/ziplib/zip_library.h"
#include "unzipper_fixture.h"

namespace {

namespace fs = std::filesystem;

const std::string kLatin1 = "caf\xE9.txt";   // "café.txt" in Latin-1
const std::string kUtf8 = "caf\xC3\xA9.txt";  // the same text in UTF-8, beside it
std::string HighBytes(int from, int to)
{
    std::string s = "hi-";
    for (int c = from; c <= to; ++c)
        s += static_cast<char>(c);
    return s + ".txt";
}
const std::string kHigh = HighBytes(0x80, 0xFF);
// The same bytes in two names: the UTF-8 of a name's Latin-1 reading must fit in 255 bytes.
const std::string kHighLow = HighBytes(0x80, 0xBF), kHighUp = HighBytes(0xC0, 0xFF);
const std::string kResume = "r\x82sum\x82.txt";  // "résumé.txt" in code page 437

std::string Latin1(const std::string& bytes) { return engine::StoredNameText(bytes, engine::NameCodePage::Latin1); }

// The files of a folder: name (bytes) to contents.
std::map<std::string, std::string> FilesIn(const fs::path& folder)
{
    std::map<std::string, std::string> files;
    for (const auto& e : fs::directory_iterator(folder))
        files[e.path().filename().string()] = test_support::ReadText(e.path());
    return files;
}

void ZipWithOurLibrary(const std::string& archive, const std::vector<std::string>& files)
{
    ziplib::TZipLibrary lib;
    lib.ZipFileName = archive;
    lib.FilesToProcess = files;
    ASSERT_EQ(lib.Add(0), 0);
}

void LhaWithOurWriter(const std::string& archive, const std::vector<std::string>& files)
{
    engine::TCompLHA writer;
    writer.ArchiveName = archive;
    writer.ArchiveType = engine::TCompLHAArchiveType::caLHARC;  // what a Lha job writes
    writer.FilesToProcess = files;
    writer.CompressFiles();
}

void BhWithOurWriter(const std::string& archive, const std::vector<std::string>& files)
{
    engine::TBlakHole bh;
    bh.SetArchiveFile(archive);
    bh.FileSpec = files;
    bh.ProcessArchive();
}

}  // namespace

TEST_F(UnzipperTest, EachRawNamedRowExtractsItsOwnEntryUnderTheNameGivenBack)
{
    struct Source {
        std::string name;     // the file's bytes on disk
        std::string shown;    // its row's name
        std::string written;  // the name extraction gives it back under
    };
    // Made on a Unix-like system: shown as Latin-1, given back under their own bytes.
    const std::vector<Source> unixMade{{kLatin1, kUtf8, kLatin1}, {kUtf8, kUtf8, kUtf8}, {kHigh, Latin1(kHigh), kHigh}};
    const std::string resume = "r\xC3\xA9sum\xC3\xA9.txt", cafTheta = "caf\xCE\x98.txt";
    const struct {
        const char* what;
        const char* archive;
        std::vector<Source> sources;
        std::function<void(const std::string& archive, const std::vector<std::string>& files)> make;
    } cases[] = {
        {"zip on Linux", "linux.zip", unixMade,
         [&](const std::string& a, const std::vector<std::string>&) {
             ASSERT_EQ(Shell(Make("cd src && zip -q '" + a + "' *")), 0);
         }},
        {"our Zip writer", "ours.zip", unixMade, ZipWithOurLibrary},
        {"our Lha writer", "ours.lzh", unixMade, LhaWithOurWriter},
        // BH names no system: our writer stores the shown name in code page 437.
        {"our Bh writer", "ours.bh", {{kLatin1, kUtf8, kUtf8},
          {kHighLow, Latin1(kHighLow), Latin1(kHighLow)},
          {kHighUp, Latin1(kHighUp), Latin1(kHighUp)}},
         BhWithOurWriter},
        {"zip made on MS-DOS", "dos.zip", {{kResume, resume, resume}, {kLatin1, cafTheta, cafTheta}},
         [&](const std::string& a, const std::vector<std::string>&) {
             ASSERT_EQ(Shell(Make("cd src && zip -q '" + a + "' *")), 0);
             // The one place zip keeps the system: the central headers' "version made by".
             std::string bytes = test_support::ReadText(a);
             for (std::size_t i = bytes.find("PK\x01\x02"); i != std::string::npos; i = bytes.find("PK\x01\x02", i + 1))
                 bytes[i + 5] = 0;
             test_support::WriteBytes(a, std::vector<uint8_t>(bytes.begin(), bytes.end()));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir / "src");
        std::vector<std::string> files;
        std::map<std::string, std::string> contentsOf;  // written name to the file's contents
        std::vector<std::string> shown;
        for (const Source& s : c.sources) {
            files.push_back(dir.Write("src/" + s.name, "from " + s.name));
            contentsOf[s.written] = "from " + s.name;
            shown.push_back(s.shown);
        }
        const std::string archive = dir / c.archive;
        c.make(archive, files);
        List(archive);
        ASSERT_EQ(model.rowCount(), static_cast<int>(c.sources.size()));
        std::vector<std::string> listed;
        for (int r = 0; r < model.rowCount(); ++r)
            listed.push_back(Text(r, TArchiveContentsModel::colName));
        std::sort(listed.begin(), listed.end());
        std::sort(shown.begin(), shown.end());
        EXPECT_EQ(listed, shown);

        // One row at a time: exactly its entry comes out, under the name given back.
        std::map<std::string, std::string> byRows;
        for (int r = 0; r < model.rowCount(); ++r) {
            const fs::path out = dir.path() / ("row" + std::to_string(r));
            view.clearSelection();
            view.selectionModel()->select(model.index(r, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
            u.SelectEntries(0, "");
            u.SetOverwriteMode(0);
            u.ExtractTo(false, out.string());
            const std::map<std::string, std::string> got =
                fs::exists(out) ? FilesIn(out) : std::map<std::string, std::string>{};
            EXPECT_EQ(got.size(), 1u) << "row " << Text(r, TArchiveContentsModel::colName);
            byRows.insert(got.begin(), got.end());
        }
        EXPECT_EQ(byRows, contentsOf) << "every row its own entry";

        const fs::path all = dir.path() / "all";
        u.SelectEntries(1, "");
        u.ExtractTo(false, all.string());
        EXPECT_EQ(FilesIn(all), contentsOf);
        for (const auto& m : Messages())
            ADD_FAILURE() << m.text.toStdString();
        ui.calls.clear();
        for (const auto& e : fs::directory_iterator(dir.path()))
            if (e.path().filename().string().rfind("row", 0) == 0 || e.path().filename() == "all")
                fs::remove_all(e.path());
    }
}
