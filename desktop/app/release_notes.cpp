/*
 * Turns the bytes of a JSON document into a list of versions ordered by date, and picks one
 * version's notes by language. readReleaseNotes links in the resource, reads the file and hands
 * its bytes to parseReleaseNotes, catching whatever those steps throw. The parser drops blank
 * notes, languages left without notes and versions left without languages. notesForLocale relies
 * on that: finding a language in a parsed version means there is something to show.
 */
#include "desktop/app/release_notes.h"

#include "render/pictures/picture_decoder.h"

#include <QDebug>
#include <QFile>
#include <QLocale>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <stdexcept>

// The asset lives in a resource object of the app's archive: naming its
// initialiser links it in.
static void registerReleaseNotesResource()
{
    static const bool registered = [] {
        // The macro declares an external function, so it cannot be used inside a namespace; this
        // is why the function stands before pellavo::desktop opens.
        Q_INIT_RESOURCE(pellavo_release_notes);
        return true;
    }();
    (void)registered;
}

namespace pellavo::desktop {

namespace {

using Json = nlohmann::ordered_json;

// The text form of any JSON value, as the asset's dates may be strings or numbers.
QString textOf(const Json& value)
{
    // A string is taken by its content, since dump() would put quotes around it and the date could
    // not be read.
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    return QString::fromStdString(value.dump());
}

std::optional<QDateTime> dateOf(const QString& text)
{
    const QString trimmed = text.trimmed();
    QDateTime when = QDateTime::fromString(trimmed, Qt::ISODateWithMs);
    if (!when.isValid()) {
        // Text that fails as a full timestamp gets a second try as a plain day, which then counts
        // from the start of that day in local time.
        const QDate day = QDate::fromString(trimmed, Qt::ISODate);
        if (day.isValid())
            when = day.startOfDay();
    }
    if (!when.isValid())
        return std::nullopt;
    return when;
}

// "iw" and "BU" as the locale data still gives them, and their current codes.
QString currentCode(const QString& code)
{
    // Languages and countries share this table and are told apart by case: "in" becomes "id",
    // while the country "IN" is left alone. Callers must therefore fix the case first.
    static const std::map<QString, QString> replaced = {
        {QStringLiteral("iw"), QStringLiteral("he")}, {QStringLiteral("in"), QStringLiteral("id")},
        {QStringLiteral("ji"), QStringLiteral("yi")}, {QStringLiteral("BU"), QStringLiteral("MM")},
        {QStringLiteral("DD"), QStringLiteral("DE")}, {QStringLiteral("TP"), QStringLiteral("TL")},
        {QStringLiteral("YD"), QStringLiteral("YE")}, {QStringLiteral("ZR"), QStringLiteral("CD")},
    };
    auto it = replaced.find(code);
    return it == replaced.end() ? code : it->second;
}

} // namespace

std::vector<ReleaseNoteVersion> parseReleaseNotes(const QByteArray& utf8)
{
    const Json root = Json::parse(utf8.constData(), utf8.constData() + utf8.size());
    std::vector<ReleaseNoteVersion> out;
    if (!root.is_object() || !root.contains("versions") || !root["versions"].is_array())
        return out;
    for (const Json& item : root["versions"]) {
        // Looking up a missing key in a const JSON value is not allowed, so contains() comes
        // before each lookup. The date is tested for presence alone, as textOf accepts any type.
        if (!item.is_object() || !item.contains("version") || !item["version"].is_string() || !item.contains("date")
            || !item.contains("notes") || !item["notes"].is_object())
            continue;
        const auto date = dateOf(textOf(item["date"]));
        if (!date)
            continue;
        ReleaseNoteVersion version{QString::fromStdString(item["version"].get<std::string>()), *date, {}};
        for (const auto& [tag, entry] : item["notes"].items()) {
            if (!entry.is_object() || !entry.contains("items") || !entry["items"].is_array())
                continue;
            QStringList kept;
            for (const Json& note : entry["items"]) {
                if (!note.is_string())
                    continue;
                const QString text = QString::fromStdString(note.get<std::string>());
                if (!text.trimmed().isEmpty())
                    kept << text;
            }
            // A language without usable notes gets no entry, so that notesForLocale moves on to
            // the next tag instead of returning an empty list.
            if (!kept.isEmpty())
                version.notes[QString::fromStdString(tag)] = kept;
        }
        if (!version.notes.empty())
            out.push_back(std::move(version));
    }
    // Versions of the same date keep the order they have in the document, because the sort is
    // stable.
    std::stable_sort(out.begin(), out.end(),
                     [](const ReleaseNoteVersion& a, const ReleaseNoteVersion& b) { return a.date > b.date; });
    return out;
}

std::vector<ReleaseNoteVersion> readReleaseNotes(const QString& path)
{
    registerReleaseNotesResource();
    try {
        QFile file(path);
        // Thrown so that a file that does not open takes the same path as broken JSON: one warning
        // and an empty list.
        if (!file.open(QIODevice::ReadOnly))
            throw std::runtime_error("the release notes asset could not be opened");
        return parseReleaseNotes(file.readAll());
    } catch (...) {
        qWarning().noquote() << QStringLiteral("notas de versão: falha ao ler (")
                                    + render::PictureDecoder::errorTypeName(std::current_exception()) + QLatin1Char(')');
        return {};
    }
}

std::optional<QStringList> notesForLocale(const ReleaseNoteVersion& version, const QString& localeTag)
{
    const QStringList parts = QString(localeTag).replace(QLatin1Char('-'), QLatin1Char('_')).split(QLatin1Char('_'));
    const QString language = currentCode(parts.value(0).toLower());
    const QString country = parts.size() > 1 ? currentCode(parts.value(1).toUpper()) : QString();
    QStringList tags;
    if (!country.isEmpty())
        tags << language + QLatin1Char('_') + country;
    // "iw-IL" is looked up as "he_IL", then "he", then "en"; a tag without a country starts at the
    // language.
    tags << language << QStringLiteral("en");
    for (const QString& tag : tags) {
        auto it = version.notes.find(tag);
        if (it != version.notes.end())
            return it->second;
    }
    return std::nullopt;
}

} // namespace pellavo::desktop
