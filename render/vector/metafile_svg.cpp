/*
 * Turns metafile bytes into SVG text and, as a separate step, rewrites the font families in such a
 * text. toSvg detects the format, lets the matching player draw into a document and refuses bytes
 * of another kind or a picture that yields no elements. resolveFonts scans the finished text for
 * text elements, asks the resolver once per family and style, and copies everything between the
 * tags unchanged. It relies on the exact attribute spelling that the text output writes.
 */
#include "render/vector/metafile_svg.h"

#include "render/vector/emf_player.h"
#include "render/vector/metafile_document.h"
#include "render/vector/wmf_player.h"

#include "model/media/image_format.h"

#include <QHash>

#include <optional>
#include <utility>

namespace pellavo::render {

namespace {

// The next text element's start tag ("<text " up to the first ">") at or after
// `from`, as [start, end); none when no ">" follows.
std::optional<std::pair<qsizetype, qsizetype>> nextTextTag(QStringView svg, qsizetype from)
{
    // The space is part of the search, so neither "<text>" nor a longer element name matches.
    const qsizetype start = svg.indexOf(u"<text ", from);
    if (start < 0)
        return std::nullopt;
    // The first ">" ends the tag, so attribute values must not contain a bare one.
    const qsizetype close = svg.indexOf(u'>', start + 6);
    if (close < 0)
        return std::nullopt;
    return std::pair{start, close + 1};
}

// The value of the tag's first font-family="..." as [start, length); none when
// no closing quote follows.
std::optional<std::pair<qsizetype, qsizetype>> familyValueIn(QStringView tag)
{
    constexpr QStringView name = u"font-family=\"";
    const qsizetype at = tag.indexOf(name);
    if (at < 0)
        return std::nullopt;
    const qsizetype start = at + name.size();
    const qsizetype close = tag.indexOf(u'"', start);
    if (close < 0)
        return std::nullopt;
    return std::pair{start, close - start};
}

} // namespace

const char* metafileRefusalName(MetafileRefusal reason)
{
    switch (reason) {
    case MetafileRefusal::notMetafile: return "notMetafile";
    case MetafileRefusal::badHeader: return "badHeader";
    case MetafileRefusal::empty: return "empty";
    }
    // An empty text rather than null, because the MetafileRefused constructor appends the result
    // to a std::string.
    return "";
}

// The text is built here, so what() can hand out a pointer that lives as long as the exception and
// has nothing left to do that could fail.
MetafileRefused::MetafileRefused(MetafileRefusal reason)
    : m_reason(reason), m_text(std::string("MetafileRefused(") + metafileRefusalName(reason) + ")")
{
}

QString MetafileSvg::toSvg(QByteArrayView bytes)
{
    const auto format = model::ImageFormats::detectMetafile(bytes);
    if (!format)
        throw MetafileRefused(MetafileRefusal::notMetafile);
    // Declared before the players, which hold a reference to it.
    metafile::SvgDocument document;
    if (*format == model::ImageFormat::emf) {
        metafile::EmfPlayer player(bytes, document);
        player.play();
    } else {
        metafile::WmfPlayer player(bytes, document);
        player.play();
    }
    // Playing without an error is not enough: a picture that drew nothing is refused too.
    if (document.elementCount() == 0)
        throw MetafileRefused(MetafileRefusal::empty);
    return document.finish();
}

QString MetafileSvg::resolveFonts(const QString& svg, const FontResolver& resolver)
{
    // Plain scans, not regular expressions: the first metafile of a process would
    // compile them, on the way to its first drawing.
    QHash<QString, QString> cache;
    QString out;
    out.reserve(svg.size());
    // Offset in svg up to which the text is already in out. All match offsets refer to svg, so
    // changed tag lengths do not disturb them.
    qsizetype copied = 0;
    for (auto match = nextTextTag(svg, 0); match; match = nextTextTag(svg, match->second)) {
        QString tag = svg.mid(match->first, match->second - match->first);
        const bool bold = tag.contains(QLatin1String(" font-weight=\"bold\""));
        const bool italic = tag.contains(QLatin1String(" font-style=\"italic\""));
        const auto family = familyValueIn(tag);
        const QString familyText = family ? tag.mid(family->first, family->second) : QString();
        // The same family can resolve differently per style, so both flags belong to the key, for
        // example Arial|true|false.
        const QString key = familyText + QLatin1Char('|') + (bold ? QLatin1String("true") : QLatin1String("false"))
                            + QLatin1Char('|') + (italic ? QLatin1String("true") : QLatin1String("false"));
        auto cached = cache.constFind(key);
        if (cached == cache.constEnd()) {
            QString plain = familyText;
            // The resolver gets the plain name, not its escaped form; its answer is escaped again
            // before it is cached.
            plain.replace(QLatin1String("&amp;"), QLatin1String("&"));
            plain.replace(QLatin1String("&quot;"), QLatin1String("\""));
            QString escaped;
            metafile::appendEscaped(escaped, resolver(plain, bold, italic));
            cached = cache.insert(key, escaped);
        }
        // Done before the attributes are removed, since the family's offsets were measured in the
        // unchanged tag.
        if (family)
            tag.replace(family->first, family->second, *cached);
        tag.remove(QLatin1String(" font-weight=\"bold\""));
        tag.remove(QLatin1String(" font-style=\"italic\""));
        // The untouched text between the previous tag and this one.
        out += QStringView(svg).mid(copied, match->first - copied);
        out += tag;
        copied = match->second;
    }
    // The rest after the last tag, or the whole text when there was no text element.
    out += QStringView(svg).mid(copied);
    return out;
}

} // namespace pellavo::render
