/*
 * Builds and runs the delete dialog: a "Files" group with two exclusive choices, the selected rows
 * or a file specification in a field beside them, plus Cancel and Delete. SetChoice and the radio
 * buttons both go through FilesClick, which makes the field editable only for the specification
 * choice. DeleteClick hands either the caller's selected names or the parsed masks to the global
 * Zipper, runs the deletion, clears its file list and calls ListAgain with the archive name.
 * Deleteform makes the one instance on first use.
 */
#include "operations/forms/delete_dialog.h"

#include "operations/core/word_parser.h"
#include "operations/core/word_parser_configs.h"
#include "operations/core/zipper.h"
#include "platform/core/ui_service.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// The masks of a "Files" specification as the job controller takes them: a first "*.*" is
// dropped, so a specification that is empty or only "*.*" deletes nothing.
std::string DeleteMasks(const std::string& specs)
{
    TFParse parser;
    ConfigureForJobs(parser);
    parser.SetText(specs);
    std::string masks;
    bool first = true;
    // Only the very first word is tested: "*.* *.txt" gives "*.txt", "*.txt *.*" stays "*.txt
    // *.*", and "*.*" alone gives "" so nothing is deleted.
    for (std::string word = parser.GetNextWord(); !word.empty(); word = parser.GetNextWord()) {
        if (!(first && word == "*.*"))
            masks += (masks.empty() ? "" : " ") + word;
        first = false;
    }
    return masks;
}

}  // namespace

TDeleteform::TDeleteform(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      Files(new QGroupBox("Files", this)),
      FilesItems(new QButtonGroup(this)),
      sklt(new QLineEdit(this)),
      Cancel(new QPushButton("Cancel", this)),
      Delete(new QPushButton("&Delete", this))
{
    setObjectName("Deleteform");
    setWindowTitle(kCaption);
    setModal(true);
    QFont face("Arial");
    face.setPixelSize(13);
    setFont(face);
    resize(414, 152);

    Files->setObjectName("Files");
    auto* selected = new QRadioButton("Selected files", Files);
    selected->setObjectName("Files0");
    auto* matching = new QRadioButton("Files", Files);
    matching->setObjectName("Files1");
    FilesItems->setExclusive(true);
    // The button ids are the Choice values, so checkedId() maps straight to SelectedFiles or
    // MatchingFiles.
    FilesItems->addButton(selected, SelectedFiles);
    FilesItems->addButton(matching, MatchingFiles);
    sklt->setObjectName("sklt");
    sklt->setReadOnly(true);
    auto* group = new QVBoxLayout(Files);
    group->addWidget(selected);
    auto* filesRow = new QHBoxLayout;
    filesRow->addWidget(matching);
    filesRow->addWidget(sklt, 1);
    group->addLayout(filesRow);

    Cancel->setObjectName("Cancel");
    // Cancel never takes Enter; Delete is the default button.
    Cancel->setAutoDefault(false);
    Delete->setObjectName("Delete");
    Delete->setDefault(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Files);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Cancel);
    buttons->addWidget(Delete);
    layout->addLayout(buttons);
    setFocusProxy(Files);

    connect(FilesItems, &QButtonGroup::idClicked, this, [this] { FilesClick(); });
    connect(Cancel, &QPushButton::clicked, this, [this] { done(platform::mrCancel); });
    connect(Delete, &QPushButton::clicked, this, &TDeleteform::DeleteClick);
}

// checkedId() is -1 while no button is checked.
int TDeleteform::Choice() const { return FilesItems->checkedId(); }

void TDeleteform::SetChoice(int choice)
{
    // An unknown choice means none: an exclusive group will not uncheck its checked button, so
    // exclusivity is switched off around the uncheck.
    if (QAbstractButton* button = FilesItems->button(choice)) {
        button->setChecked(true);
    } else if (QAbstractButton* checked = FilesItems->checkedButton()) {
        FilesItems->setExclusive(false);
        checked->setChecked(false);
        FilesItems->setExclusive(true);
    }
    // Brings the field's editability and text into line with the new choice.
    FilesClick();
}

void TDeleteform::FilesClick()
{
    const bool matching = Choice() == MatchingFiles;
    // With no choice the field turns read-only but keeps its text; only choosing "Selected files"
    // empties it.
    sklt->setReadOnly(!matching);
    if (Choice() == SelectedFiles)
        sklt->clear();
    if (matching)
        sklt->setFocus();
}

void TDeleteform::DeleteClick()
{
    const int choice = Choice();
    // With no choice, or when the gate refuses the command, the dialog stays open and nothing is
    // queued.
    if (choice < 0 || operations::ActivityGate::RefuseCommand())
        return;
    bool queued = false;
    if (choice == SelectedFiles) {
        // Exactly the rows chosen, by the names the archive stores: no wildcard, no other folder
        // and no other letter case is ever taken along.
        const std::vector<std::string> names = SelectedEntries ? SelectedEntries() : std::vector<std::string>();
        if (!names.empty()) {
            Zipper->AddDeleteNames(names);
            queued = true;
        }
    } else {
        const std::string masks = DeleteMasks(sklt->text().toStdString());  // not a path
        if (!masks.empty()) {
            Zipper->AddDeleteSpecs(masks);
            queued = true;
        }
    }
    // The deletion, the clearing of the list and the relisting happen only when names or masks
    // were queued.
    if (queued) {
        Zipper->DeleteEntries();
        Zipper->ClearZipFileList();
        if (ListAgain)
            ListAgain(Zipper->ArchiveName);
    }
    // Closes with mrOk even when nothing was queued, for example with an empty specification.
    done(platform::mrOk);
}

TDeleteform& Deleteform()
{
    static TDeleteform* form = new TDeleteform;
    return *form;
}
