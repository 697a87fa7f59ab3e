// Lists a ZIP of 100,000 entries into the contents model through TUnzipper (engine road and
// zip-library road) and with `7zz l`, interleaved round by round; prints medians with min-max
// and our time as a ratio of 7-Zip's.
#include <sys/stat.h>
#include <sys/wait.h>
#include <zip.h>

#include <QApplication>
#include <QTableView>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "operations/core/archive_contents_model.h"
#include "operations/core/unzipper.h"
#include "platform/desktop/scripted_ui_service.h"

namespace {

constexpr int kEntries = 100000;
// A value that parses to 0, a negative number or nothing, or an unset variable, gives 7.
int Rounds()
{
    const char* env = std::getenv("BENCH_ROUNDS");
    return env && std::atoi(env) > 0 ? std::atoi(env) : 7;
}

// Every text stays in data until zip_close, where libzip writes the archive.
bool MakeArchive(const std::string& path)
{
    int err = 0;
    zip_t* za = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!za)
        return false;
    std::vector<std::string> data(kEntries);
    for (int i = 0; i < kEntries; ++i) {
        char name[48];
        std::snprintf(name, sizeof name, "folder%03d/entry%06d.txt", i / 1000, i);
        data[i] = "contents of entry " + std::to_string(i) + "\n";
        zip_source_t* src = zip_source_buffer(za, data[i].data(), data[i].size(), 0);
        zip_int64_t at = zip_file_add(za, name, src, 0);
        if (at < 0)
            return false;
        // Each entry is stored, so the archive holds no compressed data.
        zip_set_file_compression(za, static_cast<zip_uint64_t>(at), ZIP_CM_STORE, 0);
    }
    return zip_close(za) == 0;
}

// Median takes the upper middle for an even count: runs {1,2,3,4} give 3. Median, Min and Max need
// at least one run, and Rounds never returns fewer than one.
struct Stats {
    std::vector<double> runs;
    double Median() const
    {
        std::vector<double> v = runs;
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    }
    double Min() const { return *std::min_element(runs.begin(), runs.end()); }
    double Max() const { return *std::max_element(runs.begin(), runs.end()); }
};

// Seconds as a double, from a monotonic clock.
double Since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The ratio is our median over the peer's, so 2.00 means twice as slow as the peer.
void Print(const char* label, const Stats& s, const Stats* peer)
{
    std::printf("%-28s median %7.3f s (min %.3f, max %.3f)", label, s.Median(), s.Min(), s.Max());
    if (peer)
        std::printf("   ratio to 7zz l %.2f", s.Median() / peer->Median());
    std::printf("\n");
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    platform::ScriptedUiService ui;  // the zip-library road beeps; nobody to hear it
    platform::ScopedUiService scoped(ui);

    // The archive is kept between runs and is made only when stat cannot find it.
    const std::string dir = PARCELON_BENCH_DIR, zip = dir + "/entries-100000.zip";
    struct stat st;
    if (::stat(zip.c_str(), &st) != 0) {
        std::system(("mkdir -p '" + dir + "'").c_str());
        // The new archive must pass unzip -tq. Otherwise it is removed, so that the next run makes
        // it again instead of timing a broken file.
        if (!MakeArchive(zip) || std::system(("unzip -tq '" + zip + "' >/dev/null").c_str()) != 0) {
            std::fprintf(stderr, "bench_unzipper: could not make a checked %s\n", zip.c_str());
            std::remove(zip.c_str());
            return 1;
        }
    }

    TArchiveContentsModel model;
    QTableView view;
    view.setModel(&model);
    TUnzipper unzipper;
    Stats engineRoad, libraryRoad, sevenZip;
    const int rounds = Rounds();
    // Each round runs all three listings in turn, so any drift in the machine's speed falls on
    // each of them alike.
    for (int round = 0; round < rounds; ++round) {
        auto start = std::chrono::steady_clock::now();
        // The listing is reset before each timed listing. Only the engine road also calls
        // SetArchive first.
        unzipper.ResetListing();
        unzipper.SetArchive(zip);
        unzipper.ListArchive(zip, &view);
        engineRoad.runs.push_back(Since(start));
        // A listing that stops short ends the run, so a fast time always stands for all kEntries
        // rows.
        if (model.rowCount() != kEntries) {
            std::fprintf(stderr, "bench_unzipper: engine road listed %d rows\n", model.rowCount());
            return 1;
        }

        start = std::chrono::steady_clock::now();
        unzipper.ResetListing();
        unzipper.ZipEngineMode = true;  // as the viewer does for a ZIP the engine does not take
        unzipper.ListArchive(zip, &view);
        libraryRoad.runs.push_back(Since(start));
        if (model.rowCount() != kEntries) {
            std::fprintf(stderr, "bench_unzipper: zip-library road listed %d rows\n", model.rowCount());
            return 1;
        }

        start = std::chrono::steady_clock::now();
        // Output is thrown away. The timed span includes starting the shell and 7zz itself.
        const int status = std::system(("7zz l '" + zip + "' >/dev/null 2>&1").c_str());
        sevenZip.runs.push_back(Since(start));
        // A signal or a nonzero exit from 7zz fails the run.
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            std::fprintf(stderr, "bench_unzipper: 7zz l failed\n");
            return 1;
        }
    }
    std::printf("archive: %s (%d stored entries), %d interleaved rounds\n", zip.c_str(), kEntries, rounds);
    Print("TUnzipper, engine road", engineRoad, &sevenZip);
    Print("TUnzipper, zip-library road", libraryRoad, &sevenZip);
    Print("7zz l", sevenZip, nullptr);
    return 0;
}
