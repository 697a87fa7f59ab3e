#pragma once
// Paths whose bytes are not UTF-8: what old archives leave on disk (an unzip of a Latin-1 ZIP,
// arj of a DOS archive). Qt reads file names as UTF-8 and leaves such names out or garbles
// them, so these paths travel through the program as text in which each byte that is not part
// of valid UTF-8 is one lone surrogate, U+DC80 to U+DCFF (a form no real name has). Every place
// that hands a path to the system takes its bytes from PathBytes, and gets the real name back.
#include <QByteArray>
#include <QString>

#include <string>
#include <string_view>

class QUrl;

namespace platform {

// The text form of a path's bytes on disk.
QString PathFromBytes(QByteArrayView bytes);
// The bytes on disk of a path in text form (QFile::encodeName for paths without held bytes).
QByteArray PathBytes(QStringView path);
std::string PathStdString(QStringView path);
// The text form of a path the engine holds as bytes (an archive's name, a written file).
QString PathFromStdString(std::string_view bytes);
// True when the path names a folder (through a link too), as QFileInfo::isDir for any name.
bool PathIsFolder(QStringView path);
// True when the path names a plain file (through a link too), as QFileInfo::isFile.
bool PathIsFile(QStringView path);
// True when something is at the path (a link to nothing is nothing), as QFileInfo::exists.
bool PathExists(QStringView path);
// True when the path names a folder that may be entered (searched).
bool PathIsEnterableFolder(QStringView path);
// True when the path holds bytes that are not UTF-8.
bool HoldsRawBytes(QStringView path);
// The path as it is shown: each name that is not UTF-8 read as Latin-1, the code page of the
// Unix-like systems that leave such names on disk.
QString ShownPathText(const QString& path);
// The path a text shown by ShownPathText (and perhaps edited) stands for: each name that is not
// on disk as typed but is, read as Latin-1, the name of a file whose name is not UTF-8, becomes
// that file's name. Names that are on disk as typed, or on disk in no form, stay as typed.
QString PathFromShownText(const QString& text);
// A file address that keeps the bytes (percent-encoded), and the path of one (empty when the
// address is not a local file).
QUrl UrlOfPath(const QString& path);
QString PathOfUrl(const QUrl& url);

}  // namespace platform
