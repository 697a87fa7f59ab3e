/*
 * Records one file in the desktop's recently used list, an XBEL document. AddToRecentDocuments
 * builds an Entry for the file and reads the current list. It then either writes a fresh list
 * (StartList, WriteBookmark) or streams the old one through Merge. Merge copies it token by token
 * into a writer, rewrites the file's bookmark and its application entry in passing, and adds
 * whichever is missing. If Merge cannot read the old list to the end under an xbel root, nothing
 * is written; otherwise the result replaces the list in one atomic write.
 */
#include "platform/desktop/recent_documents.h"

#include <algorithm>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QUrl>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include "platform/core/atomic_file.h"

namespace platform {

namespace {

const QString kBookmarkNs = "http://www.freedesktop.org/standards/desktop-bookmarks";
const QString kMimeNs = "http://www.freedesktop.org/standards/shared-mime-info";

// GLib's form: UTC with microseconds.
QString Stamp()
{
    // Milliseconds followed by three literal zeros give the six fraction digits of that form,
    // always in UTC.
    return QDateTime::currentDateTimeUtc().toString("yyyy-MM-dd'T'HH:mm:ss.zzz'000Z'");
}

// The attributes with the given ones replaced (or added), the others kept in their order.
QXmlStreamAttributes With(const QXmlStreamAttributes& attributes, const QList<std::pair<QString, QString>>& values)
{
    // Example: attributes href, added, modified with values modified and visited give href, added
    // and the new modified in their places, then visited appended. A value is consumed once it has
    // replaced an attribute, so what remains in `left` is exactly what the old element lacked.
    QXmlStreamAttributes out;
    QList<std::pair<QString, QString>> left = values;
    for (const QXmlStreamAttribute& a : attributes) {
        auto it = std::find_if(left.begin(), left.end(), [&](const auto& v) { return a.qualifiedName() == v.first; });
        if (it == left.end()) {
            out.append(a);
        } else {
            out.append(a.qualifiedName().toString(), it->second);
            left.erase(it);
        }
    }
    for (const auto& [name, value] : left)
        out.append(name, value);
    return out;
}

// One use of one file: its encoded file address, its MIME type, the application's name and
// command, and the single time stamp used for every time attribute written.
struct Entry {
    QString href, mime, application, exec, now;
};

void WriteApplication(QXmlStreamWriter& xml, const Entry& e)
{
    xml.writeEmptyElement(kBookmarkNs, "application");
    xml.writeAttribute("name", e.application);
    xml.writeAttribute("exec", e.exec);
    xml.writeAttribute("modified", e.now);
    // A new application entry starts its count at 1; Merge raises it on later uses.
    xml.writeAttribute("count", "1");
}

void WriteBookmark(QXmlStreamWriter& xml, const Entry& e)
{
    // Four elements are opened (bookmark, info, metadata, applications), and the four end calls
    // below close them in reverse order.
    xml.writeStartElement("bookmark");
    xml.writeAttribute("href", e.href);
    xml.writeAttribute("added", e.now);
    xml.writeAttribute("modified", e.now);
    xml.writeAttribute("visited", e.now);
    xml.writeStartElement("info");
    xml.writeStartElement("metadata");
    xml.writeAttribute("owner", "http://freedesktop.org");
    xml.writeEmptyElement(kMimeNs, "mime-type");
    xml.writeAttribute("type", e.mime);
    xml.writeStartElement(kBookmarkNs, "applications");
    WriteApplication(xml, e);
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndElement();
}

void StartList(QXmlStreamWriter& xml)
{
    // Opens the root only; the caller writes the bookmarks and closes it.
    xml.writeStartElement("xbel");
    xml.writeAttribute("version", "1.0");
    xml.writeNamespace(kBookmarkNs, "bookmark");
    xml.writeNamespace(kMimeNs, "mime");
}

// The old list copied token by token, with the file's bookmark brought up to date or added.
bool Merge(const QByteArray& old, const Entry& e, QXmlStreamWriter& xml)
{
    QXmlStreamReader in(old);
    bool inOurs = false, found = false, ourApplication = false, started = false;
    // depth counts open elements: 1 is the root, 2 a bookmark. inOurs marks being inside the
    // file's bookmark, found that this bookmark was seen, and ourApplication that its application
    // entry was written.
    int depth = 0;
    while (!in.atEnd()) {
        const auto token = in.readNext();
        if (token == QXmlStreamReader::Invalid)
            break;
        if (token == QXmlStreamReader::StartDocument || token == QXmlStreamReader::EndDocument)
            continue;  // the writer makes its own declaration
        if (token == QXmlStreamReader::StartElement) {
            ++depth;
            // A document whose root is not xbel is rejected, so an unrelated file is never
            // overwritten.
            if (depth == 1 && in.name() != u"xbel")
                return false;
            if (depth == 1) {
                started = true;
                xml.writeCurrentToken(in);
                // A list without the namespaces we write declares them here.
                for (const auto& [ns, prefix] : {std::pair{kBookmarkNs, "bookmark"}, {kMimeNs, "mime"}}) {
                    bool declared = false;
                    for (const QXmlStreamNamespaceDeclaration& d : in.namespaceDeclarations())
                        declared = declared || d.namespaceUri() == ns;
                    if (!declared)
                        xml.writeNamespace(ns, prefix);
                }
                continue;
            }
            // The bookmark with the same href is started anew instead of copied, with modified and
            // visited set to now. The continue skips the copy of the original start tag, while its
            // end tag is copied later as usual.
            if (depth == 2 && in.name() == u"bookmark" && in.attributes().value("href") == e.href) {
                inOurs = found = true;
                xml.writeStartElement(in.namespaceUri().toString(), "bookmark");
                xml.writeAttributes(With(in.attributes(), {{"modified", e.now}, {"visited", e.now}}));
                continue;
            }
            if (inOurs && in.namespaceUri() == kBookmarkNs && in.name() == u"application" &&
                in.attributes().value("name") == e.application) {
                ourApplication = true;
                // A missing or unparsable count reads as 0 and a negative one is clamped, so 3
                // becomes 4 and an absent count becomes 1.
                const int count = in.attributes().value("count").toInt();
                xml.writeStartElement(kBookmarkNs, "application");
                xml.writeAttributes(
                    With(in.attributes(), {{"modified", e.now}, {"count", QString::number(qMax(count, 0) + 1)}}));
                continue;
            }
        } else if (token == QXmlStreamReader::EndElement) {
            // Reaching the end of our bookmark's applications list without meeting this
            // application adds its entry there, before the list closes.
            if (inOurs && !ourApplication && in.namespaceUri() == kBookmarkNs && in.name() == u"applications") {
                WriteApplication(xml, e);
                ourApplication = true;
            }
            if (depth == 2 && inOurs)
                inOurs = false;
            // At the root's end, a list with no bookmark for this file gets one appended as the
            // root's last child.
            if (depth == 1 && !found)
                WriteBookmark(xml, e);
            --depth;
        }
        xml.writeCurrentToken(in);
    }
    // A file cut off inside an element leaves depth above 0, and an empty document never starts
    // the root; both count as unreadable.
    return !in.hasError() && started && depth == 0;
}

}  // namespace

QString RecentDocumentsFile()
{
    // An unset or empty variable falls back to the default data folder under the home folder.
    QString data = qEnvironmentVariable("XDG_DATA_HOME");
    if (data.isEmpty())
        data = QDir::homePath() + "/.local/share";
    return data + "/recently-used.xbel";
}

bool AddToRecentDocuments(const QString& path, const QString& application, const QString& program)
{
    const QFileInfo info(path);
    // Folders and missing paths are not recorded.
    if (!info.isFile())
        return false;
    // The href is the absolute path as a percent-encoded file URL, and exec wraps the command in
    // single quotes: program viewer gives 'viewer %u'.
    const Entry e{QString::fromUtf8(QUrl::fromLocalFile(info.absoluteFilePath()).toEncoded()),
                  QMimeDatabase().mimeTypeForFile(info).name(), application, "'" + program + " %u'", Stamp()};
    const QString file = RecentDocumentsFile();
    QByteArray old;
    QFile existing(file);
    if (existing.exists()) {
        // Read as it is, whatever it is: a list too large for the desktop is no list of ours.
        if (!existing.open(QIODevice::ReadOnly) || existing.size() > 16 * 1024 * 1024)
            return false;
        old = existing.readAll();
    }
    QByteArray out;
    QXmlStreamWriter xml(&out);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    // An absent, empty or whitespace-only list is written from scratch instead of merged.
    if (old.trimmed().isEmpty()) {
        StartList(xml);
        WriteBookmark(xml, e);
        xml.writeEndElement();
    } else if (!Merge(old, e, xml)) {
        return false;
    }
    xml.writeEndDocument();
    // The data folder is created first, since a new account may not have it yet.
    QDir().mkpath(QFileInfo(file).path());
    return WriteFileAtomically(file, out, 0600);
}

}  // namespace platform
