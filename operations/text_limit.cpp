/*
 * Caps a plain-text edit at `limit` UTF-16 units by trimming the text after every change.
 */
#include "operations/text_limit.h"

#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QTextCursor>

void LimitPlainText(QPlainTextEdit* edit, int limit)
{
    QObject::connect(edit, &QPlainTextEdit::textChanged, edit, [edit, limit] {
        const QString text = edit->toPlainText();
        if (text.size() <= limit)
            return;
        QString cut = text.left(limit);
        // A cut between surrogate halves drops the lone high half, leaving one unit fewer than
        // `limit`; the signal blocker stops setPlainText from re-entering this handler.
        if (!cut.isEmpty() && cut.back().isHighSurrogate())
            cut.chop(1);
        const QSignalBlocker quiet(edit);
        edit->setPlainText(cut);
        edit->moveCursor(QTextCursor::End);
    });
}
