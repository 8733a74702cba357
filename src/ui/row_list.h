#pragma once

class QListView;
class QStyleOptionViewItem;

// Keeps the rows of `list` (a list of rows one above the other, each as wide as the list)
// measured at the width they are shown at: whenever the width of its viewport changes — the
// window resized, the list first shown, or its vertical scroll bar coming or going — every row
// is measured again at the new width. A row whose text wraps onto more lines in less room grows
// with it instead of drawing over the next one, and no row stays wider than the list, which
// therefore never scrolls sideways.
void measureRowsAtViewportWidth(QListView *list);

// Measures the rows of `list` as measureRowsAtViewportWidth does and keeps the list exactly as
// tall as all of them, after every change of its model or width, so that the page around it
// scrolls instead of the list: for a list under other content in one scrolling column. Call it
// once the list has its model and delegate.
void showAllRows(QListView *list);

// The width a list's rows are shown at: the viewport's width of the view that asks (every row
// of a one-column list takes it whole). A delegate measures a row's height at this width, not
// at the option's rect: while the view lays its rows out it passes a rect that leaves room for
// a scroll bar of the style's default width, so a row measured there would be taller than it
// is drawn and leave a gap below it.
int shownRowWidth(const QStyleOptionViewItem &option);
