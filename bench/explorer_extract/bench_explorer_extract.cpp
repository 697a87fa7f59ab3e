// The explorer window's Extract command, run offscreen through the Extract dialog with its
// progress window, against the whole `arcprobe extract` process on the same archive, rounds
// interleaved, each into an empty folder; plus the longest gap between two turns of the window's
// event loop during our run (how long the window stops answering).
//   bench_explorer_extract ARCPROBE [shown:|selected:]ARCHIVE... ROUNDS
// "shown:" extracts into the folder the folder list shows, and the run counts until the list
// shows every file; "selected:" chooses every row and extracts the "Selected files".
#include <QApplication>
#include <QElapsedTimer>
#include <QFileSystemModel>
#include <QItemSelectionModel>
#include <QTreeView>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_stats.h"
#include "explorer/window/explorer_window.h"
#include "operations/core/archive_contents_model.h"
#include "operations/forms/extract_dialog.h"
#include "operations/forms/radio_group.h"
#include "operations/core/unzipper.h"
#include "platform/desktop/scripted_ui_service.h"

namespace fs = std::filesystem;

namespace {

void Fresh(const fs::path& out)
{
    // The folder itself stays: it may be the one the window shows.
    fs::create_directories(out);
    for (const auto& e : fs::directory_iterator(out))
        fs::remove_all(e.path());
    // The last run's write-back is not the next contender's cost.
    std::system(("sync -f '" + out.string() + "'").c_str());
}

std::size_t FilesBelow(const fs::path& dir)
{
    std::size_t n = 0;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        n += e.is_regular_file();
    return n;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: bench_explorer_extract ARCPROBE ARCHIVE... ROUNDS\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const std::string arcprobe = argv[1];
    const int rounds = std::max(1, std::atoi(argv[argc - 1]));
    std::vector<std::string> archives(argv + 2, argv + argc - 1);
    char pattern[] = "/tmp/bench-explorer-extract-XXXXXX";
    if (!::mkdtemp(pattern))
        return 1;
    const fs::path scratch = pattern;
    fs::create_directories(scratch / "home");
    fs::create_directories(scratch / "config");
    qputenv("PARCELON_HOME", QByteArray::fromStdString((scratch / "home").string()));
    qputenv("PARCELON_CONFIG", QByteArray::fromStdString((scratch / "config").string()));
    QApplication app(argc, argv);
    platform::ScriptedUiService ui;
    platform::ScopedUiService scoped(ui);
    const fs::path out = scratch / "out";

    std::printf("%d rounds each, interleaved; median (min-max) seconds of wall time\n", rounds);
    int status = 0;
    for (std::string archive : archives) {
        const bool shown = archive.rfind("shown:", 0) == 0;
        const bool selected = archive.rfind("selected:", 0) == 0;
        if (shown || selected)
            archive = archive.substr(archive.find(':') + 1);
        TExplorer2 window;
        window.show();
        window.OpenFolderListItem(QString::fromStdString(archive));
        const int rows = window.Rows().rowCount();
        if (rows == 0) {
            std::fprintf(stderr, "bench_explorer_extract: %s lists no rows\n", archive.c_str());
            return 1;
        }
        auto* list = window.findChild<QTreeView*>("PTShellList1");
        auto* listModel = qobject_cast<QFileSystemModel*>(list->model());
        const QString outFolder = QString::fromStdString(out.string());
        if (selected) {
            auto* contents = window.findChild<QTreeView*>("ExtListView1");
            const QItemSelection all(window.Rows().index(0, 0), window.Rows().index(rows - 1, 0));
            contents->selectionModel()->select(all, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        }
        bench::Samples ours, peer, stall;
        std::size_t ourFiles = 0, peerFiles = 0;
        // arcprobe writes into a folder no window shows.
        const fs::path peerOut = shown ? scratch / "peer" : out;
        const QString archiveFolder = QString::fromStdString(fs::path(archive).parent_path().string());
        for (int r = 0; r < rounds; ++r) {
            Fresh(out);
            // The window shows the archive's folder, or the target for a "shown:" row (after a
            // run its tree follows the target), and has taken in the emptied target before the
            // clock starts, as a window the user clicks in would have.
            window.SetTreeFolder(shown ? outFolder : archiveFolder);
            QElapsedTimer settle;
            settle.start();
            while ((settle.elapsed() < 300 || (shown && listModel->rowCount(listModel->index(outFolder)) != 0))
                   && settle.elapsed() < 60000)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            ui.AnswerDialog([&](QDialog& d) {
                auto& f = dynamic_cast<TForm6&>(d);
                // Shown as the user sees it, with its folder tree, before Extract is clicked.
                f.show();
                QCoreApplication::processEvents();
                f.SetTarget(QString::fromStdString(out.string()));
                if (selected)
                    f.Files->SetItemIndex(0);
                f.ExtractClick();
                return f.result();
            });
            QElapsedTimer sinceTick;
            qint64 longest = 0;
            QTimer ticker;
            ticker.setInterval(5);
            QObject::connect(&ticker, &QTimer::timeout, [&] { longest = std::max(longest, sinceTick.restart()); });
            ticker.start();
            sinceTick.start();
            ours.seconds.push_back(bench::Time([&] {
                window.ExtractClick();
                // Into the shown folder the run is over when the list shows what it wrote.
                if (shown) {
                    const std::size_t written = window.Unzipper().LastOutcome.Written.size();
                    QElapsedTimer waited;
                    waited.start();
                    while (static_cast<std::size_t>(listModel->rowCount(listModel->index(outFolder))) < written
                           && waited.elapsed() < 600000)
                        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
                }
            }));
            longest = std::max(longest, sinceTick.elapsed());
            ticker.stop();
            stall.seconds.push_back(static_cast<double>(longest) / 1000.0);
            if (!window.Unzipper().LastOutcome.Clean()) {
                std::fprintf(stderr, "bench_explorer_extract: the window's run on %s was not clean\n", archive.c_str());
                status = 1;
            }
            ourFiles = FilesBelow(out);

            Fresh(peerOut);
            const std::string command = "'" + arcprobe + "' extract '" + archive + "' '" + peerOut.string() + "/' >/dev/null 2>&1";
            peer.seconds.push_back(bench::Time([&] {
                if (std::system(command.c_str()) != 0) {
                    std::fprintf(stderr, "bench_explorer_extract: failed: %s\n", command.c_str());
                    std::exit(1);
                }
            }));
            peerFiles = FilesBelow(peerOut);
        }
        if (ourFiles != peerFiles) {
            std::fprintf(stderr, "bench_explorer_extract: %zu files from the window, %zu from arcprobe\n", ourFiles,
                         peerFiles);
            status = 1;
        }
        std::printf("%s (%zu files)%s\n", fs::path(archive).filename().c_str(), ourFiles,
                    shown ? ", into the folder the list shows, until listed"
                          : selected ? ", every row chosen, \"Selected files\"" : "");
        std::printf("  window Extract  %.3f (%.3f-%.3f)\n", ours.Median(), ours.Min(), ours.Max());
        std::printf("  arcprobe        %.3f (%.3f-%.3f)\n", peer.Median(), peer.Min(), peer.Max());
        std::printf("  ratio window/arcprobe %.2f\n", ours.Median() / peer.Median());
        std::printf("  longest event-loop stall %.3f (%.3f-%.3f)\n", stall.Median(), stall.Min(), stall.Max());
    }
    fs::remove_all(scratch);
    return status;
}
