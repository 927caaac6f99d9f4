#include "render/vector/metafile_svg.h"

#include "render/vector/emf_player.h"
#include "render/vector/metafile_document.h"
#include "render/vector/wmf_player.h"

#include "model/media/image_format.h"

#include <QHash>
#include <QRegularExpression>

namespace pellavo::render {

namespace {

const QRegularExpression& textStartTag()
{
    static const QRegularExpression pattern(QStringLiteral("<text ([^>]*)>"));
    return pattern;
}

const QRegularExpression& fontFamilyAttribute()
{
    static const QRegularExpression pattern(QStringLiteral("font-family=\"([^\"]*)\""));
    return pattern;
}

} // namespace

const char* metafileRefusalName(MetafileRefusal reason)
{
    switch (reason) {
    case MetafileRefusal::notMetafile: return "notMetafile";
    case MetafileRefusal::badHeader: return "badHeader";
    case MetafileRefusal::empty: return "empty";
    }
    return "";
}

MetafileRefused::MetafileRefused(MetafileRefusal reason)
    : m_reason(reason), m_text(std::string("MetafileRefused(") + metafileRefusalName(reason) + ")")
{
}

QString MetafileSvg::toSvg(QByteArrayView bytes)
{
    const auto format = model::ImageFormats::detectMetafile(bytes);
    if (!format)
        throw MetafileRefused(MetafileRefusal::notMetafile);
    metafile::SvgDocument document;
    if (*format == model::ImageFormat::emf) {
        metafile::EmfPlayer player(bytes, document);
        player.play();
    } else {
        metafile::WmfPlayer player(bytes, document);
        player.play();
    }
    if (document.elementCount() == 0)
        throw MetafileRefused(MetafileRefusal::empty);
    return document.finish();
}

QString MetafileSvg::resolveFonts(const QString& svg, const FontResolver& resolver)
{
    QHash<QString, QString> cache;
    QString out;
    out.reserve(svg.size());
    qsizetype copied = 0;
    auto matches = textStartTag().globalMatch(svg);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        QString tag = match.captured(0);
        const bool bold = tag.contains(QLatin1String(" font-weight=\"bold\""));
        const bool italic = tag.contains(QLatin1String(" font-style=\"italic\""));
        const QRegularExpressionMatch family = fontFamilyAttribute().match(tag);
        const QString familyText = family.hasMatch() ? family.captured(1) : QString();
        const QString key = familyText + QLatin1Char('|') + (bold ? QLatin1String("true") : QLatin1String("false"))
                            + QLatin1Char('|') + (italic ? QLatin1String("true") : QLatin1String("false"));
        auto cached = cache.constFind(key);
        if (cached == cache.constEnd()) {
            QString plain = familyText;
            plain.replace(QLatin1String("&amp;"), QLatin1String("&"));
            plain.replace(QLatin1String("&quot;"), QLatin1String("\""));
            QString escaped;
            metafile::appendEscaped(escaped, resolver(plain, bold, italic));
            cached = cache.insert(key, escaped);
        }
        if (family.hasMatch())
            tag.replace(family.capturedStart(1), family.capturedLength(1), *cached);
        tag.remove(QLatin1String(" font-weight=\"bold\""));
        tag.remove(QLatin1String(" font-style=\"italic\""));
        out += QStringView(svg).mid(copied, match.capturedStart(0) - copied);
        out += tag;
        copied = match.capturedEnd(0);
    }
    out += QStringView(svg).mid(copied);
    return out;
}

} // namespace pellavo::render
