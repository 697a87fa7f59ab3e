#pragma once
// Tgeneral, "Properties": Parcelon's settings sheet. Five pages of controls bound to values of
// the settings key; OK checks the times, writes every value in one go and makes the host form
// read its settings again.
#include <QDialog>
#include <QString>

#include <functional>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QTabWidget;
class QWidget;
class TForm1;

class Tgeneral : public QDialog {
    Q_OBJECT
public:
    // explorer: the explorer window whose "Lastdownload" and "Lastupload" buttons follow the
    // folders (may be null).
    explicit Tgeneral(QWidget* parent = nullptr, QWidget* explorer = nullptr);

    QTabWidget* PageControl1;
    QWidget* TabSheet1;  // "General"
    QCheckBox* autorun;
    QCheckBox* Open;
    QLineEdit* path;
    QPushButton* Browse;
    QLineEdit* UpPath;
    QPushButton* Button2;
    QWidget* Default;    // "Default "
    QGroupBox* format;
    QButtonGroup* formatItems;  // "Zip", "Lha", "Bh"
    QLineEdit* defaultpath;
    QPushButton* Button3;
    QCheckBox* Clearit;
    QWidget* TabSheet2;  // "Schedule"
    QLineEdit* am;
    QLineEdit* pm;
    QLineEdit* Time;
    QComboBox* ampm;
    QComboBox* day;
    QWidget* TabSheet3;  // "Parameters"
    QSlider* Compression;
    QLabel* Label7;
    QCheckBox* IFld;
    QCheckBox* Ifldr;
    QCheckBox* RFLD;
    QCheckBox* Hidden;
    QCheckBox* keep;
    QLineEdit* Exclude;
    QWidget* Encode;     // "Encoding"
    QComboBox* Encoded;
    QLineEdit* Size;
    QPushButton* Button1;  // "Cancel"
    QPushButton* ok;

    // TForm1.reinit(1), run after a save.
    std::function<void()> OnReinit;

    void FormCreate();
    void FormShow();
    // Checks the times first: an invalid one keeps the sheet open on it and writes nothing.
    // Otherwise writes every value, runs OnReinit and closes the sheet with OK.
    bool okClick();
    void BrowseClick();
    void Button2Click();
    void Button3Click();
    void pathExit();
    void UpPathExit();
    void defaultpathExit();
    // False (after the message) when the field holds no valid "hh:mm" 12-hour time.
    bool amExit();
    bool pmExit();
    bool TimeExit();
    void CompressionChange();

    // The text of a masked time or size field as the user sees it, blanks included.
    static QString MaskedText(const QLineEdit* edit);
    // "hh:mm": hours 1 to 12, minutes below 60.
    static bool IsValidTime(const QString& text);

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Build();
    bool CheckTime(QLineEdit* field);
    QString PickFolder();
    void CheckFolder(QLineEdit* field, const char* button, void (Tgeneral::*browse)());
    void SetExplorerButton(const char* name, bool on);
    QWidget* explorer_;
    bool checking_ = false;  // an exit check's message or picker is up
};

// TForm1.ProperiesClick: the sheet created, shown modally over the explorer window and freed.
void ShowSettingsSheet(TForm1& host);
// The host menu's "Properties" also as Ctrl+Alt+P on the program's windows, so that the sheet
// is reachable where the desktop has no notification area to carry that menu.
void AddPropertiesShortcut(TForm1& host, QWidget* window);
