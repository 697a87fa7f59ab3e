#include "explorer/window/temporary_pack.h"

#include "operations/core/zipper.h"
#include "platform/core/raw_path.h"

#include <QFileInfo>

#include <memory>
#include <string>

QString PackIntoTemporaryArchive(const QStringList& paths, const QString& folder)
{
    QStringList sources;
    for (const QString& p : paths)
        if (!p.isEmpty())  // a parameter that named nothing
            sources << p;
    if (sources.empty())
        return {};
    // The program's job controller when it exists, else one for this pack alone.
    std::unique_ptr<TZipper> own;
    TZipper* z = Zipper;
    if (!z) {
        own = std::make_unique<TZipper>();
        z = own.get();
    }
    TJobDescription job = z->NewJob(TZipper::DefaultFormat());
    // Folders go in with everything below them.
    job.Recurse = true;
    for (const QString& s : sources)
        job.Paths.push_back(platform::PathStdString(s));
    job.Archive = TemporaryArchiveName(job.Format, platform::PathStdString(folder));
    z->SetUpJob(job);
    z->Execute(0);  // a run like any other: the progress window and the closing message
    if (z->JobResult != 0 || !platform::PathExists(platform::PathFromStdString(z->ArchiveName)))
        return {};
    return platform::PathFromStdString(z->ArchiveName);
}
