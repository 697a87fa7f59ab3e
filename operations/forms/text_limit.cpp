/*
 * Caps a plain-text edit at a character count stored in a dynamic property. Once the text grows
 * past the cap, it trims only the text that the latest change inserted.
 */
#include "operations/forms/text_limit.h"

#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <memory>

namespace {

constexpr const char* kLimitProperty = "parcelonTextLimit";

}  // namespace

// The handler reads the property on each change, so calling this alone later changes the cap.
void SetPlainTextLimit(QPlainTextEdit* edit, int limit) { edit->setProperty(kLimitProperty, limit); }

void LimitPlainText(QPlainTextEdit* edit, int limit)
{
    SetPlainTextLimit(edit, limit);
    // Where the last change inserted its text: only that text is cut back.
    struct Change {
        int position = 0;
        int added = 0;
    };
    auto last = std::make_shared<Change>();
    QObject::connect(edit->document(), &QTextDocument::contentsChange, edit, [last](int position, int, int added) {
        last->position = position;
        last->added = added;
    });
    QObject::connect(edit, &QPlainTextEdit::textChanged, edit, [edit, last] {
        const int limit = edit->property(kLimitProperty).toInt();
        const QString text = edit->toPlainText();
        const int excess = int(text.size()) - limit;
        if (excess <= 0)
            return;
        // With limit 10 and "abcdefgh" (8 characters), pasting 5 at position 3 gives 13: excess 3,
        // end 8, start max(3, 5) = 5. Removing characters 5 to 7 keeps the first two pasted.
        const int end = std::min(last->position + last->added, int(text.size()));
        int start = std::max(last->position, end - excess);
        if (start >= end)
            return;
        // Steps back over a high surrogate so a surrogate pair is never split.
        if (start > 0 && text.at(start - 1).isHighSurrogate())
            --start;
        // Blocking the edit's signals keeps the removal from re-entering this handler through
        // textChanged.
        const QSignalBlocker quiet(edit);
        QTextCursor cursor(edit->document());
        cursor.setPosition(start);
        cursor.setPosition(end, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        edit->setTextCursor(cursor);
    });
}
