#pragma once
// TFileOperator: a component holding one file operation (copy, delete, move, rename; trash
// through "allow undo") with its flags and lists, run by the platform's file operation.
#include <QString>
#include <QStringList>

#include <set>

class QWidget;

enum class TFileOperation { foCopy, foDelete, foMove, foRename };
enum class TFileOperationFlag {
    foAllowUndo, foConfirmMouse, foFilesOnly, foMultiDestFiles, foNoConfirmation,
    foNoConfirmMkDir, foRenameOnCollision, foSilent, foSimpleProgress
};
using TFileOperationFlags = std::set<TFileOperationFlag>;

class TFileOperator {
public:
    TFileOperator();

    void SetOperation(TFileOperation operation);
    TFileOperation GetOperation() const;
    void SetFlags(const TFileOperationFlags& flags);
    TFileOperationFlags GetFlags() const;
    bool HasFlag(unsigned bit) const { return (flagWord_ & bit) != 0; }
    void ChangeFlag(unsigned bit, bool on);
    void SetWantMappingHandle(bool on);
    bool GetWantMappingHandle() const;

    // ";"-separated lists; a trailing ";" gives an empty name at the end, "" no name.
    void SetFromFiles(const QString& list);
    void SetToFiles(const QString& list);
    const QStringList& FromFiles() const { return from_; }
    const QStringList& ToFiles() const { return to_; }

    QString ProgressTitle = "File Operation";
    QWidget* ParentForm = nullptr;

    // True when the operation reports success.
    bool Execute();
    // The shell's operation code and flag word as held.
    int OperationCode() const { return code_; }
    unsigned FlagWord() const { return flagWord_; }

private:
    int code_;
    unsigned flagWord_;
    QStringList from_;
    QStringList to_;
};

// The settings each form gives its file operator.
void ConfigureForExtractDialog(TFileOperator& op);
void ConfigureForJobController(TFileOperator& op);
void ConfigureForExplorer(TFileOperator& op);
