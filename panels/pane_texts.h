#pragma once
// The panes' texts from the current language: entry n, cleaned for display, the texts added since
// (from the language's side file <id>extra.ini), and the one warning a pane gives when any text it
// needs is missing.

#include <QString>
#include <QStringList>

// The display text of language entry n (from 1); empty when the language has no such entry.
QString PaneText(int entry);

// The entries of the side file of later texts, by number; a new text takes the next one.
constexpr int kNoRecordingExtraEntry = 1;  // the mark of a grid tile without footage
constexpr int kDroppingExtraEntry = 2;     // the mark of a grid tile that cannot keep up
constexpr int kClockSetBackExtraEntry = 3;  // the activity strip's word for a jump of the clock back
constexpr int kTimeTwiceExtraEntry = 4;     // the go-to dialog's question when a time occurs twice
// The go-to dialog's title, its prompt without a recorded clock, the two lines of its prompt with
// one (%1 and %2: the file's first and last recorded time), and its word on a refused text.
constexpr int kGoToTitleExtraEntry = 5;
constexpr int kGoToOffsetPromptExtraEntry = 6;
constexpr int kGoToClockPromptExtraEntry = 7;
constexpr int kGoToOrOffsetPromptExtraEntry = 8;
constexpr int kGoToRefusedExtraEntry = 9;
// The caption menu's entry that draws a region to search for movement, and the word on a region
// drawn empty (a click).
constexpr int kSearchInRegionExtraEntry = 10;
constexpr int kEmptyRegionExtraEntry = 11;

// The display text of entry n of the current language's side file of later texts; english when
// the file or the entry is missing, as an older install's language files lack them.
QString ExtraPaneText(int entry, const char* english);

// Shows "Initialize Language Failed !!" once when any of texts is empty; the pane carries on.
void WarnIfAnyTextMissing(const QStringList& texts);
