// The camera grid's tile marks come from the current language's side file of later texts, and keep
// their English where an older install's files lack them.

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "language/language_store.h"
#include "panels/grid_pane.h"
#include "panes_test_support.h"

using panes_test::CommandRecorder;

namespace {

// A language folder of its own holding the shipped German file and, when given, a side file of
// later texts; German is loaded from it, and English from the shipped folder again afterwards.
class GermanInstall {
public:
    explicit GermanInstall(const std::u16string& sideFile) : m_previous(QDir::currentPath()) {
        QDir(m_dir.path()).mkpath(QStringLiteral("langconfig"));
        QFile::copy(QStringLiteral("langconfig/0407.ini"), m_dir.filePath(QStringLiteral("langconfig/0407.ini")));
        if (!sideFile.empty()) {
            QFile file(m_dir.filePath(QStringLiteral("langconfig/0407extra.ini")));
            if (file.open(QIODevice::WriteOnly))
                file.write(reinterpret_cast<const char*>(sideFile.data()),
                           static_cast<qint64>(sideFile.size() * sizeof(char16_t)));
        }
        QDir::setCurrent(m_dir.path());
        m_loaded = LanguageStore::Global().LoadLanguage(0x407);
    }
    ~GermanInstall() {
        QDir::setCurrent(m_previous);
        LanguageStore::Global().LoadLanguage(0x409);
    }
    bool Loaded() const { return m_loaded; }

private:
    QTemporaryDir m_dir;
    QString m_previous;
    bool m_loaded = false;
};

std::u16string ShippedGermanSideFile() {
    QFile file(QStringLiteral("langconfig/0407extra.ini"));
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray bytes = file.readAll();
    return std::u16string(reinterpret_cast<const char16_t*>(bytes.constData()), static_cast<size_t>(bytes.size()) / 2);
}

TEST(GridPane, TileMarksAreTheLanguagesAndEnglishWhereItsFilesLackThem) {
    const struct {
        const char* what;
        std::u16string sideFile;
        QString noRecording;
        QString dropping;
    } cases[] = {
        {"shipped", ShippedGermanSideFile(), QStringLiteral("keine Aufnahme"), QStringLiteral("lässt Bilder aus")},
        {"no side file", u"", QStringLiteral("no recording"), QStringLiteral("drops pictures")},
        {"only the first entry", u"\uFEFFkeine Aufnahme,\r\n", QStringLiteral("keine Aufnahme"),
         QStringLiteral("drops pictures")},
    };
    for (const auto& c : cases) {
        GermanInstall german(c.sideFile);
        ASSERT_TRUE(german.Loaded()) << c.what;
        CommandRecorder panel;
        CGridPane grid(nullptr);
        ASSERT_TRUE(grid.Create(panel, 4)) << c.what;
        EXPECT_EQ(grid.TileMarks().noRecording, c.noRecording) << c.what;
        EXPECT_EQ(grid.TileMarks().dropping, c.dropping) << c.what;
    }
}

}  // namespace
