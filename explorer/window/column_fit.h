#pragma once
// Columns that fit what they show: after a listing each column takes the width of its widest
// shown text (and at least its caption's), so names and numbers are not cut while the pane has
// room. A text column takes at most `maxShare` of the view's width.
class QTreeView;

void FitColumnsToContents(QTreeView& view, double maxShare = 0.6);
