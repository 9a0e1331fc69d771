/*
 * Keeps the choice between showing recorded times in local time or UTC: read from a small file in
 * the language setting's folder on first use, cached in a function-local static, and written back
 * on each change.
 */
#include "shell/clock_zone_setting.h"

#include <QDir>
#include <QFile>
#include <optional>

#include "language/language_store.h"

namespace {

constexpr const char* kFileName = "clockzone.ini";

std::optional<ClockZone>& Chosen() {
    static std::optional<ClockZone> chosen;
    return chosen;
}

// Where the language choice is kept; the shipped folder when the user has none.
std::string SettingFolder() {
    const std::string user = UserConfigFolder();
    return user.empty() ? std::string("langconfig/") : user;
}

}  // namespace

ClockZone ReadClockZoneSetting(const std::string& folder) {
    QFile file(QString::fromStdString(folder + kFileName));
    if (!file.open(QIODevice::ReadOnly)) return ClockZone::Local;
    // Only the first 16 bytes are read; anything other than "utc" after trimming, including an
    // empty file, means local time, as does a file that cannot be opened.
    return file.read(16).trimmed() == "utc" ? ClockZone::Utc : ClockZone::Local;
}

bool WriteClockZoneSetting(const std::string& folder, ClockZone zone) {
    if (!QDir().mkpath(QString::fromStdString(folder))) return false;
    QFile file(QString::fromStdString(folder + kFileName));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    const QByteArray text = zone == ClockZone::Utc ? "utc\n" : "local\n";
    // True only when every byte was written.
    return file.write(text) == text.size();
}

ClockZone ShownClockZone() {
    if (!Chosen()) Chosen() = ReadClockZoneSetting(SettingFolder());
    return *Chosen();
}

bool SetShownClockZone(ClockZone zone) {
    // The cached zone changes even when writing fails, so the choice holds for this run but may
    // not for the next.
    Chosen() = zone;
    return WriteClockZoneSetting(SettingFolder(), zone);
}

QString ShownClockText(const RecordedClock& clock, int64_t positionMs) {
    return QString::fromStdString(FormatShownClockAt(clock, positionMs, ShownClockZone()));
}
