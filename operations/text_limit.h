#pragma once
// Keeps a plain-text memo at most `limit` characters long, as the rich edits of the comment
// dialogs are: longer text (typed or pasted) is cut, never in the middle of a character.
class QPlainTextEdit;

void LimitPlainText(QPlainTextEdit* edit, int limit);
