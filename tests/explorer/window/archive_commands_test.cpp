// Make Self Exe, back to native format, Encode, Decode and Find file, driven offscreen on files
// that the peer tools made, and checked with them.
#include "explorer/window/explorer_window.h"
#include "explorer/forms/find_file_dialog.h"
#include "explorer/forms/last_archives_form.h"
#include "operations/forms/ellipsis_panel.h"
#include "operations/core/archive_contents_model.h"
#include "operations/core/zipper.h"
#include "operations/core/unzipper.h"
#include "platform/desktop/scripted_ui_service.h"
#include "platform/core/settings_store.h"
#include "platform/core/work_folders.h"
#include "tests/builders/scoped_env.h"
#include "tests/builders/shell_quote.h"
#include "tests/builders/file_bytes.h"
#include "tests/builders/temp_folder.h"
#include "tests/explorer/window/window_test_app.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QToolButton>
#include <QTreeView>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;
using platform::ScriptedUiService;
using test_support::Quote;

namespace {

using window_test::App;

std::string Slurp(const fs::path& p) { return test_support::ReadText(p); }

void Spill(const fs::path& p, const std::string& bytes)
{
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

// The exit status of a shell command run in `dir`.
int Sh(const fs::path& dir, const std::string& command)
{
    const int raw = std::system(("cd " + Quote(dir.string()) + " && { " + command + " ; } >/dev/null 2>&1").c_str());
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

class ArchiveCommands : public ::testing::Test {
protected:
    test_support::ScopedEnv env_;
    void SetUp() override
    {
        App();
        fs::create_directories(home_);
        fs::create_directories(config_);
        env_.Set("PARCELON_HOME", home_.string());
        env_.Set("PARCELON_CONFIG", config_.string());
        fs::create_directories(home_ / "share");
        env_.Set("XDG_DATA_HOME", (home_ / "share").string());  // the trash of cuts never pasted
        platform::EnsureWorkFolders();
        installed_ = std::make_unique<platform::ScopedUiService>(ui_);
        window_ = std::make_unique<TExplorer2>();
        window_->TempFolder = platform::WorkFolderPaths().temp;
        window_->SetSfxStubFolder(PARCELON_PROGRAM_DIR);
        window_->show();
        fs::create_directories(src_ / "docs");
        Spill(src_ / "readme.txt", "Read me first.\n");
        Spill(src_ / "docs/notes.txt", std::string(3000, 'n') + "\n");
    }
    void TearDown() override
    {
        window_.reset();
        installed_.reset();
    }

    // Lists the archive as the folder-list click does.
    void OpenArchive(const fs::path& archive)
    {
        window_->ClicksEnabled = true;
        window_->OpenFolderListItem(QString::fromStdString(archive.string()));
    }
    // Selects one file of the folder list, as a click on it does.
    void SelectInFolderList(const fs::path& file)
    {
        window_->SetTreeFolder(QString::fromStdString(file.parent_path().string()));
        auto* view = window_->findChild<QTreeView*>("PTShellList1");
        auto* model = qobject_cast<QFileSystemModel*>(view->model());
        const QModelIndex index = model->index(QString::fromStdString(file.string()));
        ASSERT_TRUE(index.isValid()) << file;
        view->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    // Selects the rows whose entry (stored folder and name) is one of `entries`; letter case aside.
    void SelectRows(const QStringList& entries)
    {
        auto* view = window_->findChild<QTreeView*>("ExtListView1");
        view->clearSelection();
        for (int r = 0; r < window_->Rows().rowCount(); ++r) {
            const TArchiveRow& row = window_->Rows().Row(r);
            if (entries.contains(QString::fromStdString(row.Path + row.Name), Qt::CaseInsensitive))
                view->selectionModel()->select(window_->Rows().index(r, 0),
                                               QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
        ASSERT_EQ(view->selectionModel()->selectedRows().size(), entries.size());
    }
    // The names a peer lists in an archive, sorted.
    std::string PeerList(const std::string& command)
    {
        FILE* pipe = ::popen(command.c_str(), "r");
        std::string out;
        char buf[4096];
        while (size_t n = std::fread(buf, 1, sizeof buf, pipe))
            out.append(buf, n);
        ::pclose(pipe);
        return out;
    }
    std::string ZipNames(const fs::path& zip) { return PeerList("zipinfo -1 " + Quote(zip.string()) + " | sort"); }
    std::string LzhNames(const fs::path& lzh)
    {
        return PeerList("lhasa l " + Quote(lzh.string()) + " | awk 'NR>2 && !/^--/ && !/ Total / {print $NF}' | sort");
    }
    QStringList Messages() const
    {
        QStringList texts;
        for (const auto& call : ui_.CallsOf(ScriptedUiService::Kind::Message))
            texts << call.text;
        return texts;
    }
    void SetEncoding(const QString& format, int maxSize)
    {
        platform::TRegistry reg(platform::HKEY_USERS);
        ASSERT_TRUE(reg.OpenKey("\\.Default\\Software\\Parcelon\\Encoding", true));
        reg.WriteString("Format", format);
        reg.WriteInteger("Maxsize", maxSize);
    }

    test_support::TempFolder tmp_{"sfx_commands"};
    fs::path home_ = tmp_.path() / "home", config_ = tmp_.path() / "config", src_ = tmp_.path() / "src";
    fs::path work_ = tmp_.path() / "work";
    ScriptedUiService ui_;
    std::unique_ptr<platform::ScopedUiService> installed_;
    std::unique_ptr<TExplorer2> window_;
};

// A ZIP and an LZH become programs beside them that list and extract in Parcelon and extract by
// themselves in an empty folder; the ZIP's converts back, the LZH's is no archive to Parcelon.
TEST_F(ArchiveCommands, MakeSelfExeAndBackToNativeFormat)
{
    struct Case {
        const char* archive;
        const char* make;
        const char* stub;
        const char* native;  // the converted archive's name; none for a type not converted
        const char* peerTest;
    };
    const Case cases[] = {
        {"docs.zip", "zip -q -r ../work/docs.zip readme.txt docs", "ZipSfx.exe", "docs.ZIP", "unzip -t"},
        {"tools.v2.lzh", "jlha a ../work/tools.v2.lzh readme.txt docs/notes.txt", "LhaSfx.exe", nullptr, "jlha t"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.archive);
        fs::create_directories(work_);
        ASSERT_EQ(Sh(src_, c.make), 0);
        const fs::path archive = work_ / c.archive;
        const std::string archiveBytes = Slurp(archive);
        OpenArchive(archive);
        const int rows = window_->Rows().rowCount();
        ASSERT_EQ(rows, 2);
        ui_.calls.clear();
        window_->MakesfxClick();

        // The archive's folder and base name (cut at the last dot) followed by "exe".
        std::string name = c.archive;
        const fs::path program = work_ / (name.substr(0, name.rfind('.') + 1) + "exe");
        ASSERT_EQ(Messages(), QStringList{"File " + QString::fromStdString(program.string()) + " has been created"});
        EXPECT_EQ(ui_.calls[0].icon, platform::MsgIcon::Information);
        EXPECT_EQ(Slurp(program), Slurp(fs::path(PARCELON_PROGRAM_DIR) / c.stub) + archiveBytes);
        EXPECT_TRUE(fs::status(program).permissions() == (fs::status(fs::path(PARCELON_PROGRAM_DIR) / c.stub).permissions()
                                                         & ~fs::perms(::umask(::umask(0)))));
        // unzip warns about the program in front of the archive (status 1) and tests every entry.
        EXPECT_LE(Sh(work_, std::string(c.peerTest) + " " + Quote(program.string())), 1);

        // The program runs by itself in an empty folder.
        const fs::path out = tmp_.path() / (std::string("out_") + c.stub);
        fs::create_directories(out);
        EXPECT_EQ(Sh(out, Quote(program.string())), 0);
        EXPECT_EQ(Sh(tmp_.path(), "diff -r " + Quote(out.string() + "/docs") + " src/docs"), 0);

        // A self-extracting LHA program is no archive to Parcelon: it is not listed, so there is
        // nothing to convert back.
        if (!c.native) {
            EXPECT_FALSE(window_->Unzipper().TakeCandidate(program.string()));
            fs::remove_all(work_);
            continue;
        }
        // Parcelon lists it as a self-extracting archive and converts it back.
        OpenArchive(program);
        EXPECT_EQ(window_->Rows().rowCount(), rows);
        EXPECT_TRUE(window_->Unzipper().IsSelfExtracting());
        EXPECT_TRUE(window_->findChild<QAction*>("Unsfx")->isEnabled());
        fs::remove(archive);
        ui_.calls.clear();
        window_->UnsfxClick();
        ASSERT_EQ(Messages(), QStringList{QString::fromStdString((work_ / c.native).string()) + " created"});
        EXPECT_EQ(Slurp(work_ / c.native), archiveBytes);
        fs::remove_all(work_);
    }
}

// The plain archive's name is looked up without regard to case: an existing "docs.zip" is the
// "docs.ZIP" that Back to native format would write, so it is asked about first.
TEST_F(ArchiveCommands, BackToNativeFormatAsksBeforeReplacingANameOfAnotherCase)
{
    fs::create_directories(work_);
    ASSERT_EQ(Sh(src_, "zip -q -r ../work/docs.zip readme.txt docs"), 0);
    const std::string archiveBytes = Slurp(work_ / "docs.zip");
    Spill(work_ / "docs.exe", Slurp(fs::path(PARCELON_PROGRAM_DIR) / "ZipSfx.exe") + archiveBytes);
    Spill(work_ / "docs.zip", "an older archive");
    OpenArchive(work_ / "docs.exe");
    ASSERT_TRUE(window_->Unzipper().IsSelfExtracting());

    const struct {
        int answer;
        std::string left;  // what docs.zip holds afterwards
    } cases[] = {{platform::mrCancel, "an older archive"}, {platform::mrOk, archiveBytes}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        ui_.calls.clear();
        ui_.AnswerMessage(c.answer);
        window_->UnsfxClick();
        const QStringList messages = Messages();
        ASSERT_FALSE(messages.isEmpty());
        EXPECT_EQ(messages[0], "This file already exists, overwrite it ?");
        EXPECT_EQ(Slurp(work_ / "docs.zip"), c.left);
        EXPECT_FALSE(fs::exists(work_ / "docs.ZIP")) << "one file, as the system sees it";
    }
    EXPECT_EQ(Messages().value(1), QString::fromStdString((work_ / "docs.zip").string()) + " created");
}

TEST_F(ArchiveCommands, MakeSelfExeNeverDestroysAFile)
{
    fs::create_directories(work_);
    ASSERT_EQ(Sh(src_, "zip -q -r ../work/x.exe readme.txt && cp ../work/x.exe ../work/y.zip"), 0);
    const std::string zipBytes = Slurp(work_ / "x.exe");
    Spill(work_ / "y.exe", "an older program");

    // A ZIP named like its program: the output would be the archive itself.
    OpenArchive(work_ / "x.exe");
    ASSERT_EQ(window_->Rows().rowCount(), 1);
    ui_.calls.clear();
    window_->MakesfxClick();
    EXPECT_EQ(Messages(), QStringList{"Exe file can not be created"});
    EXPECT_EQ(ui_.calls[0].icon, platform::MsgIcon::Error);
    EXPECT_EQ(Slurp(work_ / "x.exe"), zipBytes);

    // No stub where the stubs should be: the older program stays.
    const fs::path noStubs = tmp_.path() / "nostubs";
    fs::create_directories(noStubs);
    window_->SetSfxStubFolder(QString::fromStdString(noStubs.string()));
    OpenArchive(work_ / "y.zip");
    ui_.calls.clear();
    window_->MakesfxClick();
    EXPECT_EQ(Messages(), QStringList{"Exe file can not be created"});
    EXPECT_EQ(Slurp(work_ / "y.exe"), "an older program");
    EXPECT_EQ(std::distance(fs::directory_iterator(work_), fs::directory_iterator()), 3);

    // A stub found without regard to case replaces the older program.
    Spill(noStubs / "zipsfx.EXE", "STUB");
    ui_.calls.clear();
    window_->MakesfxClick();
    EXPECT_EQ(Slurp(work_ / "y.exe"), "STUB" + zipBytes);
}

TEST_F(ArchiveCommands, EncodeWritesNumberedPartsThatUudecodeReads)
{
    fs::create_directories(work_ / "old.files");
    std::string data;
    for (int i = 0; i < 20000; ++i)
        data += static_cast<char>(i * 131 >> 2);
    Spill(work_ / "old.files/notes", data);
    Spill(work_ / "report.v2.doc", data.substr(0, 500));

    // Nothing in the settings: the encoder keeps its format (UUencode) and writes one file.
    SelectInFolderList(work_ / "report.v2.doc");
    window_->EncodeClick();
    EXPECT_TRUE(Messages().isEmpty()) << Messages().join("|").toStdString();
    ASSERT_TRUE(fs::exists(work_ / "report.v20.UUE"));
    EXPECT_EQ(Sh(work_, "uudecode -o decoded report.v20.UUE && cmp decoded report.v2.doc"), 0);

    // Split by the size limit; only the file name is cut at its dot, never the folder.
    SetEncoding("UUencode", 10000);
    SelectInFolderList(work_ / "old.files/notes");
    window_->EncodeClick();
    ASSERT_TRUE(fs::exists(work_ / "old.files/notes0.UUE"));
    ASSERT_TRUE(fs::exists(work_ / "old.files/notes2.UUE"));
    // The parts carry "Part n of m" lines between them, as split posts do.
    EXPECT_EQ(Sh(work_ / "old.files", "cat notes?.UUE | grep -v -E '^-+ (Part|End of part) ' | uudecode -o joined"
                                      " && cmp joined notes"),
              0);

    SetEncoding("Base64", 0);
    SelectInFolderList(work_ / "report.v2.doc");
    window_->EncodeClick();
    // Lines end in CR LF, as mail has them.
    EXPECT_EQ(Sh(work_, "tr -d '\\r' < report.v20.B64 | base64 -d > b64 && cmp b64 report.v2.doc"), 0);

    SetEncoding("Quoted Printable", 0);
    window_->EncodeClick();
    EXPECT_EQ(Sh(work_, "python3 -c \"import quopri, sys; sys.stdout.buffer.write(quopri.decodestring("
                        "open('report.v20.Q_P', 'rb').read().replace(b'\\r\\n', b'\\n')))\" > qp"
                        " && cmp qp report.v2.doc"),
              0);

    // A folder is no item to encode; a file gone since it was selected fails with the message.
    SelectInFolderList(work_ / "old.files");
    window_->EncodeClick();
    EXPECT_TRUE(Messages().isEmpty());
    Spill(work_ / "gone.txt", "soon gone");
    SelectInFolderList(work_ / "gone.txt");
    fs::remove(work_ / "gone.txt");
    window_->EncodeClick();
    EXPECT_EQ(Messages(), QStringList{"Operation failed..."});
    EXPECT_EQ(ui_.calls.back().icon, platform::MsgIcon::Error);
    EXPECT_FALSE(fs::exists(work_ / "gone0.Q_P"));
}

// Decoding writes under the "begin" name in the folder shown, asks before replacing a file,
// refuses names that stand for folders, never follows a path out of the folder and never writes
// through a link.
TEST_F(ArchiveCommands, DecodeStaysInTheFolderAndAsksBeforeReplacing)
{
    fs::create_directories(work_);
    fs::create_directories(tmp_.path() / "outside");
    Spill(work_ / "data.bin", std::string(5000, 'd') + "tail");
    ASSERT_EQ(Sh(work_, "uuencode data.bin ../../outside/evil.bin > climb.uue"
                        " && uuencode data.bin .. > dots.uue && uuencode data.bin data.bin > same.uue"
                        " && uuencode data.bin link.bin > link.uue && printf 'no begin here\\n' > plain"),
              0);
    Spill(tmp_.path() / "outside/victim", "keep me");
    fs::create_symlink(tmp_.path() / "outside/victim", work_ / "link.bin");

    struct Step {
        const char* file;
        int answer;  // to the overwrite question, 0 when none is expected
        QStringList messages;
    };
    const Step steps[] = {
        {"climb.uue", 0, {}},
        {"dots.uue", 0, {"Operation failed..."}},
        {"plain", 0, {"Operation failed..."}},  // no "begin" line, and no name for another format
        {"same.uue", platform::mrCancel, {"This file already exists, overwrite it ?"}},
        {"link.uue", platform::mrOk, {"This file already exists, overwrite it ?"}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.file);
        ui_.calls.clear();
        if (s.answer)
            ui_.AnswerMessage(s.answer);
        SelectInFolderList(work_ / s.file);
        window_->DecodeClick();
        EXPECT_EQ(Messages(), s.messages);
    }
    EXPECT_EQ(Slurp(work_ / "evil.bin"), Slurp(work_ / "data.bin"));
    EXPECT_FALSE(fs::exists(tmp_.path() / "outside/evil.bin"));
    EXPECT_EQ(Slurp(tmp_.path() / "outside/victim"), "keep me");
    EXPECT_FALSE(fs::is_symlink(work_ / "link.bin"));
    EXPECT_EQ(Slurp(work_ / "link.bin"), Slurp(work_ / "data.bin"));
    for (const auto& e : fs::directory_iterator(work_))
        EXPECT_EQ(e.path().filename().string().rfind(".parcelon", 0), std::string::npos) << e.path();
}

// Base64 and quoted-printable files that Parcelon encoded decode back to the same bytes, under
// the encoded file's name without its last extension, asking before replacing a file; a name
// with no extension left is refused.
TEST_F(ArchiveCommands, Base64AndQuotedPrintableDecodeUnderTheNameWithoutItsLastExtension)
{
    fs::create_directories(work_ / "enc");
    std::string binary;
    for (int i = 0; i < 6000; ++i)
        binary += static_cast<char>(i * 77 >> 3);
    // Quoted-printable is mail's text encoding: its lines end in CR LF, as it writes them.
    // A Linux text file: decoded quoted-printable text gets this system's line feeds, so it comes
    // back byte for byte.
    const std::string text = "line one = one\n\ttabbed, with a trailing blank \n" + std::string(200, 'w') +
                             "\n\xe9t\xe9 \x01\x7f\nlast line without an end";
    const struct {
        const char* format;
        const std::string& data;
        const char* encoded;  // what Encode wrote
        const char* renamed;  // the name it is decoded from
        const char* decoded;
    } cases[] = {
        {"Base64", binary, "report0.B64", "report.pdf.b64", "report.pdf"},
        {"Quoted Printable", text, "report0.Q_P", "x.qp", "x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        const std::string& data = c.data;
        Spill(work_ / "enc/report.bin", data);
        const fs::path dec = work_ / (std::string("dec-") + c.decoded);
        fs::create_directories(dec);
        SetEncoding(c.format, 0);
        SelectInFolderList(work_ / "enc/report.bin");
        window_->EncodeClick();
        ASSERT_TRUE(fs::exists(work_ / "enc" / c.encoded));
        fs::rename(work_ / "enc" / c.encoded, dec / c.renamed);

        ui_.calls.clear();
        SelectInFolderList(dec / c.renamed);
        window_->DecodeClick();
        EXPECT_TRUE(Messages().isEmpty()) << Messages().join("|").toStdString();
        EXPECT_TRUE(Slurp(dec / c.decoded) == data);

        // Again: the file is there now, so the question comes first; Cancel keeps it.
        Spill(dec / c.decoded, "mine");
        ui_.calls.clear();
        ui_.AnswerMessage(platform::mrCancel);
        SelectInFolderList(dec / c.renamed);
        window_->DecodeClick();
        EXPECT_EQ(Messages(), QStringList{"This file already exists, overwrite it ?"});
        EXPECT_EQ(Slurp(dec / c.decoded), "mine");
        ui_.calls.clear();
        ui_.AnswerMessage(platform::mrOk);
        SelectInFolderList(dec / c.renamed);
        window_->DecodeClick();
        EXPECT_TRUE(Slurp(dec / c.decoded) == data);

        // Without an extension there is no name to decode to.
        fs::rename(dec / c.renamed, dec / "noext");
        ui_.calls.clear();
        SelectInFolderList(dec / "noext");
        window_->DecodeClick();
        EXPECT_EQ(Messages(), QStringList{"Operation failed..."});
    }
}

// A decoded archive is listed at once.
TEST_F(ArchiveCommands, ADecodedArchiveIsListed)
{
    fs::create_directories(work_);
    ASSERT_EQ(Sh(src_, "zip -q -r ../work/pack.zip readme.txt docs && cd ../work && uuencode pack.zip got.zip > pack.uue"),
              0);
    SelectInFolderList(work_ / "pack.uue");
    window_->DecodeClick();
    EXPECT_TRUE(Messages().isEmpty());
    EXPECT_EQ(Slurp(work_ / "got.zip"), Slurp(work_ / "pack.zip"));
    EXPECT_EQ(window_->Rows().rowCount(), 2);
    EXPECT_EQ(window_->Unzipper().ArchiveName, (work_ / "got.zip").string());
}

// Find file walks the archives that the last archives dialog found (path in the second column)
// through the archive filter; Continue goes on after the match and, at the end, clears it all.
TEST_F(ArchiveCommands, FindFileAndContinueOverTheFoundArchives)
{
    fs::create_directories(work_);
    Spill(src_ / "data.bin", std::string(2000, 'b'));
    ASSERT_EQ(Sh(src_, "zip -q ../work/a.zip data.bin && zip -q ../work/b.zip readme.txt data.bin"
                       " && jlha a ../work/c.lzh data.bin"),
              0);
    QStandardItemModel found;
    for (const char* name : {"a.zip", "gone.zip", "b.zip", "c.lzh"})
        found.appendRow({new QStandardItem(name), new QStandardItem(QString::fromStdString((work_ / name).string()))});
    window_->findChild<QTreeView*>("ExtListView2")->setModel(&found);
    auto* next = window_->findChild<QToolButton*>("nextfile");
    auto lookFor = [this](const QString& specs, int result) {
        ui_.AnswerDialog([specs, result](QDialog& dialog) {
            dialog.findChild<QLineEdit*>("filetofind")->setText(specs);
            return result;
        });
    };

    lookFor("*.txt", QDialog::Rejected);
    window_->Findfile1Click();
    EXPECT_TRUE(next->isHidden());
    EXPECT_EQ(window_->Rows().rowCount(), 0);

    lookFor("*.txt", QDialog::Accepted);
    window_->Findfile1Click();
    ASSERT_EQ(ui_.CallsOf(ScriptedUiService::Kind::Dialog).back().caption, "Find file");
    EXPECT_EQ(window_->Rows().rowCount(), 1);
    EXPECT_EQ(window_->Rows().Row(0).Size, 15);  // readme.txt
    EXPECT_EQ(window_->FoundIndex, 2);
    EXPECT_TRUE(window_->FindMode);
    EXPECT_FALSE(next->isHidden());
    EXPECT_EQ(window_->findChild<TEllipsisPanel*>("Filename")->GetCaption().toStdString(), (work_ / "b.zip").string());
    EXPECT_EQ(window_->findChild<QLabel*>("files")->text(), "1");
    EXPECT_LT(window_->ArchiveSplit(), 100);
    EXPECT_EQ(window_->findChild<QTreeView*>("ExtListView2")->currentIndex().row(), 2);

    window_->nextfileClick();
    EXPECT_TRUE(next->isHidden());
    EXPECT_EQ(window_->FoundIndex, 0);
    EXPECT_FALSE(window_->FindMode);
    EXPECT_TRUE(window_->Unzipper().FilterSpecs.empty());
    EXPECT_TRUE(window_->FindFileDialog().filetofind->text().isEmpty());
    EXPECT_EQ(window_->ArchiveSplit(), 100);

    // Nothing fits: the filter is cleared at once.
    lookFor("*.doc", QDialog::Accepted);
    window_->Findfile1Click();
    EXPECT_TRUE(next->isHidden());
    EXPECT_FALSE(window_->FindMode);
    EXPECT_TRUE(window_->Unzipper().FilterSpecs.empty());
    EXPECT_TRUE(Messages().isEmpty()) << Messages().join("|").toStdString();
    window_->findChild<QTreeView*>("ExtListView2")->setModel(nullptr);
}

// Find over the found archives that the last-archives dialog shows: the found view takes the
// focus when the Find dialog closes, inside the first listing of the walk. That focus opens
// nothing, so no listing runs inside another and the definitions beside the searched archives
// stay; once the walk has ended no archive is open and the archive commands are off.
TEST_F(ArchiveCommands, FindOverTheFoundViewKeepsDefinitionsAndEndsWithNoArchive)
{
    fs::create_directories(work_);
    Spill(src_ / "data.bin", std::string(2000, 'b'));
    ASSERT_EQ(Sh(src_, "zip -q ../work/a.zip data.bin && zip -q ../work/b.zip readme.txt data.bin"
                       " && zip -q ../work/c.zip data.bin"),
              0);
    for (const char* definition : {"a.Qdx", "c.Qdx"})
        Spill(work_ / definition, "[Location]\nFile=" + (work_ / "a.zip").string() + "\n");
    auto* found = window_->findChild<QTreeView*>("ExtListView2");
    auto showFound = [&] {
        ui_.AnswerDialog([this](QDialog& dialog) {
            auto& form = static_cast<TForm11&>(dialog);
            form.PTShellCombo1->setEditText(QString::fromStdString(work_.string()));
            form.ScanClick();
            return form.result();
        });
        window_->LastZipentries1Click();
        ASSERT_EQ(found->model()->rowCount(), 3);
        ASSERT_FALSE(found->isHidden());
    };
    showFound();
    ui_.AnswerDialog([found](QDialog& dialog) {
        dialog.findChild<QLineEdit*>("filetofind")->setText("*.txt");
        // As the window gets the focus back: delivered while the walk lists its first archive.
        QCoreApplication::postEvent(found, new QFocusEvent(QEvent::FocusIn, Qt::ActiveWindowFocusReason));
        return int(QDialog::Accepted);
    });
    window_->Findfile1Click();
    EXPECT_TRUE(Messages().isEmpty()) << Messages().join("|").toStdString();
    EXPECT_TRUE(fs::exists(work_ / "a.Qdx"));
    EXPECT_TRUE(fs::exists(work_ / "c.Qdx"));
    EXPECT_TRUE(window_->FindMode);
    EXPECT_EQ(window_->Unzipper().ArchiveName, (work_ / "b.zip").string());
    ASSERT_EQ(window_->Rows().rowCount(), 1);
    EXPECT_EQ(window_->Rows().Row(0).Name, "readme.txt");

    window_->nextfileClick();
    window_->BackClick();
    EXPECT_TRUE(Messages().isEmpty()) << Messages().join("|").toStdString();
    EXPECT_TRUE(fs::exists(work_ / "a.Qdx"));
    EXPECT_TRUE(fs::exists(work_ / "c.Qdx"));
    EXPECT_TRUE(window_->Unzipper().ArchiveName.empty());
    EXPECT_TRUE(window_->findChild<TEllipsisPanel*>("Filename")->GetCaption().isEmpty());
    EXPECT_EQ(window_->Rows().rowCount(), 0);
    for (const char* command : {"Add", "Add2", "Extract", "Extract1", "Delete", "DeletefromZipfile1", "Comment",
                                "AddcommenttoZip1", "Cut1", "Cut2", "Cut3", "View"})
        EXPECT_FALSE(window_->findChild<QAction*>(command)->isEnabled()) << command;

    // In the found view again: a row the user selects is listed.
    showFound();
    const QModelIndex c = found->model()->index(2, 0);
    ASSERT_EQ(found->model()->index(2, 1).data().toString().toStdString(), (work_ / "c.zip").string());
    found->selectionModel()->setCurrentIndex(c, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    EXPECT_EQ(window_->Unzipper().ArchiveName, (work_ / "c.zip").string());
    EXPECT_EQ(window_->Rows().rowCount(), 1);
    EXPECT_TRUE(window_->findChild<QAction*>("Extract")->isEnabled());
    window_->BackClick();
    EXPECT_TRUE(Messages().isEmpty()) << Messages().join("|").toStdString();
}

// Two entries cut from a ZIP go into an LZH: gone from the one, in the other with their bytes.
TEST_F(ArchiveCommands, CutFromAZipAndPasteIntoAnLzh)
{
    fs::create_directories(work_);
    Spill(src_ / "data.bin", std::string(4000, 'b'));
    ASSERT_EQ(Sh(src_, "zip -q -r ../work/from.zip readme.txt docs data.bin && jlha a1q ../work/to.lzh data.bin"), 0);
    OpenArchive(work_ / "from.zip");
    SelectRows({"readme.txt", "docs/notes.txt"});
    window_->Cut1Click();
    EXPECT_EQ(ZipNames(work_ / "from.zip"), "data.bin\ndocs/\n");
    EXPECT_EQ(window_->Rows().rowCount(), 1);
    EXPECT_EQ(window_->ClipEntries.size(), 2);
    // Nothing waits in the Temp folder's top, where a View would write.
    for (const char* name : {"readme.txt", "notes.txt"})
        EXPECT_FALSE(fs::exists(fs::path(window_->TempFolder.toStdString()) / name));

    OpenArchive(work_ / "to.lzh");
    EXPECT_TRUE(window_->findChild<QAction*>("Paste3")->isEnabled());
    ui_.calls.clear();
    window_->Paste1Click();
    EXPECT_EQ(Messages(), QStringList{"File " + QString::fromStdString((work_ / "to.lzh").string()) + " has been updated"});
    EXPECT_EQ(LzhNames(work_ / "to.lzh"), "data.bin\nnotes.txt\nreadme.txt\n");
    EXPECT_EQ(window_->Rows().rowCount(), 3);
    EXPECT_TRUE(window_->ClipEntries.isEmpty());
    EXPECT_FALSE(window_->findChild<QAction*>("Paste3")->isEnabled());
    const fs::path out = tmp_.path() / "out";
    fs::create_directories(out);
    ASSERT_EQ(Sh(out, "lhasa xq " + Quote((work_ / "to.lzh").string())), 0);
    EXPECT_EQ(Slurp(out / "readme.txt"), Slurp(src_ / "readme.txt"));
    EXPECT_EQ(Slurp(out / "notes.txt"), Slurp(src_ / "docs/notes.txt"));
    // The clip's folder is gone with the clip.
    for (const auto& e : fs::directory_iterator(window_->TempFolder.toStdString()))
        EXPECT_EQ(e.path().filename().string().rfind(".clip", 0), std::string::npos) << e.path();
}

// A paste is an update: an entry the target holds newer keeps its place, and the cut entry it
// passed over stays in the clip (and goes to the trash with it), never lost.
TEST_F(ArchiveCommands, APasteThatSkipsAnOlderEntryKeepsItInTheClip)
{
    fs::create_directories(work_ / "a");
    fs::create_directories(work_ / "c");
    Spill(work_ / "a/x.txt", "x of A, 2020\n");
    Spill(work_ / "a/y.txt", "y of A, 2020\n");
    Spill(work_ / "a/z.txt", "z stays in A\n");
    Spill(work_ / "c/x.txt", "x of C, newer\n");
    ASSERT_EQ(Sh(work_ / "a", "touch -d 2020-01-01 x.txt y.txt && zip -q ../A.zip x.txt y.txt z.txt"), 0);
    ASSERT_EQ(Sh(work_ / "c", "zip -q ../C.zip x.txt"), 0);
    OpenArchive(work_ / "A.zip");
    SelectRows({"x.txt", "y.txt"});
    window_->Cut1Click();
    ASSERT_EQ(ZipNames(work_ / "A.zip"), "z.txt\n");

    OpenArchive(work_ / "C.zip");
    ui_.calls.clear();
    window_->Paste1Click();
    EXPECT_EQ(ZipNames(work_ / "C.zip"), "x.txt\ny.txt\n");
    const std::string c = Quote((work_ / "C.zip").string());
    EXPECT_EQ(PeerList("unzip -p " + c + " x.txt"), "x of C, newer\n");
    EXPECT_EQ(PeerList("unzip -p " + c + " y.txt"), "y of A, 2020\n");
    // x.txt was not pasted: it stays in the clip, ready for another paste, and the user is told.
    EXPECT_EQ(window_->ClipEntries, QStringList{"x.txt"});
    EXPECT_TRUE(window_->findChild<QAction*>("Paste3")->isEnabled());
    ASSERT_EQ(Messages().size(), 2);
    EXPECT_TRUE(Messages()[1].contains("x.txt") && !Messages()[1].contains("y.txt")) << Messages()[1].toStdString();

    // Pasted elsewhere it arrives with A's bytes, and the clip is empty.
    ASSERT_EQ(Sh(work_ / "a", "zip -q ../D.zip z.txt"), 0);
    OpenArchive(work_ / "D.zip");
    window_->Paste1Click();
    EXPECT_EQ(ZipNames(work_ / "D.zip"), "x.txt\nz.txt\n");
    EXPECT_EQ(PeerList("unzip -p " + Quote((work_ / "D.zip").string()) + " x.txt"), "x of A, 2020\n");
    EXPECT_TRUE(window_->ClipEntries.isEmpty());

    // Cut again, passed over again and never pasted: the window's close sends it to the trash.
    SelectRows({"x.txt"});
    window_->Cut1Click();
    OpenArchive(work_ / "C.zip");
    window_->Paste1Click();
    EXPECT_EQ(window_->ClipEntries, QStringList{"x.txt"});
    window_->close();
    EXPECT_EQ(Slurp(home_ / "share/Trash/files/x.txt"), "x of A, 2020\n");
}

// A cut from an LZH, whose writer once worked in "<base>.$$$", leaves a file of that name alone:
// it may be the user's.
TEST_F(ArchiveCommands, CutFromAnLzhLeavesAFileNamedLikeItsOldWorkFile)
{
    fs::create_directories(work_);
    ASSERT_EQ(Sh(src_, "jlha a1q ../work/keep.lzh readme.txt docs/notes.txt"), 0);
    Spill(work_ / "keep.$$$", "the user's own file\n");
    OpenArchive(work_ / "keep.lzh");
    SelectRows({"readme.txt"});
    window_->Cut1Click();
    EXPECT_EQ(LzhNames(work_ / "keep.lzh"), "docs/notes.txt\n");
    EXPECT_EQ(Slurp(work_ / "keep.$$$"), "the user's own file\n");
    EXPECT_EQ(window_->ClipEntries.join('|').toLower(), "readme.txt");
}

// Copies from two archives add up until one paste; a View's file of the same name in the Temp
// folder changes nothing; the sources stay as they were.
TEST_F(ArchiveCommands, CopiesFromTwoArchivesGoInOnePaste)
{
    fs::create_directories(work_);
    Spill(src_ / "other.txt", "other\n");
    ASSERT_EQ(Sh(src_, "zip -q ../work/a.zip readme.txt && jlha a1q ../work/b.lzh other.txt && zip -q ../work/c.zip docs/notes.txt"),
              0);
    const std::string a = Slurp(work_ / "a.zip"), b = Slurp(work_ / "b.lzh");
    OpenArchive(work_ / "a.zip");
    SelectRows({"readme.txt"});
    window_->Copy1Click();
    OpenArchive(work_ / "b.lzh");
    SelectRows({"other.txt"});
    window_->Copy1Click();
    EXPECT_EQ(window_->ClipEntries.join('|').toLower(), "readme.txt|other.txt");
    Spill(fs::path(window_->TempFolder.toStdString()) / "readme.txt", "a viewed file");

    OpenArchive(work_ / "c.zip");
    window_->Paste1Click();
    EXPECT_EQ(ZipNames(work_ / "c.zip"), "docs/notes.txt\nother.txt\nreadme.txt\n");
    EXPECT_EQ(PeerList("unzip -p " + Quote((work_ / "c.zip").string()) + " readme.txt"), Slurp(src_ / "readme.txt"));
    EXPECT_EQ(Slurp(work_ / "a.zip"), a);
    EXPECT_EQ(Slurp(work_ / "b.lzh"), b);
}

// Two entries of one file name cannot share the clip; an entry whose copy fails stays in its
// archive; a paste that fails keeps the clip for another try.
TEST_F(ArchiveCommands, CutNeverLosesAnEntry)
{
    fs::create_directories(work_);
    fs::create_directories(src_ / "more");
    Spill(src_ / "more/readme.txt", "another readme\n");
    Spill(src_ / "good.txt", "good\n");
    Spill(src_ / "bad.txt", "BADBADBAD payload\n");
    ASSERT_EQ(Sh(src_, "zip -q -0 ../work/a.zip readme.txt more/readme.txt good.txt bad.txt"), 0);
    std::string zip = Slurp(work_ / "a.zip");
    zip.replace(zip.find("BADBADBAD"), 9, "DAMAGED!!");  // its CRC no longer fits
    Spill(work_ / "a.zip", zip);
    OpenArchive(work_ / "a.zip");

    SelectRows({"readme.txt", "more/readme.txt"});
    ui_.calls.clear();
    window_->Cut1Click();
    EXPECT_EQ(Messages(), QStringList{"Two or more files have the same filename"});
    EXPECT_EQ(Slurp(work_ / "a.zip"), zip);
    EXPECT_TRUE(window_->ClipEntries.isEmpty());

    SelectRows({"good.txt", "bad.txt"});
    window_->Cut1Click();
    EXPECT_EQ(ZipNames(work_ / "a.zip"), "bad.txt\nmore/readme.txt\nreadme.txt\n");
    EXPECT_EQ(window_->ClipEntries.join('|').toLower(), "good.txt");

    // The target archive is damaged before the paste: the job fails and the clip stays.
    ASSERT_EQ(Sh(src_, "zip -q ../work/t.zip readme.txt"), 0);
    OpenArchive(work_ / "t.zip");
    Spill(work_ / "t.zip", "PK\3\4 no longer an archive");
    ui_.calls.clear();
    window_->Paste1Click();
    EXPECT_EQ(window_->ClipEntries.join('|').toLower(), "good.txt");
    // A cut never pasted goes to the trash when the window closes.
    window_->close();
    EXPECT_EQ(Slurp(home_ / "share/Trash/files/good.txt"), "good\n");
}

}  // namespace
