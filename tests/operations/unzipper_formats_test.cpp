// Every format the engine reads, listed through the controller into the contents model: the
// peers make what they can write at test time; the rest come from the test builders, whose
// output the engine tests check against lsar.
#include <QDate>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "operations/core/shown_name.h"
#include "operations/forms/status_form.h"
#include "operations/core/xb_string.h"
#include "tests/builders/byte_writer.h"
#include "tests/builders/sample_archives.h"
#include "unzipper_fixture.h"

namespace {

struct ExpectedRow {
    std::string path;  // as the Path column shows it
    std::string name;  // as stored; the Name column shows it proper-cased
    std::int64_t size;
    QDateTime modified;
    std::string comment;
};

constexpr std::time_t kSourceTime = 1623752430;  // even seconds, so DOS times are exact
const std::string kHello = [] {
    std::string s;
    for (int i = 0; i < 40; ++i)
        s += "hello, world\n";
    return s;
}();

QDateTime Dos(int y, int mo, int d, int h, int mi, int s) { return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC); }

class UnzipperFormatsTest : public UnzipperTest {
protected:
    // hello.txt (520 bytes) and docs/notes.txt (2692 bytes) in src/, with pinned times.
    void WriteSources()
    {
        dir.Write("src/hello.txt", kHello);
        std::string notes;
        for (int i = 1; i <= 700; ++i)
            notes += std::to_string(i) + "\n";
        dir.Write("src/docs/notes.txt", notes);
        SetTime(dir / "src/hello.txt", kSourceTime);
        SetTime(dir / "src/docs/notes.txt", kSourceTime);
    }
    void ExpectRows(const std::string& label, const std::vector<ExpectedRow>& expected, bool packedIsSize)
    {
        SCOPED_TRACE(label);
        ASSERT_EQ(model.rowCount(), static_cast<int>(expected.size()));
        EXPECT_EQ(u.EntryCount, static_cast<int>(expected.size()));
        std::int64_t total = 0;
        for (std::size_t i = 0; i < expected.size(); ++i) {
            const ExpectedRow& e = expected[i];
            const TArchiveRow& r = model.Row(static_cast<int>(i));
            SCOPED_TRACE(e.name);
            EXPECT_EQ(r.Name, ShownFileName(e.name));
            EXPECT_EQ(r.Path, e.path);
            EXPECT_EQ(r.Size, e.size);
            EXPECT_EQ(r.Modified, e.modified);
            EXPECT_EQ(r.Comment, e.comment);
            EXPECT_GT(r.Packed, 0);
            if (packedIsSize) {
                EXPECT_EQ(r.Packed, r.Size);
                EXPECT_EQ(r.Ratio, 0);
            }
            EXPECT_GE(r.Ratio, 0);
            EXPECT_LE(r.Ratio, 100);
            total += e.size;
        }
        EXPECT_EQ(u.TotalSize, total);
        EXPECT_TRUE(Messages().empty()) << Messages()[0].text.toStdString();
    }
};

// Archives the peer tools write, one per format and header variant.
TEST_F(UnzipperFormatsTest, PeerMadeArchivesFillTheModel)
{
    WriteSources();
    const QDateTime t = ClockReading(kSourceTime);
    const std::vector<ExpectedRow> both = {{"", "hello.txt", 520, t, ""}, {"docs/", "notes.txt", 2692, t, ""}};
    const struct {
        const char* archive;
        const char* command;  // run in src/
        std::vector<ExpectedRow> rows;
        bool packedIsSize;
    } cases[] = {
        {"x.zip", "zip -q -r ../x.zip hello.txt docs", both, false},
        {"x.arj", "arj a -y ../x.arj hello.txt docs/notes.txt", both, false},
        // arc keeps no folders; its first entry is compressed, so the engine recognises it
        {"x.arc", "arc a ../x.arc hello.txt docs/notes.txt", {{"", "hello.txt", 520, t, ""}, {"", "notes.txt", 2692, t, ""}}, false},
        {"l0.lzh", "jlha c0q ../l0.lzh hello.txt docs/notes.txt", both, false},
        {"l1.lzh", "jlha c1q ../l1.lzh hello.txt docs/notes.txt", both, false},
        {"l2.lzh", "jlha c2q ../l2.lzh hello.txt docs/notes.txt", both, false},
        {"notes.txt.gz", "gzip -c docs/notes.txt > ../notes.txt.gz", {{"", "notes.txt", 2692, t, ""}}, false},
        {"x.tar", "tar cf ../x.tar hello.txt docs", both, true},
        {"x.cab", "gcab -c ../x.cab hello.txt docs/notes.txt", both, true},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(Shell(Make(std::string("cd src && ") + c.command)), 0) << c.command;
        List(dir / c.archive);
        ExpectRows(c.archive, c.rows, c.packedIsSize);
    }
}

// The formats no tool here writes (RAR and HA are listed only; ZOO, BH and PAK are rare).
TEST_F(UnzipperFormatsTest, BuilderMadeArchivesFillTheModel)
{
    const struct {
        const char* format;
        std::vector<ExpectedRow> rows;
    } cases[] = {
        {"zoo",
         {{"", "hello.txt", 14, Dos(1995, 7, 8, 9, 10, 12), ""},
          {"docs/sub/", "long name of lines.txt", 29, Dos(1996, 8, 9, 10, 11, 12), "entry comment"}}},
        {"rar4",
         {{"", "hello.txt", 14, Dos(2003, 4, 5, 6, 7, 8), ""},
          {"docs/", "lines.txt", 29, Dos(2004, 5, 6, 7, 8, 10), ""},
          {"", "best.bin", 64, Dos(2005, 1, 1, 0, 0, 0), ""}}},
        {"ha",
         {{"", "hello.txt", 14, ClockReading(1000000000), ""},
          {"docs/", "lines.txt", 29, ClockReading(1100000000), ""},
          {"", "packed.bin", 100, ClockReading(1200000000), ""}}},
        {"bh",
         {{"", "HELLO.TXT", 14, Dos(2001, 2, 3, 4, 5, 6), ""},
          {"Docs/", "LINES.TXT", 29, Dos(1999, 12, 31, 23, 59, 58), ""},
          {"", "FUSED.BIN", 40, Dos(2010, 6, 7, 8, 9, 10), ""}}},
        {"pak",
         {{"", "CRUSH.TXT", 200, Dos(1990, 1, 2, 3, 4, 6), ""}, {"", "DISTIL.TXT", 300, Dos(1991, 2, 3, 4, 5, 6), ""}}},
    };
    for (const auto& c : cases) {
        const std::string path = dir.Write(std::string("sample.") + c.format, testbuild::SampleArchive(c.format));
        List(path);
        ExpectRows(c.format, c.rows, false);
    }
}

}  // namespace

namespace {

// Extraction through each newly wired reader: every entry written where its stored folder says,
// and in "never overwrite" mode an existing file keeps its bytes, with no question asked.
TEST_F(UnzipperFormatsTest, EveryReaderExtractsAndKeepsExistingFilesWhenAsked)
{
    WriteSources();
    const std::string notes = test_support::ReadText(dir / "src/docs/notes.txt");
    const struct {
        const char* archive;
        const char* command;  // run in src/
        std::vector<std::string> outputs;  // relative to the target, with stored folders
    } cases[] = {
        {"x.arj", "arj a -y ../x.arj hello.txt docs/notes.txt", {"hello.txt", "docs/notes.txt"}},
        {"x.arc", "arc a ../x.arc hello.txt docs/notes.txt", {"hello.txt", "notes.txt"}},
        {"l2.lzh", "jlha c2q ../l2.lzh hello.txt docs/notes.txt", {"hello.txt", "docs/notes.txt"}},
        {"notes.txt.gz", "gzip -c docs/notes.txt > ../notes.txt.gz", {"notes.txt"}},
        {"x.tar", "tar --format=ustar -cf ../x.tar hello.txt docs/notes.txt", {"hello.txt", "docs/notes.txt"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.archive);
        ASSERT_EQ(Shell(Make(std::string("cd src && ") + c.command)), 0) << c.command;
        List(dir / c.archive);
        const std::string target = dir / (std::string("out-") + c.archive);
        u.SelectEntries(1, "");
        u.SetOverwriteMode(0);
        u.ExtractTo(true, target);
        for (const std::string& out : c.outputs)
            EXPECT_EQ(test_support::ReadText(target + "/" + out), out.find("hello") != std::string::npos ? kHello : notes) << out;

        for (const std::string& out : c.outputs)
            dir.Write(std::string("out-") + c.archive + "/" + out, "kept");
        u.SetOverwriteMode(1);
        u.ExtractTo(true, target);
        for (const std::string& out : c.outputs)
            EXPECT_EQ(test_support::ReadText(target + "/" + out), "kept") << out;
    }
    EXPECT_TRUE(Messages().empty());
    EXPECT_TRUE(ui.CallsOf(ScriptedUiService::Kind::Dialog).empty());
}

// HA is listed and offered for extraction, but no reader writes it: the run says so instead of
// ending quietly on an empty folder.
TEST_F(UnzipperFormatsTest, HaExtractionSaysItIsUnsupported)
{
    const std::string path = dir.Write("sample.ha", testbuild::SampleArchive("ha"));
    List(path);
    ASSERT_TRUE(u.CanExtract());
    u.SelectEntries(1, "");
    u.ExtractTo(false, dir / "out");
    EXPECT_FALSE(std::filesystem::exists(dir / "out/hello.txt"));
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_NE(Messages()[0].text.toStdString().find("Unsupported compression method"), std::string::npos)
        << Messages()[0].text.toStdString();
}

// A damaged GZIP member is said, with the file's name, not passed over in silence.
TEST_F(UnzipperFormatsTest, GzipFailuresAreShown)
{
    WriteSources();
    ASSERT_EQ(Shell(Make("gzip -c src/docs/notes.txt > bad.gz")), 0);
    std::string bytes = test_support::ReadText(dir / "bad.gz");
    bytes[bytes.size() - 6] ^= 0x55;  // the trailer's CRC
    dir.Write("bad.gz", bytes);
    List(dir / "bad.gz");
    u.SelectEntries(1, "");
    u.ExtractTo(false, dir / "out");
    EXPECT_FALSE(std::filesystem::exists(dir / "out/notes.txt")) << "no output that fails its check";
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0].caption, "Parcelon");
}

// BH runs show no progress window, and the next ZIP run shows it again; a BH behind a program
// lists and extracts like the plain one. The sample's third entry is damaged and is reported.
TEST_F(UnzipperFormatsTest, BhRunsAreSilentAndSelfExtractingBhExtracts)
{
    const std::string bh = testbuild::SampleArchive("bh");
    std::string stub(576, '\0');  // "MZ", 64 bytes in the last of 2 pages: the image ends at 576
    stub[0] = 'M', stub[1] = 'Z', stub[2] = 64, stub[4] = 2;
    dir.Write("plain.bh", bh);
    dir.Write("program.exe", stub + bh);
    WriteSources();
    ASSERT_EQ(Shell(Make("cd src && zip -q ../after.zip hello.txt")), 0);

    bool windowSeen = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] { windowSeen = windowSeen || (Statusform && Statusform->isVisible()); });
    watch.start(0);
    const struct {
        const char* archive;
        bool window;
    } runs[] = {{"plain.bh", false}, {"program.exe", false}, {"after.zip", true}};
    for (const auto& r : runs) {
        SCOPED_TRACE(r.archive);
        List(dir / r.archive);
        windowSeen = false;
        ui.AnswerMessage(platform::mrOk);
        u.SelectEntries(1, "");
        u.ExtractTo(true, dir / (std::string("out-") + r.archive));
        EXPECT_EQ(windowSeen, r.window);
    }
    watch.stop();
    for (const char* out : {"out-plain.bh", "out-program.exe"}) {
        EXPECT_EQ(test_support::ReadText(dir / (std::string(out) + "/HELLO.TXT")), "Hello, world!\n") << out;
        EXPECT_EQ(test_support::ReadText(dir / (std::string(out) + "/DOCS/LINES.TXT")), "line one\nline two\nline three\n") << out;
        EXPECT_FALSE(std::filesystem::exists(dir / (std::string(out) + "/FUSED.BIN"))) << out;
    }
    ASSERT_EQ(Messages().size(), 2u) << "the damaged entry, once per BH run";
    EXPECT_NE(Messages()[0].text.toStdString().find("FUSED.BIN"), std::string::npos);
}

}  // namespace

namespace {

// A self-extracting ZIP becomes a plain ".ZIP" beside the program that `unzip -t` accepts, and
// the user hears of it; a second conversion asks before replacing it, and Cancel leaves both
// files as they were.
TEST_F(UnzipperFormatsTest, SelfExtractingZipConvertsBesideTheProgram)
{
    WriteSources();
    ASSERT_EQ(Shell(Make("cd src && zip -q ../inner.zip hello.txt docs/notes.txt")), 0);
    std::string stub(1500, '\0');  // "MZ", the image's size in pages: 2 pages, 476 bytes in the last
    stub[0] = 'M', stub[1] = 'Z', stub[2] = static_cast<char>(476 & 0xFF), stub[3] = 476 >> 8, stub[4] = 3;
    const std::string program = dir / "setup.exe";
    dir.Write("setup.exe", stub + test_support::ReadText(dir / "inner.zip"));
    ASSERT_EQ(Shell(Make("zip -A setup.exe")), 0);
    const std::string programBytes = test_support::ReadText(program);
    List(program);
    ASSERT_EQ(model.rowCount(), 2);

    u.ConvertSfx();
    const std::string out = dir / "setup.ZIP";
    ASSERT_TRUE(std::filesystem::exists(out));
    EXPECT_EQ(Shell("unzip -tq '" + out + "' >/dev/null"), 0);
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0].text.toStdString(), out + " created");
    EXPECT_EQ(Messages()[0].icon, platform::MsgIcon::Information);

    dir.Write("setup.ZIP", "older file");
    ui.AnswerMessage(platform::mrCancel);
    u.ConvertSfx();
    ASSERT_EQ(Messages().size(), 2u);
    EXPECT_EQ(Messages()[1].text.toStdString(), "This file already exists, overwrite it ?");
    EXPECT_EQ(test_support::ReadText(out), "older file");
    EXPECT_EQ(test_support::ReadText(program), programBytes);

    ui.AnswerMessage(platform::mrOk);
    u.ConvertSfx();
    EXPECT_EQ(Shell("unzip -tq '" + out + "' >/dev/null"), 0);
    EXPECT_EQ(Messages().back().text.toStdString(), out + " created");
}

// A self-extracting LHA program is no archive to the controller: Parcelon neither lists nor
// extracts it (only the plain LHA archive is one), and neither does Parcelpeek.
TEST_F(UnzipperFormatsTest, SelfExtractingLhaIsNoArchive)
{
    WriteSources();
    ASSERT_EQ(Shell(Make("cd src && jlha aq ../inner.lzh hello.txt")), 0);
    std::string stub(1500, '\0');  // "MZ", 2 pages and 476 bytes in the last: the image ends at 1500
    stub[0] = 'M', stub[1] = 'Z', stub[2] = static_cast<char>(476 & 0xFF), stub[3] = 476 >> 8, stub[4] = 3;
    dir.Write("setup.exe", stub + test_support::ReadText(dir / "inner.lzh"));
    EXPECT_TRUE(u.TakeCandidate(dir / "inner.lzh"));
    EXPECT_FALSE(u.TakeCandidate(dir / "setup.exe"));
    u.SetArchive(dir / "setup.exe");
    EXPECT_EQ(u.ArcLister1.ArcType, engine::TArcType::LzhExe);
    EXPECT_FALSE(u.IsArchive());
    EXPECT_FALSE(u.CanExtract());
}

}  // namespace
