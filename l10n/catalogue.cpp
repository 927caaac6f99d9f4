/*
 * Looks up message texts in static per-locale tables and fills in their arguments. A lookup starts
 * in the given table and climbs through the parent pointers; a plain message returns that text
 * directly, while one with parameters is parsed against the schema's names and then formatted. The
 * same index must select the message in both the schema and the table.
 */
#include "l10n/catalogue.h"

#include "l10n/message_format.h"

#include <QString>

#include <charconv>
#include <string>

namespace pellavo::l10n {

namespace {

QString staticText(const char16_t* text)
{
    // Null means that no table in the chain had a text; the length scan below needs a terminated
    // string.
    if (!text)
        return {};
    // The tables are static: share their characters instead of copying them.
    return QString::fromRawData(reinterpret_cast<const QChar*>(text), qsizetype(std::char_traits<char16_t>::length(text)));
}

} // namespace

QString MessageArg::toText() const
{
    switch (m_kind) {
    case Kind::integer:
        return QString::number(m_integer);
    case Kind::number: {
        char buffer[32];
        // Without a format argument, to_chars writes the shortest digits that read back as the
        // same double, whatever the locale: 0.1 gives "0.1" and 2.0 gives "2".
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, m_number);
        return QString::fromLatin1(buffer, result.ptr - buffer);
    }
    case Kind::text:
        break;
    }
    return *m_text;
}

const char16_t* catalogueText(const CatalogueTexts& texts, int index)
{
    for (const CatalogueTexts* table = &texts; table; table = table->parent) {
        // Only a null entry climbs to the parent; an empty string is a text of its own and ends
        // the walk.
        if (const char16_t* text = table->texts[index])
            return text;
    }
    return nullptr;
}

QString catalogueMessage(const CatalogueTexts& texts, int index)
{
    return staticText(catalogueText(texts, index));
}

QString formatCatalogueMessage(const CatalogueSchema& schema, const CatalogueTexts& texts, int index,
                               const MessageArg* args, int argCount)
{
    const MessageSchema& message = schema.messages[index];
    const char16_t* text = catalogueText(texts, index);
    if (!text)
        return {};
    constexpr int kMaxParams = 16;
    QStringView names[kMaxParams];
    const int count = std::min(message.paramCount, kMaxParams);
    for (int i = 0; i < count; ++i)
        names[i] = QStringView(message.paramNames[i]);
    const QStringView view(text);
    // The generator parsed every stored text; one that fails here can only be a
    // table not made by it, and shows as stored rather than not at all.
    auto parsed = parseMessage(view, std::span<const QStringView>(names, size_t(count)));
    if (!parsed)
        return view.toString();
    return formatMessage(*parsed, QStringView(texts.localeName), std::span<const MessageArg>(args, size_t(argCount)));
}

int findCatalogueMessage(const CatalogueSchema& schema, QStringView key)
{
    for (int i = 0; i < schema.messageCount; ++i) {
        if (QStringView(schema.messages[i].key) == key)
            return i;
    }
    return -1;
}

} // namespace pellavo::l10n
