// Encoding a file of the folder list for mail (UUencode, Base64, quoted-printable) and decoding
// an encoded file back, through the window's encoder NetCode1.
#include "explorer/window/explorer_window.h"
#include "explorer/window/busy_cursor.h"

#include "encoder/net_code.h"
#include "engine/core/file_stream.h"
#include "engine/core/replace_file.h"
#include "operations/core/unzipper.h"
#include "platform/core/raw_path.h"
#include "platform/core/settings_store.h"
#include "platform/core/ui_service.h"
#include "platform/desktop/file_system_model.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QTreeView>

#include <unistd.h>

namespace {

const QString kEncodingKey = "\\.Default\\Software\\Parcelon\\Encoding";


void OperationFailed()
{
    platform::Ui().MessageBox(nullptr, "Parcelon", "Operation failed...", platform::MsgIcon::Error, platform::mbOK);
}

// The name a "begin" line gave, without its folder.
std::string NamePart(const std::string& path)
{
    const size_t cut = path.find_last_of('/');
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

// The name a Base64 or quoted-printable file decodes to: its path without the last extension
// ("report.pdf.b64" gives "report.pdf"); "" when the name has no extension or nothing before it.
std::string PlainNameOf(const std::string& path)
{
    const std::string name = NamePart(path);
    const size_t dot = name.find_last_of('.');
    if (dot == std::string::npos || dot == 0)
        return {};
    return path.substr(0, path.size() - name.size() + dot);
}

// True when the file holds Base64 text only: lines of the alphabet, "=" only as the padding at
// the end, and whole groups of four.
bool IsBase64Text(const std::string& path)
{
    engine::FileStream in;
    if (!in.OpenRead(path))
        return false;
    char buf[65536];
    uint64_t symbols = 0;
    int padding = 0;
    for (;;) {
        const size_t n = in.Read(buf, sizeof buf);
        if (n == 0)
            break;
        for (size_t i = 0; i < n; ++i) {
            const unsigned char c = static_cast<unsigned char>(buf[i]);
            if (c == '\r' || c == '\n')
                continue;
            if (c == '=') {
                if (++padding > 2)
                    return false;
                ++symbols;
                continue;
            }
            const bool alphabet = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                                  c == '+' || c == '/';
            if (padding > 0 || !alphabet)
                return false;
            ++symbols;
        }
    }
    return symbols > 0 && symbols % 4 == 0;
}

}  // namespace

namespace {
// The encoder component as placed on the window: replace outputs, one output file, mode 600.
struct TWindowNetCode {
    encoder::TNetCode component;
    TWindowNetCode()
    {
        component.Overwrite = true;
        component.MaxFileSize = 0;
        component.Mode = "600";
    }
};
}  // namespace

encoder::TNetCode& TExplorer2::NetCode1() { return commandStates_.Of<TWindowNetCode>().component; }

void TExplorer2::WireEncodeCommands()
{
    connect(findChild<QAction*>("Encode"), &QAction::triggered, this, [this] { EncodeClick(); });
    connect(findChild<QAction*>("Decode"), &QAction::triggered, this, [this] { DecodeClick(); });
    wired_.insert("Encode");
    wired_.insert("Decode");
}

QString TExplorer2::SelectedFolderListFile() const
{
    const QModelIndex index = PTShellList1_->currentIndex();
    if (!index.isValid() || !PTShellList1_->selectionModel()->isSelected(index.siblingAtColumn(0))
        || platform::RowIsDir(index))
        return {};
    return platform::RowPath(index);
}

void TExplorer2::EncodeClick()
{
    const QString item = SelectedFolderListFile();
    if (item.isEmpty())
        return;
    BusyCursor busy;
    QString format;
    int maxSize = 0;
    try {
        platform::TRegistry reg(platform::HKEY_USERS);
        if (reg.OpenKey(kEncodingKey, false) && reg.ValueExists("Format")) {
            format = reg.ReadString("Format");
            maxSize = reg.ReadInteger("Maxsize");
        }
    } catch (const std::exception&) {
        // A missing or mistyped size leaves the limit at 0.
    }
    encoder::TNetCode& net = NetCode1();
    QString suffix;
    if (format == "UUencode") {
        net.SetFormat(encoder::fmtUUE);
        suffix = ".Uue";
    } else if (format == "Base64") {
        net.SetFormat(encoder::fmtBASE64);
        suffix = ".B64";
    } else if (format == "Quoted Printable") {
        net.SetFormat(encoder::fmtQP);
        suffix = ".Q_p";
    }
    net.EncodedData.clear();
    net.SetDecodedData("");
    net.MaxFileSize = maxSize;
    // The item's folder and its file name up to the last dot; the encoder numbers the parts
    // in place of the "?" and gives them its own extension.
    const QFileInfo info(item);
    QString base = info.fileName();
    if (const int dot = base.lastIndexOf('.'); dot >= 0)
        base.truncate(dot);
    net.EncodedData = {platform::PathStdString(info.absolutePath() + "/" + base + "?" + suffix)};
    net.SetDecodedData(platform::PathStdString(item));
    net.FileName.clear();  // the "begin" line names the file encoded, not an earlier one
    net.Overwrite = true;
    try {
        net.SetAction(encoder::ntcEncodeToFile);
    } catch (const std::exception&) {
        OperationFailed();
    }
}

void TExplorer2::DecodeClick()
{
    const QString item = SelectedFolderListFile();
    if (item.isEmpty())
        return;
    BusyCursor busy;
    encoder::TNetCode& net = NetCode1();
    const std::string folder = platform::PathStdString(QFileInfo(item).absolutePath()) + "/";
    // Base64 and quoted-printable carry no name: the encoded file's name without its last
    // extension, in the folder shown. A name with none left decodes only as UUencode.
    const std::string plainName = PlainNameOf(platform::PathStdString(item));
    std::string output;
    for (const encoder::TFmt format : {encoder::fmtUUE, encoder::fmtBASE64, encoder::fmtQP}) {
        if (format != encoder::fmtUUE && plainName.empty())
            break;
        // The Base64 decoder passes over what is not in its alphabet, so any text would do:
        // only a file of Base64 text is taken for one.
        if (format == encoder::fmtBASE64 && !IsBase64Text(platform::PathStdString(item)))
            continue;
        net.EncodedData = {platform::PathStdString(item)};
        net.SetDecodedData("");
        // A UUencoded file is written under its "begin" name, always in the folder shown; no
        // decode is ever written over a file that is there without a question.
        net.FileName = format == encoder::fmtUUE ? folder : plainName;
        net.Overwrite = false;
        net.SetFormat(format);
        try {
            net.SetAction(encoder::ntcDecodeToFile);
            output = net.FileName;
            break;
        } catch (const encoder::ENetCode& e) {
            if (e.Code() == encoder::ncFileExists) {
                const std::string existing = format == encoder::fmtUUE ? net.FileName : plainName;
                output = DecodeOverExisting(platform::PathStdString(item), existing, format);
                if (output.empty())
                    return;  // refused or declined: the existing file stays
                break;
            }
            // An output that this run created and could not finish is removed: no part stays.
            const int code = e.Code();
            if (format == encoder::fmtUUE && code != encoder::ncNoBegin && code != encoder::ncCannotOpen
                && code != encoder::ncCannotCreate && !net.FileName.empty() && net.FileName != folder)
                ::unlink(net.FileName.c_str());
            // A file with a "begin" line is UUencoded, whatever the decoder said of it.
            if (format == encoder::fmtUUE && code != encoder::ncNoBegin)
                break;
        } catch (const std::exception&) {
        }
    }
    if (output.empty()) {
        OperationFailed();
        return;
    }
    WMRefreshFiles();
    TUnzipper& u = *unzipper_;
    if (u.TakeCandidate(output))
        ListCore(platform::PathFromStdString(output), false, false);
}

// The "begin" line names a file that exists. Names that stand for a folder are refused; any
// other is replaced only when the user says so, by a complete decoded file renamed over it.
std::string TExplorer2::DecodeOverExisting(const std::string& encoded, std::string existing, encoder::TFmt format)
{
    const std::string name = NamePart(existing);
    if (name.empty() || name == "." || name == ".." || platform::PathIsFolder(platform::PathFromStdString(existing))) {
        OperationFailed();
        return {};
    }
    if (platform::Ui().MessageBox(nullptr, "Parcelon", "This file already exists, overwrite it ?",
                                  platform::MsgIcon::Error, platform::mbOKCancel)
        != platform::mrOk)
        return {};
    engine::FileStream reserve;
    const std::string temp =
        engine::CreateUniqueFile(reserve, engine::FolderOf(existing), ".parcelon-decode", ".tmp", 0600);
    reserve.Discard();
    encoder::TNetCode& net = NetCode1();
    bool done = false;
    if (!temp.empty()) {
        net.EncodedData = {encoded};
        net.SetDecodedData("");
        net.FileName = temp;
        net.Overwrite = true;  // the file just reserved
        net.SetFormat(format);
        try {
            net.SetAction(encoder::ntcDecodeToFile);
            done = engine::ReplaceByRename(existing, temp);
        } catch (const std::exception&) {
        }
    }
    net.Overwrite = false;
    if (!done) {
        if (!temp.empty())
            ::unlink(temp.c_str());
        OperationFailed();
        return {};
    }
    net.FileName = existing;
    return existing;
}
