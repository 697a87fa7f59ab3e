/*
 * Holds one platform file operation as an operation code and a flag word, and converts between
 * those and the public enum and flag set. The setters change code_ and flagWord_. Execute copies
 * both, with the file lists, title and owner, into a platform::FileOperation and runs it. The
 * three Configure functions give each form its fixed settings.
 */
#include "operations/core/file_operator.h"

#include "platform/core/file_operation.h"

#include <utility>

namespace {
// Each public flag paired with its platform bit. FOF_WANTMAPPINGHANDLE has no entry, so SetFlags
// and GetFlags never map it; only SetWantMappingHandle sets it.
constexpr std::pair<TFileOperationFlag, unsigned> kFlagBits[] = {
    {TFileOperationFlag::foAllowUndo, platform::FOF_ALLOWUNDO},
    {TFileOperationFlag::foConfirmMouse, platform::FOF_CONFIRMMOUSE},
    {TFileOperationFlag::foFilesOnly, platform::FOF_FILESONLY},
    {TFileOperationFlag::foMultiDestFiles, platform::FOF_MULTIDESTFILES},
    {TFileOperationFlag::foNoConfirmation, platform::FOF_NOCONFIRMATION},
    {TFileOperationFlag::foNoConfirmMkDir, platform::FOF_NOCONFIRMMKDIR},
    {TFileOperationFlag::foRenameOnCollision, platform::FOF_RENAMEONCOLLISION},
    {TFileOperationFlag::foSilent, platform::FOF_SILENT},
    {TFileOperationFlag::foSimpleProgress, platform::FOF_SIMPLEPROGRESS},
};
}  // namespace

// A new operator copies, with undo allowed and no confirmation for new folders.
TFileOperator::TFileOperator()
    : code_(static_cast<int>(platform::FileOpCode::Copy)),
      flagWord_(platform::FOF_ALLOWUNDO | platform::FOF_NOCONFIRMMKDIR)
{
}

void TFileOperator::SetOperation(TFileOperation operation)
{
    switch (operation) {
    case TFileOperation::foCopy: code_ = static_cast<int>(platform::FileOpCode::Copy); break;
    case TFileOperation::foDelete: code_ = static_cast<int>(platform::FileOpCode::Delete); break;
    case TFileOperation::foMove: code_ = static_cast<int>(platform::FileOpCode::Move); break;
    case TFileOperation::foRename: code_ = static_cast<int>(platform::FileOpCode::Rename); break;
    }
}

TFileOperation TFileOperator::GetOperation() const
{
    // A code that no case names reads back as copy.
    switch (static_cast<platform::FileOpCode>(code_)) {
    case platform::FileOpCode::Delete: return TFileOperation::foDelete;
    case platform::FileOpCode::Move: return TFileOperation::foMove;
    case platform::FileOpCode::Rename: return TFileOperation::foRename;
    default: return TFileOperation::foCopy;
    }
}

void TFileOperator::SetFlags(const TFileOperationFlags& flags)
{
    const bool mapping = GetWantMappingHandle();
    // Every bit except the mapping handle is rebuilt from the set. A flag missing from the set is
    // cleared: for example, the constructor's FOF_ALLOWUNDO is dropped when flags lacks
    // foAllowUndo.
    flagWord_ = mapping ? static_cast<unsigned>(platform::FOF_WANTMAPPINGHANDLE) : 0u;
    for (const auto& [flag, bit] : kFlagBits)
        if (flags.count(flag))
            flagWord_ |= bit;
}

TFileOperationFlags TFileOperator::GetFlags() const
{
    TFileOperationFlags flags;
    for (const auto& [flag, bit] : kFlagBits)
        if (HasFlag(bit))
            flags.insert(flag);
    return flags;
}

// Sets or clears only the given bits and leaves the rest of the word as it was.
void TFileOperator::ChangeFlag(unsigned bit, bool on) { flagWord_ = on ? flagWord_ | bit : flagWord_ & ~bit; }

void TFileOperator::SetWantMappingHandle(bool on) { ChangeFlag(platform::FOF_WANTMAPPINGHANDLE, on); }

bool TFileOperator::GetWantMappingHandle() const { return HasFlag(platform::FOF_WANTMAPPINGHANDLE); }

void TFileOperator::SetFromFiles(const QString& list) { from_ = platform::SplitFileList(list); }

void TFileOperator::SetToFiles(const QString& list) { to_ = platform::SplitFileList(list); }

bool TFileOperator::Execute()
{
    platform::FileOperation operation;
    operation.op = static_cast<platform::FileOpCode>(code_);
    operation.from = from_;
    operation.to = to_;
    operation.flags = flagWord_;
    operation.progressTitle = ProgressTitle;
    operation.owner = ParentForm;
    // Only the result's ok field is passed back.
    return platform::RunFileOperation(operation).ok;
}

namespace {
using F = TFileOperationFlag;
}

void ConfigureForExtractDialog(TFileOperator& op)
{
    op.SetOperation(TFileOperation::foDelete);
    // This is called before SetFlags, which keeps this bit while it rebuilds the others.
    op.SetWantMappingHandle(false);
    op.SetFlags({F::foMultiDestFiles, F::foSilent, F::foRenameOnCollision, F::foNoConfirmation, F::foAllowUndo,
                 F::foSimpleProgress, F::foNoConfirmMkDir});
    op.ProgressTitle = "Parcelon";
}

void ConfigureForJobController(TFileOperator& op)
{
    op.SetOperation(TFileOperation::foDelete);
    op.SetWantMappingHandle(true);
    op.SetFlags({F::foMultiDestFiles, F::foSilent, F::foRenameOnCollision, F::foNoConfirmation, F::foAllowUndo,
                 F::foNoConfirmMkDir});
    op.ProgressTitle = "File Operation";
}

void ConfigureForExplorer(TFileOperator& op)
{
    op.SetOperation(TFileOperation::foCopy);
    op.SetWantMappingHandle(true);
    // There is no foAllowUndo here, so the copy's word loses the FOF_ALLOWUNDO the constructor
    // set.
    op.SetFlags({F::foMultiDestFiles, F::foSilent, F::foRenameOnCollision, F::foNoConfirmation, F::foNoConfirmMkDir});
    op.ProgressTitle = "Parcelon";
}
