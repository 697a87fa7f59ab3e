// What a new user meets first in the explorer window: names shown as they are stored (proper
// case only for names wholly in capitals, Latin-1 names of Unix-made LHA entries), damaged
// archives never called empty, definitions kept beside archives that hold entries, columns that
// fit their contents, Enter opening the current item, the double clicks of the status bar and
// the archive filter edit, row icons and dates, and a saved geometry kept on the screen.
#include "engine/formats/lha/comp_lha.h"
#include "explorer/window/explorer_window.h"
#include "explorer/window/window_placement.h"
#include "operations/core/archive_contents_model.h"
#include "operations/forms/ellipsis_panel.h"
#include "platform/desktop/scripted_ui_service.h"
#include "platform/core/settings_store.h"
#include "platform/core/work_folders.h"
#include "tests/builders/scoped_env.h"
#include "tests/builders/temp_folder.h"
#include "tests/explorer/window/window_test_app.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLineEdit>
#include <QRegularExpression>
#include <QScreen>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>
#include <QTreeView>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

using window_test::App;

void RunOrThrow(const std::string& command)
{
    if (std::system(command.c_str()) != 0)
        throw std::runtime_error("failed: " + command);
}

class FirstStart : public ::testing::Test {
protected:
    test_support::ScopedEnv env;
    void SetUp() override
    {
        App();
        fs::create_directories(Path("home"));
        fs::create_directories(Path("config"));
        env.Set("PARCELON_HOME", (folder.path() / "home").string());
        env.Set("PARCELON_CONFIG", (folder.path() / "config").string());
        platform::EnsureWorkFolders();
        installed = std::make_unique<platform::ScopedUiService>(ui);
    }
    void TearDown() override
    {
        window.reset();
        installed.reset();
    }
    TExplorer2& Open()
    {
        window = std::make_unique<TExplorer2>();
        window->TempFolder = platform::WorkFolderPaths().temp;
        window->resize(1000, 700);
        window->show();
        QApplication::processEvents();
        return *window;
    }
    fs::path Path(const std::string& relative) const { return folder.path() / relative; }
    QString Q(const fs::path& p) const { return QString::fromStdString(p.string()); }
    QTreeView* View(const char* name) const { return window->findChild<QTreeView*>(name); }
    QStringList Column(int column) const
    {
        QStringList shown;
        for (int r = 0; r < window->Rows().rowCount(); ++r)
            shown << window->Rows().index(r, column).data().toString();
        return shown;
    }
    QStringList Texts() const
    {
        QStringList texts;
        for (const auto& call : ui.calls)
            texts << call.text;
        return texts;
    }
    void Key(QWidget* target, int key)
    {
        QTest::keyClick(target, static_cast<Qt::Key>(key));
        QApplication::processEvents();
    }

    test_support::TempFolder folder{"parcelon_first_start"};
    platform::ScriptedUiService ui;
    std::unique_ptr<platform::ScopedUiService> installed;
    std::unique_ptr<TExplorer2> window;
};

// Names with small letters show exactly as stored; DOS names written wholly in capitals show in
// proper case with a small extension. Both still extract by their stored names.
TEST_F(FirstStart, NamesShowAsStoredUnlessWhollyCapitals)
{
    fs::create_directories(Path("src/py/site-packages"));
    fs::create_directories(Path("src/DOCS"));
    for (const char* name : {"libQt6Widgets.so.6", "py/site-packages/six.py", "README.TXT", "DOCS/ORDER.DOC"})
        std::ofstream(Path("src") / name) << "data of " << name;
    RunOrThrow("cd '" + Path("src").string() + "' && zip -qr ../names.zip libQt6Widgets.so.6 py README.TXT DOCS");
    Open();
    window->OpenFolderListItem(Q(Path("names.zip")));
    QStringList shown;
    for (int r = 0; r < window->Rows().rowCount(); ++r)
        shown << window->Rows().index(r, TArchiveContentsModel::colPath).data().toString()
                     + window->Rows().index(r, TArchiveContentsModel::colName).data().toString();
    shown.sort();
    EXPECT_EQ(shown, (QStringList{"Docs/Order.doc", "Readme.txt", "libQt6Widgets.so.6", "py/site-packages/six.py"}));
    EXPECT_TRUE(ui.calls.empty());
}

// jlha stores "café-ünïcode.txt" in Latin-1 (its system id is no DOS one); it shows as the user
// named it, beside a name our own writer stored in UTF-8.
TEST_F(FirstStart, LatinOneNamesOfUnixMadeLhaEntries)
{
    fs::create_directories(Path("src"));
    std::ofstream(Path("src/café-ünïcode.txt")) << "latin";
    std::ofstream(Path("src/日本語.txt")) << "utf8";
    engine::TCompLHA writer;
    writer.ArchiveName = Path("names.lzh").string();
    writer.ArchiveType = engine::TCompLHAArchiveType::caLHA;  // level 1: the name as given
    writer.FilesToProcess = {Path("src/日本語.txt").string()};
    writer.CompressFiles();
    RunOrThrow("cd '" + Path("src").string() + "' && jlha a1q ../names.lzh 'café-ünïcode.txt' >/dev/null");
    Open();
    window->OpenFolderListItem(Q(Path("names.lzh")));
    QStringList names = Column(TArchiveContentsModel::colName);
    names.sort();
    EXPECT_EQ(names, (QStringList{"café-ünïcode.txt", "日本語.txt"}));
}

// A cut ZIP says what is wrong with it and nothing more: never "This file is empty", and the
// definition beside it stays.
TEST_F(FirstStart, ADamagedArchiveIsNotReportedEmpty)
{
    fs::create_directories(Path("src"));
    {
        std::ofstream big(Path("src/big.bin"), std::ios::binary);
        for (int i = 0; i < 100000; ++i)
            big.put(static_cast<char>((i * 7919) >> 3));
    }
    RunOrThrow("cd '" + Path("src").string() + "' && zip -q -0 ../whole.zip big.bin");
    const auto size = fs::file_size(Path("whole.zip"));
    RunOrThrow("head -c " + std::to_string(size - 200) + " '" + Path("whole.zip").string() + "' > '"
          + Path("cut.zip").string() + "'");
    std::ofstream(Path("cut.Qdx")) << "[Location]\n";
    Open();
    window->OpenFolderListItem(Q(Path("cut.zip")));
    ASSERT_EQ(ui.calls.size(), 1u) << Texts().join(" | ").toStdString();
    EXPECT_TRUE(ui.calls[0].text.startsWith(Q(Path("cut.zip")) + "\n")) << ui.calls[0].text.toStdString();
    EXPECT_FALSE(Texts().join(" ").contains("This file is empty"));
    EXPECT_TRUE(fs::exists(Path("cut.Qdx")));
    EXPECT_EQ(window->Rows().rowCount(), 0);
    EXPECT_TRUE(window->findChild<TEllipsisPanel*>("Filename")->GetCaption().isEmpty());
}

// Empty files are no rows, so an archive of empty files lists as empty; it still holds entries,
// and its definition is never deleted. An archive with no entry at all loses its definition.
TEST_F(FirstStart, ADefinitionStaysBesideAnArchiveWithEntries)
{
    fs::create_directories(Path("src/folder"));
    for (const char* name : {"a.txt", "b.txt", "c.txt"})
        std::ofstream(Path("src") / name).flush();
    RunOrThrow("cd '" + Path("src").string() + "' && zip -q ../empties.zip a.txt b.txt c.txt && zip -q ../none.zip folder");
    RunOrThrow("jlha aq '" + Path("empties.lzh").string() + "' '" + Path("src/a.txt").string() + "' >/dev/null");
    for (const char* definition : {"empties.Qdx", "none.Qdx"})
        std::ofstream(Path(definition)) << "[Location]\n";
    Open();
    for (const char* archive : {"empties.zip", "empties.lzh"}) {
        ui.calls.clear();
        window->MRUFileList1MRUItemClick(Q(Path(archive)));
        EXPECT_EQ(Texts(), QStringList{"This file is empty"}) << archive;
        EXPECT_TRUE(fs::exists(Path("empties.Qdx"))) << archive;
    }
    ui.calls.clear();
    window->MRUFileList1MRUItemClick(Q(Path("none.zip")));
    EXPECT_EQ(Texts(), QStringList{"This file is empty"});
    EXPECT_FALSE(fs::exists(Path("none.Qdx")));
}

// After a listing every column is at least as wide as its widest shown text: long names and
// large sizes are not cut.
TEST_F(FirstStart, ColumnsFitWhatTheyShow)
{
    fs::create_directories(Path("src"));
    const std::string longName = "many100-a-rather-long-file-name-that-would-be-cut.txt";
    std::ofstream(Path("src") / longName) << std::string(123456789 % 100000, 'x');
    std::ofstream(Path("src/s.txt")) << "s";
    RunOrThrow("cd '" + Path("src").string() + "' && zip -q ../long.zip '" + longName + "' s.txt");
    Open();
    window->OpenFolderListItem(Q(Path("long.zip")));
    QTreeView* view = View("ExtListView1");
    const QFontMetrics metrics(view->font());
    for (int c : {TArchiveContentsModel::colName, TArchiveContentsModel::colSize, TArchiveContentsModel::colModified,
                  TArchiveContentsModel::colPacked}) {
        int widest = 0;
        for (const QString& text : Column(c))
            widest = qMax(widest, metrics.horizontalAdvance(text));
        EXPECT_GE(view->columnWidth(c), widest) << c;
    }
    // The folder list's names fit too, once its folder is read.
    window->SetTreeFolder(Q(Path("src")));
    QTreeView* list = View("PTShellList1");
    QTRY_VERIFY_WITH_TIMEOUT(list->model()->rowCount(list->rootIndex()) == 2, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(list->columnWidth(0) >= metrics.horizontalAdvance(QString::fromStdString(longName)), 10000);
}

// Enter opens the current item: in the folder list an archive is listed and a folder entered;
// in the contents list the row opens as its double click opens it.
TEST_F(FirstStart, EnterOpensTheCurrentItem)
{
    fs::create_directories(Path("place/inner"));
    std::ofstream(Path("src.txt")) << "text";
    RunOrThrow("cd '" + folder.path().string() + "' && zip -q place/one.zip src.txt");
    Open();
    window->SetTreeFolder(Q(Path("place")));
    QTreeView* list = View("PTShellList1");
    auto* model = static_cast<QFileSystemModel*>(list->model());
    QTRY_VERIFY_WITH_TIMEOUT(model->index(Q(Path("place/one.zip"))).isValid(), 10000);
    list->setFocus();
    list->setCurrentIndex(model->index(Q(Path("place/one.zip"))));
    Key(list, Qt::Key_Return);
    EXPECT_EQ(window->Rows().rowCount(), 1);
    EXPECT_EQ(window->findChild<TEllipsisPanel*>("Filename")->GetCaption(), Q(Path("place/one.zip")));

    QTreeView* rows = View("ExtListView1");
    QSignalSpy opened(rows, &QAbstractItemView::doubleClicked);
    rows->setCurrentIndex(window->Rows().index(0, 0));
    Key(rows, Qt::Key_Enter);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0][0].toModelIndex().row(), 0);

    list->setCurrentIndex(model->index(Q(Path("place/inner"))));
    Key(list, Qt::Key_Return);
    EXPECT_EQ(window->TreeFolder(), Q(Path("place/inner")));
}

// A double click on the status bar moves the tree to the archive's folder; one on the archive
// filter edit while a filter is set removes the filter.
TEST_F(FirstStart, StatusBarAndFilterEditDoubleClicks)
{
    fs::create_directories(Path("arch"));
    for (const char* name : {"a.txt", "b.doc"})
        std::ofstream(Path(name)) << name;
    RunOrThrow("cd '" + folder.path().string() + "' && zip -q arch/two.zip a.txt b.doc");
    Open();
    window->MRUFileList1MRUItemClick(Q(Path("arch/two.zip")));
    window->SetTreeFolder(Q(folder.path()));
    QTest::mouseDClick(window->statusBar(), Qt::LeftButton, {}, QPoint(window->statusBar()->width() - 4, 4));
    EXPECT_EQ(window->TreeFolder(), Q(Path("arch")));

    auto* edit = window->findChild<QLineEdit*>("filteron2");
    edit->setText("*.txt");
    window->filteron2Exit();
    ASSERT_EQ(window->Rows().rowCount(), 1);
    QTest::mouseDClick(edit, Qt::LeftButton);
    EXPECT_EQ(edit->text(), "*.*");
    EXPECT_EQ(window->Rows().rowCount(), 2);
}

// Engine rows show their dates as "mm-dd-yy hh:mm" and carry the icon of their type.
TEST_F(FirstStart, RowsShowDatesAndIcons)
{
    std::ofstream(Path("dated.txt")) << "dated";
    RunOrThrow("touch -d '2021-03-04 05:06' '" + Path("dated.txt").string() + "' && cd '" + folder.path().string()
          + "' && zip -q dated.zip dated.txt");
    Open();
    window->OpenFolderListItem(Q(Path("dated.zip")));
    ASSERT_EQ(window->Rows().rowCount(), 1);
    EXPECT_EQ(Column(TArchiveContentsModel::colModified), QStringList{"03-04-21 05:06"});
    const QVariant icon = window->Rows().index(0, TArchiveContentsModel::colName).data(Qt::DecorationRole);
    ASSERT_TRUE(icon.canConvert<QIcon>());
    EXPECT_FALSE(icon.value<QIcon>().isNull());
}

// A saved geometry larger than the screen, or off it (saved under another scale factor), opens
// inside the screen's free area.
TEST_F(FirstStart, ASavedGeometryIsKeptOnTheScreen)
{
    const QRect area(0, 0, 1280, 800);
    const struct {
        QRect saved, placed;
    } cases[] = {
        {{28, 36, 779, 465}, {28, 36, 779, 465}},
        {{100, 80, 2240, 1480}, {0, 0, 1280, 800}},
        {{1500, 900, 600, 400}, {680, 400, 600, 400}},
        {{-300, -50, 600, 400}, {0, 0, 600, 400}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PlaceOnScreen(c.saved, area), c.placed) << c.saved.x() << "," << c.saved.y();

    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    {
        platform::TRegistry reg(platform::HKEY_USERS);
        ASSERT_TRUE(reg.OpenKey("\\.Default\\Software\\Parcelon\\Explorer", true));
        reg.WriteString("HLeft", QString::number(screen.width() / 2));
        reg.WriteString("HTop", QString::number(screen.height() / 2));
        reg.WriteString("HWidth", QString::number(screen.width() * 2));
        reg.WriteString("HHeight", QString::number(screen.height() * 2));
    }
    TExplorer2 restored;
    EXPECT_TRUE(screen.contains(restored.geometry())) << restored.geometry().x() << "," << restored.geometry().y()
                                                      << " " << restored.width() << "x" << restored.height();
    EXPECT_TRUE(screen.contains(restored.frameGeometry()));
}

// Without a saved place the window manager places the window (with its title bar on the screen);
// a saved place is the frame's, so the window is put back where the user left its title bar.
TEST_F(FirstStart, TheWindowIsPlacedByItsFrame)
{
    {
        TExplorer2 fresh;
        EXPECT_FALSE(fresh.testAttribute(Qt::WA_Moved)) << "placed at " << fresh.x() << "," << fresh.y();
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        EXPECT_LE(fresh.frameGeometry().width(), screen.width());
        EXPECT_LE(fresh.frameGeometry().height(), screen.height());
    }
    {
        platform::TRegistry reg(platform::HKEY_USERS);
        ASSERT_TRUE(reg.OpenKey("\\.Default\\Software\\Parcelon\\Explorer", true));
        for (auto [name, value] : {std::pair{"HLeft", "40"}, {"HTop", "30"}, {"HWidth", "600"}, {"HHeight", "400"}})
            reg.WriteString(name, value);
    }
    TExplorer2 restored;
    EXPECT_TRUE(restored.testAttribute(Qt::WA_Moved));
    EXPECT_EQ(restored.pos(), QPoint(40, 30));
    EXPECT_EQ(restored.size(), QSize(600, 400));
    restored.show();
    restored.move(70, 50);
    restored.close();  // saves the layout
    platform::TRegistry reg(platform::HKEY_USERS);
    ASSERT_TRUE(reg.OpenKeyReadOnly("\\.Default\\Software\\Parcelon\\Explorer"));
    EXPECT_EQ(reg.ReadString("HLeft"), QString::number(restored.pos().x()));
    EXPECT_EQ(reg.ReadString("HTop"), QString::number(restored.pos().y()));
}

}  // namespace
