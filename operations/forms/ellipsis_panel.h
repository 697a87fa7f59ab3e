#pragma once
// TEllipsisPanel: a panel showing a caption (usually a path) shortened with "..." to fit its
// width, with the full text as its hint.
#include <QFrame>
#include <QString>

#include <functional>

class QLabel;

// Text shortening, measured by `width` of a text; `averageChar` is the font's average width.
QString ShortenText(bool isPath, const QString& text, int available, const std::function<int(const QString&)>& width,
                    int averageChar);
QString ShortenPath(const QString& path, int available, const std::function<int(const QString&)>& width);
QString DropFirstFolder(const QString& folderPart);

class TEllipsisPanel : public QFrame {
    Q_OBJECT
public:
    explicit TEllipsisPanel(QWidget* parent = nullptr);

    void SetCaption(const QString& text);
    QString GetCaption() const { return caption_; }
    void SetAutoHint(bool on);
    bool GetAutoHint() const { return autoHint_; }
    void SetIsPath(bool on);
    bool GetIsPath() const { return isPath_; }
    void SetShowHint(bool on);
    bool GetShowHint() const { return showHint_; }
    void SetHint(const QString& hint);
    QString GetHint() const { return hint_; }
    // The caption as shown after shortening.
    QString ShownCaption() const;
    void UpdateCaption();
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QLabel* label_;
    QString caption_;
    QString hint_;
    bool autoHint_ = true;
    bool isPath_ = false;
    bool showHint_ = true;
};
