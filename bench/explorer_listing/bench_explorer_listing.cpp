// Time from a folder-list click on a 100,000-entry zip to its rows in the contents list, against
// the whole `7zz l` run on the same file, rounds interleaved; plus the longest gap between two
// turns of the event loop while the window lists (how long the window stops answering).
#include "bench/list/stored_zip.h"
#include "explorer/window/explorer_window.h"
#include "operations/core/archive_contents_model.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>

namespace {

// Five rounds give five samples per contender, so Median below takes the third of the sorted
// values.
constexpr int kRounds = 5;

// Median returns the upper middle value for an even count and needs no averaging; all three
// methods need at least one value.
struct Stats {
    std::vector<double> values;
    double Median() const
    {
        auto v = values;
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    }
    double Min() const { return *std::min_element(values.begin(), values.end()); }
    double Max() const { return *std::max_element(values.begin(), values.end()); }
};

// Times the whole `7zz l` process, start-up included, with its output discarded; any nonzero exit
// ends the benchmark with status 1, so a failed listing is never reported as a time.
double Run7zz(const std::string& zip)
{
    const auto start = std::chrono::steady_clock::now();
    if (std::system(("7zz l '" + zip + "' >/dev/null 2>&1").c_str()) != 0) {
        std::fprintf(stderr, "bench_explorer_listing: 7zz l failed\n");
        std::exit(1);
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv)
{
    // Set before the QApplication is built, since Qt reads the platform name when the application
    // starts; this lets the window run with no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const std::string dir = PARCELON_BENCH_DIR, zip = dir + "/entries-100000.zip";
    std::filesystem::create_directories(dir + "/home");
    std::filesystem::create_directories(dir + "/config");
    qputenv("PARCELON_HOME", QByteArray::fromStdString(dir + "/home"));
    qputenv("PARCELON_CONFIG", QByteArray::fromStdString(dir + "/config"));
    // The archive is built once and reused on later runs; a file that `unzip -tq` rejects is
    // deleted, so the next run builds it again instead of timing a bad archive.
    if (!std::filesystem::exists(zip)) {
        const std::vector<uint8_t> bytes = StoredZip(kEntries);
        FILE* f = std::fopen(zip.c_str(), "wb");
        if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size())
            return 1;
        std::fclose(f);
        if (std::system(("unzip -tq '" + zip + "' >/dev/null").c_str()) != 0) {
            std::fprintf(stderr, "bench_explorer_listing: unzip -tq rejects %s\n", zip.c_str());
            std::filesystem::remove(zip);
            return 1;
        }
    }
    QApplication app(argc, argv);
    Stats ours, peer, stall;
    for (int round = 0; round < kRounds; ++round) {
        TExplorer2 window;
        window.show();
        // Lets the window's first layout and paint happen before the clock starts, so they are not
        // counted as listing time.
        QApplication::processEvents();
        QElapsedTimer sinceTick;
        qint64 longest = 0;
        // Each 5 ms tick records the time since the previous tick; if the listing blocks the event
        // loop for 800 ms, the first tick after it records about 800.
        QTimer ticker;
        ticker.setInterval(5);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            longest = std::max(longest, sinceTick.restart());
        });
        sinceTick.start();
        ticker.start();
        QElapsedTimer clock;
        clock.start();
        window.OpenFolderListItem(QString::fromStdString(zip));
        QApplication::processEvents();  // the rows laid out and painted
        const double seconds = clock.nsecsElapsed() / 1e9;
        // A block still running when the clock stops has no tick after it, so the time since the
        // last tick is counted too.
        longest = std::max(longest, sinceTick.elapsed());
        ticker.stop();
        // A listing that shows fewer or more than kEntries rows ends the benchmark, so a partial
        // list never produces a time.
        if (window.Rows().rowCount() != kEntries) {
            std::fprintf(stderr, "bench_explorer_listing: %d rows shown, %d expected\n", window.Rows().rowCount(),
                         kEntries);
            return 1;
        }
        window.Close1Click();
        ours.values.push_back(seconds);
        stall.values.push_back(static_cast<double>(longest) / 1000.0);
        // Each round runs 7zz after our window has closed, so the two never run at the same time.
        peer.values.push_back(Run7zz(zip));
    }
    std::printf("archive: %s (%d stored entries), %d rounds interleaved\n", zip.c_str(), kEntries, kRounds);
    std::printf("click to rows   median %.3f s (%.3f-%.3f)\n", ours.Median(), ours.Min(), ours.Max());
    std::printf("7zz l           median %.3f s (%.3f-%.3f)\n", peer.Median(), peer.Min(), peer.Max());
    std::printf("ratio ours/7zz  %.2f\n", ours.Median() / peer.Median());
    std::printf("longest event-loop stall during the listing: median %.3f s (%.3f-%.3f)\n", stall.Median(),
                stall.Min(), stall.Max());
    return 0;
}
