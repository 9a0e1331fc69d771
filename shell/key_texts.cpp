/*
 * Loads the key table's names and descriptions in the current language from the "keys" side file,
 * each falling back to the table's own text when the file lacks it, and looks up one action's
 * description in those texts.
 */
#include "shell/key_texts.h"

#include "shell/key_shortcuts.h"
#include "language/language_store.h"

namespace {

// Entry n's display text, or the fallback when the file has no such entry or it is empty.
QString EntryOr(const std::u16string& text, int n, const char* fallback) {
    const std::optional<std::u16string> raw = GetLanguageField(text, n);
    const std::u16string clean = raw ? CleanLanguageText(*raw) : std::u16string();
    return clean.empty() ? QString::fromUtf8(fallback) : QString::fromStdU16String(clean);
}

}  // namespace

std::vector<KeyText> LoadKeyTexts(const std::string& folder, uint32_t languageId) {
    const std::u16string text = ReadLanguageSideFile(folder, languageId, "keys");
    std::vector<KeyText> texts;
    // Entries are numbered from 1 in pairs, a name then a description, so shortcut i reads entries
    // 2i+1 and 2i+2; the third shortcut reads entries 5 and 6.
    int n = 1;
    for (const KeyShortcut& shortcut : KeyShortcuts()) {
        texts.push_back({EntryOr(text, n, shortcut.keyName), EntryOr(text, n + 1, shortcut.description)});
        n += 2;
    }
    return texts;
}

QString KeyDescription(KeyAction action, int argument) {
    const LanguageStore& store = LanguageStore::Global();
    const std::vector<KeyText> texts = LoadKeyTexts(store.Folder(), store.CurrentLanguage());
    const std::span<const KeyShortcut> shortcuts = KeyShortcuts();
    // Texts line up with the table by index; the first entry with this action and argument wins.
    for (size_t i = 0; i < shortcuts.size() && i < texts.size(); ++i) {
        if (shortcuts[i].action == action && shortcuts[i].argument == argument) return texts[i].description;
    }
    return {};
}
