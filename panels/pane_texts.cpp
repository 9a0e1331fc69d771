/*
 * Gives panes their texts: language entries as QString, later texts from the language's side file
 * with an English fallback, and a warning box when any needed text is empty.
 */
#include "panels/pane_texts.h"

#include <algorithm>

#include "platform/qt/message_box.h"
#include "language/language_store.h"

QString PaneText(int entry) { return QString::fromStdU16String(LanguageStore::Global().Text(entry)); }

QString ExtraPaneText(int entry, const char* english) {
    const LanguageStore& store = LanguageStore::Global();
    const std::optional<std::u16string> raw =
        GetLanguageField(ReadLanguageSideFile(store.Folder(), store.CurrentLanguage(), "extra"), entry);
    const std::u16string clean = raw ? CleanLanguageText(*raw) : std::u16string();
    // A missing entry and one that cleans to nothing both fall back to english.
    return clean.empty() ? QString::fromUtf8(english) : QString::fromStdU16String(clean);
}

void WarnIfAnyTextMissing(const QStringList& texts) {
    if (std::any_of(texts.begin(), texts.end(), [](const QString& text) { return text.isEmpty(); }))
        platform::AfxMessageBox(QStringLiteral("Initialize Language Failed !!"));
}
