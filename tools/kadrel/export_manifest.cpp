/*
 * Turns an ExportManifest into indented JSON and reads one back for checking. ManifestJson writes
 * every field, using null for empty clock texts, absent stretches and negative sound-frame counts.
 * ParseManifest requires the matching format tag and, for each file and source, a name or path, a
 * non-negative numeric size and a lowercase 64-digit SHA-256, with file names that stay beside the
 * manifest. It reads back only those fields, file kinds and the four header texts, not the
 * stretches or counts of sources.
 */
#include "tools/kadrel/export_manifest.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace {

QString Text(const std::string& text) { return QString::fromStdString(text); }

// An empty clock text is written as null rather than as "".
QJsonValue ClockValue(const std::string& clock) { return clock.empty() ? QJsonValue() : QJsonValue(Text(clock)); }

QJsonObject StretchObject(const ManifestStretch& stretch) {
    return QJsonObject{{"from_ms", qint64(stretch.fromMs)},
                       {"to_ms", qint64(stretch.toMs)},
                       {"from_clock", ClockValue(stretch.fromClock)},
                       {"to_clock", ClockValue(stretch.toClock)}};
}

QJsonArray StretchArray(const std::vector<ManifestStretch>& stretches) {
    QJsonArray array;
    for (const ManifestStretch& stretch : stretches) array.append(StretchObject(stretch));
    return array;
}

QJsonObject SourceObject(const ManifestSource& source) {
    QJsonObject object{{"path", Text(source.path)},
                       {"size", qint64(source.size)},
                       {"sha256", Text(source.sha256)},
                       {"asked", source.asked ? QJsonValue(StretchObject(*source.asked)) : QJsonValue()},
                       {"written", source.written ? QJsonValue(StretchObject(*source.written)) : QJsonValue()},
                       {"pictures", source.pictures},
                       {"gaps", StretchArray(source.gaps)},
                       {"damaged", StretchArray(source.damaged)}};
    // A negative count is written as null.
    object.insert("sound_frames", source.soundFrames >= 0 ? QJsonValue(source.soundFrames) : QJsonValue());
    return object;
}

bool IsSha256(const QString& text) {
    // Exactly 64 lowercase hex digits, so an uppercase digest is refused; the static expression is
    // built once.
    static const QRegularExpression kHex(QStringLiteral("^[0-9a-f]{64}$"));
    return kHex.match(text).hasMatch();
}

// Name (or path), size and SHA-256: what a file or a source must have to be checked.
bool ReadChecked(const QJsonObject& object, const char* nameKey, std::string* name, uint64_t* size,
                 std::string* sha256) {
    // Fails on a missing or empty name, a size that is not a JSON number or is negative, or a hash
    // that IsSha256 refuses; the outputs are written only when every test passes.
    const QJsonValue nameValue = object.value(QLatin1String(nameKey));
    const QJsonValue sizeValue = object.value(QLatin1String("size"));
    const QString hash = object.value(QLatin1String("sha256")).toString();
    if (!nameValue.isString() || nameValue.toString().isEmpty() || !sizeValue.isDouble() || sizeValue.toDouble() < 0 ||
        !IsSha256(hash)) {
        return false;
    }
    *name = nameValue.toString().toStdString();
    *size = uint64_t(sizeValue.toInteger());
    *sha256 = hash.toStdString();
    return true;
}

}  // namespace

QByteArray ManifestJson(const ExportManifest& manifest) {
    QJsonArray files;
    for (const ManifestFile& file : manifest.files) {
        files.append(QJsonObject{{"name", Text(file.name)},
                                 {"size", qint64(file.size)},
                                 {"sha256", Text(file.sha256)},
                                 {"kind", Text(file.kind)}});
    }
    QJsonArray sources;
    for (const ManifestSource& source : manifest.sources) sources.append(SourceObject(source));
    const QJsonObject root{{"format", kManifestFormat},
                           {"files", files},
                           {"sources", sources},
                           {"program", Text(manifest.program)},
                           {"version", Text(manifest.version)},
                           {"exported_at", Text(manifest.exportedAt)},
                           {"user", Text(manifest.user)}};
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

std::optional<ExportManifest> ParseManifest(const QByteArray& bytes, std::string* error) {
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    // A document that parses but is an array or a scalar gets "not a JSON object"; a syntax error
    // gets the parser's own message.
    if (!document.isObject()) {
        *error = parseError.error != QJsonParseError::NoError ? parseError.errorString().toStdString()
                                                               : std::string("not a JSON object");
        return std::nullopt;
    }
    const QJsonObject root = document.object();
    // A missing or different format value refuses the whole document before any entry is read.
    if (root.value(QLatin1String("format")).toString() != QLatin1String(kManifestFormat)) {
        *error = std::string("not a manifest of the format ") + kManifestFormat;
        return std::nullopt;
    }
    ExportManifest manifest;
    // A missing "files" key reads as an empty array, which the check after the source loop
    // refuses.
    for (const QJsonValue& value : root.value(QLatin1String("files")).toArray()) {
        ManifestFile file;
        if (!ReadChecked(value.toObject(), "name", &file.name, &file.size, &file.sha256)) {
            *error = "a file without its name, size or SHA-256";
            return std::nullopt;
        }
        // A file lies beside its manifest: a name that leads elsewhere is not checked.
        if (file.name.find('/') != std::string::npos || file.name == "." || file.name == "..") {
            *error = "a file named with a path: " + file.name;
            return std::nullopt;
        }
        // The kind is optional; a missing one becomes an empty string.
        file.kind = value.toObject().value(QLatin1String("kind")).toString().toStdString();
        manifest.files.push_back(file);
    }
    // Sources may be missing or empty without making the manifest invalid.
    for (const QJsonValue& value : root.value(QLatin1String("sources")).toArray()) {
        ManifestSource source;
        if (!ReadChecked(value.toObject(), "path", &source.path, &source.size, &source.sha256)) {
            *error = "a source without its path, size or SHA-256";
            return std::nullopt;
        }
        manifest.sources.push_back(source);
    }
    // Runs after the source loop, so a bad source is reported even when no file is listed.
    if (manifest.files.empty()) {
        *error = "a manifest that lists no file";
        return std::nullopt;
    }
    // The header texts are optional; missing ones become empty strings.
    manifest.program = root.value(QLatin1String("program")).toString().toStdString();
    manifest.version = root.value(QLatin1String("version")).toString().toStdString();
    manifest.exportedAt = root.value(QLatin1String("exported_at")).toString().toStdString();
    manifest.user = root.value(QLatin1String("user")).toString().toStdString();
    return manifest;
}
