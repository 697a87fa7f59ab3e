#pragma once
// TForm11, "Last archive files ": searches a folder tree, or every drive, for archives of the
// checked kinds no older than the chosen age, and shows what it finds in the explorer window's
// found-archives view.
#include <QDialog>
#include <functional>

#include "platform/core/file_scan.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QTabWidget;
class TExplorer2;

class TForm11 : public QDialog {
    Q_OBJECT
public:
    // explorer: the window whose tree and found-archives view the dialog uses (may be null in
    // tests that only look at the scan).
    explicit TForm11(TExplorer2* explorer, QWidget* parent = nullptr);

    QTabWidget* PageControl1;
    QWidget* What;
    QWidget* Where;
    QWidget* TabSheet2;
    QCheckBox *ZIp, *Arc, *Arj, *Lha, *Ha, *Pak, *Rar, *Zoo, *Gz, *Bh, *Tar;
    QComboBox* PTShellCombo1;
    QCheckBox* All;
    QLabel* SearchHeaderLabel1;
    QLabel* Searchlabel1;
    QGroupBox* Since;
    QPushButton* Scan;
    QPushButton* Stop;
    QPushButton* Cancel;
    platform::TFileScan FileScan1;

    void ScanClick();
    void StopClick();
    void FormShow();
    void AllClick();
    void PTShellCombo1Change();

    // The "Since" radio group's item index (0 "Last day" ... 3 "All").
    int SinceIndex() const;
    void SetSinceIndex(int index);
    bool Scanning() const { return scanning_; }
    // Esc and Cancel; during a scan it acts as Stop.
    void reject() override;
    // What the last scan found, in the order found (the scanner's list is emptied afterwards).
    const QStringList& Found() const { return found_; }

    // Called with each folder the scanner enters (tests stop a scan from here).
    std::function<void(const QString&)> OnFolder;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void EndScan();
    TExplorer2* explorer_;
    QList<QRadioButton*> sinceItems_;
    QStringList found_;
    bool scanning_ = false;
};
