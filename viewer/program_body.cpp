// Parcelpeek's program body and its command line.
#include "viewer/program_body.h"
#include "platform/core/raw_path.h"

#include <csignal>
#include <sys/stat.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <QTimer>
#include <QTreeView>

#include <cstdio>
#include <exception>
#include <memory>

#include "operations/forms/script_log.h"
#include "operations/forms/status_form.h"
#include "operations/core/unzipper.h"
#include "operations/core/xb_string.h"
#include "operations/core/zipper.h"
#include "platform/core/stop_signals.h"
#include "platform/core/ui_service.h"
#include "platform/core/work_folders.h"
#include "viewer/viewer_names.h"
#include "viewer/viewer_window.h"

namespace Peekwindow {

namespace {

// The full path of an existing name; "" when the word names nothing (a single word of a path
// that holds blanks, say).
QString LongPath(const QString& word)
{
    if (word.isEmpty())
        return {};
    const QFileInfo info(word);
    return info.exists() || info.isSymLink() ? info.absoluteFilePath() : QString();
}

// What a name on the command line is, by its status (never opened: a FIFO would block).
enum class Kind { Missing, Folder, File, Other };

Kind KindOf(const QString& path, qint64* size = nullptr)
{
    struct stat st {};
    if (::stat(platform::PathBytes(path).constData(), &st) != 0)
        return Kind::Missing;
    if (S_ISDIR(st.st_mode))
        return Kind::Folder;
    if (!S_ISREG(st.st_mode))
        return Kind::Other;
    if (size)
        *size = st.st_size;
    return Kind::File;
}

// An empty file that only a desktop's "new archive" template makes: its extension is an
// archive's.
bool EmptyArchiveTemplate(const QString& path)
{
    const QString ext = QFileInfo(path).suffix().toLower();
    return ext == "zip" || ext == "lzh" || ext == "lha" || ext == "bh";
}

// Prepares the job with the user's default format and exclusions.
void PrepareJob(TZipper& zipper)
{
    zipper.LoadDefaultFormat();
    zipper.ResetJob();
    zipper.LoadDefaultExclude();
}

void ListResult(TExplorer2& window, const std::string& archive)
{
    window.Unzipper().ResetListing();
    window.Clearstatus();
    window.Unzipper().ListArchive(archive, window.ExtListView1());
    window.SetStatus();
}

bool PackFolder(TExplorer2& window, const QString& folder)
{
    if (QDir(folder).isRoot())
        return false;  // the whole file system is nobody's archive
    // A volume's root gets no archive written into it: the home folder holds it instead.
    const bool mountRoot = QStorageInfo(folder).rootPath() == QFileInfo(folder).canonicalFilePath();
    TZipper& zipper = *Zipper;
    PrepareJob(zipper);
    const std::string place = mountRoot ? platform::PathStdString(platform::HomeFolder()) : platform::PathStdString(folder);
    zipper.SetArchive(FolderArchiveName(place, platform::PathStdString(QFileInfo(folder).fileName()), zipper.FormatName()));
    zipper.AddPath(platform::PathStdString(folder));
    zipper.Execute(0);
    ListResult(window, zipper.ArchiveName);
    return true;
}

void PackFiles(TExplorer2& window, const QString& name, const QStringList& words, bool oneName)
{
    TZipper& zipper = *Zipper;
    PrepareJob(zipper);
    const std::string folder = platform::PathStdString(QFileInfo(name).absolutePath());
    zipper.SetArchive(ViewerTemporaryName(folder, zipper.FormatName()));
    if (oneName) {
        zipper.AddPath(platform::PathStdString(name));
    } else {
        // Words that name nothing are passed over rather than added as empty names.
        for (const QString& word : words) {
            const QString path = LongPath(word);
            if (!path.isEmpty())
                zipper.AddPath(platform::PathStdString(path));
        }
    }
    zipper.Execute(0);
    ListResult(window, zipper.ArchiveName);
}

// Any exception that no handler caught: the progress window closes and the user is told; the
// program goes on.
class PeekApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override
    {
        try {
            return QApplication::notify(receiver, event);
        } catch (const std::exception&) {
            if (Statusform)
                Statusform->close();
            platform::Ui().MessageBox(nullptr, "Parcelon",
                                      "An exception error has occured\rif you reproduce the case, please contact  tech support",
                                      platform::MsgIcon::Error, platform::mbOK);
            return false;
        }
    }
};

// Scripts follow the window through the listing log: each listing, and where the controls are.
void FollowInScriptLog(TExplorer2& window)
{
    if (!script_log::Enabled())
        return;
    auto layout = [&window] { script_log::Layout(window, {"ExtListView1", "Filename", "Closeit"}); };
    QObject::connect(&window, &TExplorer2::Listed, &window, [&window, layout](const QString& archive, int rows) {
        QTimer::singleShot(300, &window, [&window, layout, archive, rows] {
            script_log::Line(archive + '\t' + QString::number(rows) + '\t' +
                             QString::number(script_log::RowsInView(window.ExtListView1(), rows)));
            layout();
        });
    });
    QTimer::singleShot(300, &window, layout);
    script_log::FollowDialogs();
}

}  // namespace

bool HandleViewerCommandLine(TExplorer2& window, const QStringList& words)
{
    if (words.isEmpty())
        return true;
    QString name = LongPath(words.first());
    bool joined = false;
    if (name.isEmpty()) {
        // A path the desktop split at its blanks, put together again.
        name = platform::PathFromStdString(AllTrim(platform::PathStdString(words.join(' '))));
        joined = true;
        if (!name.isEmpty())
            name = QFileInfo(name).absoluteFilePath();
    }
    if (name.isEmpty())
        return true;
    qint64 size = 0;
    switch (KindOf(name, &size)) {
    case Kind::Missing:
    case Kind::Other:
        return false;
    case Kind::Folder:
        return PackFolder(window, name);
    case Kind::File:
        break;
    }
    if (size == 0 && EmptyArchiveTemplate(name)) {
        QFile::remove(name);
        window.PendingName = name;
        window.NewClick();
        return true;
    }
    try {
        window.Unzipper().control.SetArchiveFile(platform::PathStdString(name));
    } catch (const std::exception&) {
        return false;
    }
    if (size > 0 && window.Unzipper().CandidateIsArchive()) {
        ListResult(window, platform::PathStdString(name));
        return true;
    }
    PackFiles(window, name, words, words.size() == 1 || joined);
    return true;
}

int RunParcelpeek(int argc, char** argv, bool runLoop)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        std::fprintf(stderr, "parcelpeek: no desktop session (DISPLAY or WAYLAND_DISPLAY is not set)\n");
        return 1;
    }
    PeekApplication app(argc, argv);
    QApplication::setApplicationName("Parcelpeek");
    // Asked to stop, a running job is cancelled (its work files go) and the program ends. A stop
    // that comes while the start-up shows a question or a box only ends that box's loop: the
    // request is kept, so that the window never opens after it.
    static bool stopAsked = false;
    stopAsked = false;
    if (runLoop)
        platform::CatchStopSignals({SIGINT, SIGTERM, SIGHUP}, [] {
            stopAsked = true;
            QCoreApplication::exit(0);
        });
    QStringList words = QApplication::arguments();
    words.removeFirst();
    auto cannot = [] {
        platform::Ui().MessageBox(nullptr, "Parcelpeek", "File can not be processed", platform::MsgIcon::Error,
                                  platform::mbOK);
        return 1;
    };
    try {
        auto window = std::make_unique<TExplorer2>();
        Explorer2 = window.get();
        auto zipper = std::make_unique<TZipper>(&window->JobHost());
        Zipper = zipper.get();
        Unzipper = &window->Unzipper();
        FollowInScriptLog(*window);
        const bool handled = HandleViewerCommandLine(*window, words);
        int status = 0;
        if (!stopAsked && !handled) {
            status = cannot();
        } else if (!stopAsked) {
            window->show();
            status = runLoop ? app.exec() : 0;
        }
        Zipper = nullptr;
        Unzipper = nullptr;
        return status;
    } catch (const std::exception&) {
        return cannot();
    }
}

}  // namespace Peekwindow
