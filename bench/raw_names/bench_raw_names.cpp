// A folder list (offscreen) over a folder of 20,000 names that are not UTF-8, which our model
// adds after Qt's rows, against the same folder of UTF-8 names, which are Qt's own rows; rounds
// interleaved. Per round: the time until the list shows every name, and the time until one
// more file shows. Prints medians with min-max and the ratio ours/Qt's.
#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QFileSystemModel>
#include <QTest>

#include <cstdio>
#include <filesystem>
#include <string>

#include "bench/bench_stats.h"
#include "platform/desktop/file_system_model.h"

namespace {

constexpr int kNames = 20000;
constexpr int kRounds = 5;

void Touch(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    if (fd < 0) {
        std::fprintf(stderr, "bench_raw_names: cannot create %s\n", path.c_str());
        std::exit(1);
    }
    ::close(fd);
}

// A folder of kNames empty files, named in Latin-1 (not UTF-8) or in UTF-8.
std::string MakeFolder(const std::string& root, bool raw)
{
    const std::string folder = root + (raw ? "/latin1" : "/utf8");
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    for (int i = 0; i < kNames; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, raw ? "/f%05d\xe9.txt" : "/f%05d\xc3\xa9.txt", i);
        Touch(folder + name);
    }
    return folder;
}

// Waits until the folder shows `rows` rows; false after a minute.
bool WaitRows(QFileSystemModel& model, const QString& folder, int rows)
{
    return QTest::qWaitFor([&] { return model.rowCount(model.index(folder)) == rows; }, 60000);
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const std::string root = PARCELON_BENCH_DIR;
    const std::string folders[2] = {MakeFolder(root, true), MakeFolder(root, false)};
    bench::Samples load[2], change[2];
    for (int round = 0; round < kRounds; ++round) {
        for (int k = 0; k < 2; ++k) {
            const QString folder = QString::fromStdString(folders[k]);
            QObject owner;
            QFileSystemModel* model = platform::NewFileSystemModel(&owner);
            model->setFilter(QDir::AllEntries | QDir::NoDotAndDotDot);
            bool shown = false;
            load[k].seconds.push_back(bench::Time([&] {
                model->setRootPath(folder);
                shown = WaitRows(*model, folder, kNames + round);
            }));
            char name[64];
            std::snprintf(name, sizeof name, k == 0 ? "/more%02d\xe9.txt" : "/more%02d\xc3\xa9.txt", round);
            bool followed = false;
            change[k].seconds.push_back(bench::Time([&] {
                Touch(folders[k] + name);
                followed = WaitRows(*model, folder, kNames + round + 1);
            }));
            if (!shown || !followed) {
                std::fprintf(stderr, "bench_raw_names: the %s folder showed %d rows\n", k == 0 ? "Latin-1" : "UTF-8",
                             model->rowCount(model->index(folder)));
                return 1;
            }
        }
    }
    std::printf("folder of %d names, %d rounds (median ms, min-max)\n", kNames, kRounds);
    bench::PrintRow("load, ours", load[0], 0);
    bench::PrintRow("load, Qt's", load[1], 0);
    bench::PrintRow("change, ours", change[0], 0);
    bench::PrintRow("change, Qt's", change[1], 0);
    std::printf("  ratio ours/Qt's: load %.2f, one more file %.2f\n", load[0].Median() / load[1].Median(),
                change[0].Median() / change[1].Median());
    return 0;
}
