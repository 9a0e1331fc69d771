#pragma once
// The converter's texts: the language file of the identifier it was started with, from its own
// folder of language files (same format as the player's), English when that file is missing, and
// the built-in English text for any entry a damaged file does not give. The texts added since the
// language files' 33 entries were fixed come from the side file beside each, <id>extra.ini, as the
// player's do.

#include <QString>
#include <cstdint>
#include <string>

// Entry numbers of the converter's language files.
enum class KadrelText : int {
    kTitle = 1,
    kAdd = 2,
    kRemove = 3,
    kClear = 4,
    kConvert = 5,
    kCancel = 6,
    kSaveTo = 7,
    kBesideRecording = 8,
    kInFolder = 9,
    kChooseFolder = 10,
    kColumnRecording = 11,
    kColumnProgress = 12,
    kColumnStatus = 13,
    kAddDialogTitle = 14,
    kAllFiles = 15,
    kFolderDialogTitle = 16,
    kWaiting = 17,
    kConverting = 18,
    kLanguageWord = 19,
    kLanguageName = 20,
    kSavedAs = 21,  // %1: the MP4's path
    kCancelled = 22,
    kNotRecording = 23,
    kCannotRead = 24,
    kNoPictures = 25,
    kBadSound = 26,
    kCannotWrite = 27,
    kFailed = 28,
    kDropHint = 29,
    kNoFolderChosen = 30,
    kSummary = 31,  // %1 converted of %2
    kCancelling = 32,
    kFailedCount = 33,  // %1 failed
    // Entry n - 33 of the side file.
    kStretch = 34,  // the part of a row's name that says which stretch: %1 and %2, its ends
    kExportAs = 35,
    kFormatMp4 = 36,
    kFormatNative = 37,
    kFormatBoth = 38,
};

constexpr int kKadrelTextCount = 38;

class KadrelTexts {
public:
    // folder ends with '/'. Loads the file named from languageId (normalised as the player does,
    // so 0x804 reads 0404.ini), or English when it is missing. False when neither could be read;
    // every text is then the built-in English one.
    bool Load(uint32_t languageId, const std::string& folder);

    QString Text(KadrelText entry) const;

    // The built-in English text of an entry.
    static QString English(KadrelText entry);

private:
    QString m_texts[kKadrelTextCount];
};
