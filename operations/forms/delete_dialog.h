#pragma once
// TDeleteform, "Delete ": removes entries from the open archive through the job controller,
// either the entries selected in the contents list or those matching a file specification,
// then has the archive listed again. One instance lives as long as Parcelon.
#include <QDialog>

#include <functional>
#include <string>
#include <vector>

class QButtonGroup;
class QGroupBox;
class QLineEdit;
class QPushButton;

class TDeleteform : public QDialog {
    Q_OBJECT
public:
    static inline const QString kCaption = "Delete ";
    enum Choice { SelectedFiles = 0, MatchingFiles = 1 };

    explicit TDeleteform(QWidget* parent = nullptr);

    QGroupBox* Files;
    QButtonGroup* FilesItems;  // "Selected files", "Files"
    QLineEdit* sklt;
    QPushButton* Cancel;
    QPushButton* Delete;

    // Set by the caller: the selected rows' names exactly as the archive stores them, and the
    // listing of the archive again after the deletion (status cleared, listed, status set).
    std::function<std::vector<std::string>()> SelectedEntries;
    std::function<void(const std::string& archive)> ListAgain;

    // The chosen item: SelectedFiles, MatchingFiles or -1 for none.
    int Choice() const;
    void SetChoice(int choice);

    void FilesClick();
    void DeleteClick();
};

// The program's single delete dialog.
TDeleteform& Deleteform();
