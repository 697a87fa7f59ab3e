#pragma once
// Keeps what is typed or pasted into a plain-text memo within `limit` characters, as the rich
// edits of the comment dialogs are: an insertion that would pass the limit keeps only as much of
// the inserted text as fits, never in the middle of a character; text already there is never
// cut. A memo given a longer text by its program keeps all of it (SetPlainTextLimit).
class QPlainTextEdit;

void LimitPlainText(QPlainTextEdit* edit, int limit);
// Changes the limit of a memo set up by LimitPlainText.
void SetPlainTextLimit(QPlainTextEdit* edit, int limit);
