#include "shell/restart_hand_on.h"

#include <optional>

namespace {

// A mark's part of the text: empty for none; nothing when it is no whole number of ms.
std::optional<std::optional<int64_t>> ParseMark(const QString& text) {
    if (text.isEmpty()) return std::optional<int64_t>{};
    bool valid = false;
    const qlonglong ms = text.toLongLong(&valid);
    if (!valid || ms < 0) return std::nullopt;
    return std::optional<int64_t>{ms};
}

QString MarkText(const std::optional<int64_t>& mark) { return mark ? QString::number(*mark) : QString(); }

}  // namespace

QStringList RestartArguments(const QStringList& ownArguments, const QStringList& givenFiles,
                             const QStringList& absoluteFiles, const QStringList& openFiles) {
    const QStringList& files = openFiles.isEmpty() ? absoluteFiles : openFiles;
    QStringList arguments;
    qsizetype nextGiven = 0;
    bool filesPlaced = false;
    for (const QString& argument : ownArguments) {
        // The file arguments come in the order given, among the toolkit's options.
        if (nextGiven < givenFiles.size() && argument == givenFiles[nextGiven]) {
            ++nextGiven;
            if (!filesPlaced) arguments << files;
            filesPlaced = true;
            continue;
        }
        arguments << argument;
    }
    if (!filesPlaced) arguments << files;
    return arguments;
}

QString FormatClipMarks(const ClipMarks& marks) {
    return marks.Any() ? MarkText(marks.startMs) + QLatin1Char(',') + MarkText(marks.endMs) : QString();
}

ClipMarks ParseClipMarks(const QString& text) {
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 2) return {};
    const auto start = ParseMark(parts[0]);
    const auto end = ParseMark(parts[1]);
    if (!start || !end) return {};
    ClipMarks marks;
    // Set through the rules, so that marks from outside never cross.
    if (*start) marks.SetStart(**start);
    if (*end) marks.SetEnd(**end);
    return marks;
}
