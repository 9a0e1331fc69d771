// The go-to dialog speaks the current language: its title, prompt and word on a refused text come
// from the language's side file of later texts, and keep their English where there is none.

#include <QLabel>
#include <QLineEdit>
#include <QString>
#include <gtest/gtest.h>

#include <cstdint>

#include "language/language_store.h"
#include "shell/go_to_dlg.h"

namespace {

struct DialogTexts {
    QString title;
    QString prompt;
    QString refused;
};

// The texts of a dialog for a recording from 10:00:00 to 10:01:00, after an answer it refuses.
DialogTexts TextsOfRefusingDialog() {
    CGoToDlg dialog(nullptr, RecordedClock{ClockKind::TimeOfDay, 36'000'000}, 0, 60'000);
    dialog.findChild<QLineEdit*>("goToText")->setText("no time at all");
    static_cast<QDialog&>(dialog).accept();  // as its OK button does
    DialogTexts texts{dialog.windowTitle(), {}, {}};
    for (const QLabel* label : dialog.findChildren<QLabel*>()) {
        if (label->text().contains("10:00:00")) texts.prompt = label->text();
        else if (!label->text().isEmpty()) texts.refused = label->text();
    }
    return texts;
}

TEST(GoToDialog, TitlePromptAndRefusalAreInTheCurrentLanguage) {
    const struct {
        uint32_t languageId;
        const char* title;
        const char* prompt;
        const char* refused;
    } cases[] = {
        {0x407, "Gehe zu", "Eine Aufnahmezeit von 10:00:00 bis 10:01:00\noder ein Abstand vom Anfang (etwa +1:30).",
         "Kein Zeitpunkt dieser Datei."},
        {0x419, "Перейти", "Время записи от 10:00:00 до 10:01:00\nили смещение от начала (например +1:30).",
         "Такого момента в этом файле нет."},
        {0x409, "Go to", "A recorded time from 10:00:00 to 10:01:00\nor an offset from the start (such as +1:30).",
         "Not a moment of this file."},
        // No Japanese files: English's language file is loaded, and the built-in English texts.
        {0x411, "Go to", "A recorded time from 10:00:00 to 10:01:00\nor an offset from the start (such as +1:30).",
         "Not a moment of this file."},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(LanguageStore::Global().LoadLanguage(c.languageId)) << std::hex << c.languageId;
        const DialogTexts texts = TextsOfRefusingDialog();
        EXPECT_EQ(texts.title, QString::fromUtf8(c.title)) << std::hex << c.languageId;
        EXPECT_EQ(texts.prompt, QString::fromUtf8(c.prompt)) << std::hex << c.languageId;
        EXPECT_EQ(texts.refused, QString::fromUtf8(c.refused)) << std::hex << c.languageId;
    }
    LanguageStore::Global().LoadLanguage(0x409);
}

}  // namespace
