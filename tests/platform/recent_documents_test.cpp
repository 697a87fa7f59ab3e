// The desktop's recently-used list as the windows leave it, read back with Python's XML parser
// (an independent reader) under a private XDG_DATA_HOME.
#include "platform/desktop/recent_documents.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QUrl>

#include "test_env.h"

using namespace platform;

namespace {

// Every bookmark of the list: its address, times, MIME type and applications (name, exec,
// count, modified), as Python's ElementTree reads them.
QJsonArray Bookmarks(const QString& file)
{
    // The script takes the list's path from argv[1] and walks each top-level bookmark. It takes
    // the type attribute of the mime-type element in the shared-mime-info namespace (empty text
    // when there is none) and the attributes of every application element in the desktop-bookmarks
    // namespace. It prints one JSON array, each entry holding the bookmark's own attributes (href,
    // added, modified, visited) plus mime and apps.
    static const char* const script = R"(
import json, sys, xml.etree.ElementTree as ET
B = '{http://www.freedesktop.org/standards/desktop-bookmarks}'
M = '{http://www.freedesktop.org/standards/shared-mime-info}'
out = []
for b in ET.parse(sys.argv[1]).getroot().findall('bookmark'):
    mime = b.find('info/metadata/' + M + 'mime-type')
    apps = [dict(a.attrib) for a in b.iter(B + 'application')]
    out.append(dict(b.attrib, mime=mime.get('type') if mime is not None else '', apps=apps))
print(json.dumps(out))
)";
    QProcess python;
    python.start("python3", {"-c", script, file});
    // A missing interpreter records a failure here, but the function still returns an empty array,
    // so the caller's size assertions fail as well.
    EXPECT_TRUE(python.waitForStarted(20000)) << "python3 is missing";
    python.waitForFinished(60000);
    // A list Python cannot parse ends the script with a nonzero exit code, and its traceback
    // becomes the failure message.
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    return QJsonDocument::fromJson(python.readAllStandardOutput()).array();
}

// Linear search on the href attribute; an empty object when nothing matches, which callers check
// with isEmpty.
QJsonObject Find(const QJsonArray& bookmarks, const QString& href)
{
    for (const QJsonValue& b : bookmarks)
        if (b["href"].toString() == href)
            return b.toObject();
    return {};
}

QString Href(const QString& path) { return QString::fromUtf8(QUrl::fromLocalFile(path).toEncoded()); }

// A list as GLib writes it: one bookmark of another program's, one of a file we list later.
QByteArray GlibList(const QString& ours)
{
    // The second bookmark's href is built from `ours`, so adding that same file later must update
    // this entry instead of appending a new one. Exec values are written with &apos; entities,
    // which the parser turns into single quotes.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<xbel version=\"1.0\"\n"
           "      xmlns:bookmark=\"http://www.freedesktop.org/standards/desktop-bookmarks\"\n"
           "      xmlns:mime=\"http://www.freedesktop.org/standards/shared-mime-info\"\n>\n"
           "  <bookmark href=\"file:///home/u/Pictures/cat%20photo.png\" added=\"2024-01-02T10:00:00.000001Z\" "
           "modified=\"2024-01-02T10:00:00.000001Z\" visited=\"2024-01-02T10:00:00.000001Z\">\n"
           "    <info>\n      <metadata owner=\"http://freedesktop.org\">\n"
           "        <mime:mime-type type=\"image/png\"/>\n"
           "        <bookmark:applications>\n"
           "          <bookmark:application name=\"Image Viewer\" exec=\"&apos;eog %u&apos;\" "
           "modified=\"2024-01-02T10:00:00.000001Z\" count=\"3\"/>\n"
           "        </bookmark:applications>\n      </metadata>\n    </info>\n  </bookmark>\n"
           "  <bookmark href=\"" + Href(ours).toUtf8() + "\" added=\"2023-05-06T07:08:09.000000Z\" "
           "modified=\"2023-05-06T07:08:09.000000Z\" visited=\"2023-05-06T07:08:09.000000Z\">\n"
           "    <info>\n      <metadata owner=\"http://freedesktop.org\">\n"
           "        <mime:mime-type type=\"application/zip\"/>\n"
           "        <bookmark:applications>\n"
           "          <bookmark:application name=\"File Roller\" exec=\"&apos;file-roller %u&apos;\" "
           "modified=\"2023-05-06T07:08:09.000000Z\" count=\"1\"/>\n"
           "        </bookmark:applications>\n      </metadata>\n    </info>\n  </bookmark>\n"
           "</xbel>\n";
}

TEST(RecentDocuments, ANewListHoldsTheFileWithItsTimesTypeAndApplication)
{
    TempEnv env;
    const QString zip = env.Path("my archives/a b.zip");
    // The test expects these bytes to be typed application/zip further down.
    WriteTestFile(zip, "PK\x05\x06" + QByteArray(18, '\0'));
    ASSERT_TRUE(AddToRecentDocuments(zip, "Parcelon", "parcelon"));
    // TempEnv points XDG_DATA_HOME at home/.local/share, so a new list must be created there.
    const QString list = env.Path("home/.local/share/recently-used.xbel");
    ASSERT_EQ(RecentDocumentsFile(), list);
    struct stat st{};
    ASSERT_EQ(::stat(QFile::encodeName(list).constData(), &st), 0);
    // A list made from nothing is readable and writable by its owner only.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    const QJsonArray all = Bookmarks(list);
    ASSERT_EQ(all.size(), 1);
    const QJsonObject b = all[0].toObject();
    // The space in the folder name and in the file name each come back as %20.
    EXPECT_EQ(b["href"].toString(), "file://" + env.Root() + "/my%20archives/a%20b.zip");
    EXPECT_TRUE(b["added"].toString().endsWith('Z'));
    // A fresh bookmark's added, modified and visited times are one and the same instant.
    EXPECT_EQ(b["modified"], b["added"]);
    EXPECT_EQ(b["visited"], b["added"]);
    EXPECT_EQ(b["mime"].toString(), "application/zip");
    ASSERT_EQ(b["apps"].toArray().size(), 1);
    const QJsonObject app = b["apps"][0].toObject();
    EXPECT_EQ(app["name"].toString(), "Parcelon");
    // The exec value is the given command with " %u" appended, wrapped in single quotes.
    EXPECT_EQ(app["exec"].toString(), "'parcelon %u'");
    EXPECT_EQ(app["count"].toString(), "1");
    EXPECT_EQ(app["modified"], b["added"]);
}

TEST(RecentDocuments, AnExistingListIsMergedNotReplaced)
{
    TempEnv env;
    const QString zip = env.Path("a.zip"), lzh = env.Path("b.lzh");
    WriteTestFile(zip, "PK\x05\x06" + QByteArray(18, '\0'));
    WriteTestFile(lzh, "x");
    const QString list = RecentDocumentsFile();
    WriteTestFile(list, GlibList(zip));
    ::chmod(QFile::encodeName(list).constData(), 0640);
    const QJsonArray before = Bookmarks(list);
    ASSERT_EQ(before.size(), 2);

    // The steps run in order and build on each other. The first Parcelon use appends an entry with
    // count 1, and the second raises it to 2. A new application appends its own entry after the
    // seeded one, and a file not yet listed adds a third bookmark.
    const struct {
        QString file, application;
        int bookmarks;
        QStringList uses;  // the file's applications and their counts, in order
    } steps[] = {
        {zip, "Parcelon", 2, {"File Roller 1", "Parcelon 1"}},
        {zip, "Parcelon", 2, {"File Roller 1", "Parcelon 2"}},
        {zip, "Parcelpeek", 2, {"File Roller 1", "Parcelon 2", "Parcelpeek 1"}},
        {lzh, "Parcelpeek", 3, {"Parcelpeek 1"}},
    };
    for (const auto& s : steps) {
        // The command passed is the application name in lower case.
        ASSERT_TRUE(AddToRecentDocuments(s.file, s.application, s.application.toLower()));
        const QJsonArray now = Bookmarks(list);
        ASSERT_EQ(now.size(), s.bookmarks);
        // The other program's bookmark is kept as it was.
        EXPECT_EQ(now[0], before[0]);
        const QJsonObject mine = Find(now, Href(s.file));
        ASSERT_FALSE(mine.isEmpty());
        QStringList uses;
        for (const QJsonValue& a : mine["apps"].toArray())
            uses << a["name"].toString() + " " + a["count"].toString();
        EXPECT_EQ(uses, s.uses);
    }
    const QJsonObject zipped = Find(Bookmarks(list), Href(zip));
    // Merging keeps the added time seeded in GlibList, while modified and visited move to the time
    // of the latest use.
    EXPECT_EQ(zipped["added"].toString(), "2023-05-06T07:08:09.000000Z") << "the first use stays";
    EXPECT_NE(zipped["modified"].toString(), "2023-05-06T07:08:09.000000Z");
    EXPECT_EQ(zipped["visited"], zipped["modified"]);
    // The seeded application entry keeps its single-quoted exec after several rewrites.
    EXPECT_EQ(zipped["apps"][0]["exec"].toString(), "'file-roller %u'");
    struct stat st{};
    ASSERT_EQ(::stat(QFile::encodeName(list).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u) << "the list keeps its permissions";
    // The list is replaced through a temporary file in the same folder, which must be gone once
    // each call returns.
    EXPECT_EQ(QDir(QFileInfo(list).path()).entryList(QDir::Files | QDir::Hidden), QStringList{"recently-used.xbel"})
        << "no temporary file is left";
}

// Content that does not parse, or parses but is not xbel, makes the call fail and leaves the bytes
// untouched; the first sample is xbel cut off before its closing tags.
TEST(RecentDocuments, AListThatIsNoXbelIsLeftAlone)
{
    TempEnv env;
    const QString zip = env.Path("a.zip");
    WriteTestFile(zip, "x");
    for (const QByteArray& damaged : {QByteArray("<xbel version=\"1.0\"><bookmark href=\"x\">"),
                                      QByteArray("<html><body/></html>"), QByteArray("not xml at all")}) {
        WriteTestFile(RecentDocumentsFile(), damaged);
        EXPECT_FALSE(AddToRecentDocuments(zip, "Parcelon", "parcelon")) << damaged.toStdString();
        EXPECT_EQ(ReadTestFile(RecentDocumentsFile()), damaged);
    }
    QFile::remove(RecentDocumentsFile());
    // A file that does not exist is refused before any list is created.
    EXPECT_FALSE(AddToRecentDocuments(env.Path("missing.zip"), "Parcelon", "parcelon"));
    EXPECT_FALSE(QFile::exists(RecentDocumentsFile()));
}

}  // namespace
