#pragma once
// TPropertySheet, "Property": shows and edits the definition file of the open archive, the one
// beside it or, for a favourite, the one in the favourites' definition folder.
#include "operations/forms/form_widgets.h"
#include <QDialog>
#include <QString>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSlider;
class QTabWidget;
class QTreeWidget;
class QWidget;

class TPropertySheet : public QDialog, public THowToControls {
    Q_OBJECT
public:
    // The "move files" check box, not QWidget::move.
    using THowToControls::move;
    explicit TPropertySheet(QWidget* parent = nullptr);

    // Set by the caller before showing: the open archive. A favourite's shortcut and definition
    // are found from it through the job controller, as its writers name them.
    QString ArchiveName;

    QLabel* Label1;
    QLineEdit* Edit1;
    QTabWidget* PageControl1;
    QWidget* What;
    QWidget* HowTo;
    QWidget* TabSheet2;
    QTreeWidget* Selection;
    QLineEdit* Include;
    QLineEdit* Exclude;
    QLineEdit* Modified;
    QGroupBox* Update;
    QButtonGroup* UpdateItems;  // "None", "Twice a day", "Every day", "Every week"
    QGroupBox* Mode;
    QButtonGroup* ModeItems;    // "Full", "Refresh", "Update"
    QLabel* Label9;
    QLineEdit* Lastupdate;
    QPushButton* Cancel;
    QPushButton* Ok;

    // The options that only ZIP jobs have, disabled by the caller for an LHA archive.
    void DisableZipOnlyOptions();

    void FormShow();
    void OkClick();

    // What the last show found: the definition file, whether it is a favourite's, and whether
    // its values were loaded (a sheet that loaded nothing saves nothing).
    const QString& DefinitionPath() const { return definitionPath_; }
    bool IsFavorite() const { return favorite_; }
    bool Loaded() const { return loaded_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool Save();
    QString favoriteLink_;     // the favourite's shortcut that points at this archive
    QString definitionPath_;
    QString loadedType_;       // [Location] Type as read, kept for saving
    bool hadType_ = false;
    bool favorite_ = false;
    bool loaded_ = false;
    // Values of a definition beside its archive that the sheet does not show: kept on save.
    QString keptFrequency_, keptLastUpdate_;
};
