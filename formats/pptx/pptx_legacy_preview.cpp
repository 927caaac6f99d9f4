#include "formats/pptx/pptx_legacy_preview.h"

#include "formats/package/package.h"
#include "formats/package/package_problem.h"
#include "formats/package/zip_index.h"
#include "formats/pptx/pptx_xml.h"
#include "formats/xml/xml_tree.h"

#include <algorithm>
#include <array>

namespace pellavo::formats {

namespace {

constexpr QStringView kShapeOpen = u"<v:shape";
constexpr QStringView kShapeClose = u"</v:shape>";
constexpr QStringView kImageOpen = u"<v:imagedata";

// Not yet looked for; -1 (as indexOf gives) means there is none further on.
constexpr qsizetype kNotSearched = -2;

// A shape start tag, not the start of a longer name such as v:shapetype.
bool endsTagName(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'>' || c == u'/';
}

std::optional<QString> readVmlText(const Package& package, const QString& name)
{
    const ZipEntry* entry = package.entry(name);
    if (!entry || entry->uncompressedSize > PptxLegacyFallback::kMaxVmlBytes)
        return std::nullopt;
    const std::optional<QByteArray> bytes = package.tryReadBytes(name);
    if (!bytes)
        return std::nullopt;
    // Malformed sequences become U+FFFD.
    return QString::fromUtf8(*bytes);
}

} // namespace

QStringView attributeLocalName(const XAttribute& attribute)
{
    const qsizetype colon = attribute.name().indexOf(u':');
    return colon < 0 ? QStringView(attribute.name()) : QStringView(attribute.name()).mid(colon + 1);
}

std::optional<QString> PptxLegacyFallback::oleShapeIdOf(const XElement& element)
{
    const auto spidOf = [](const XElement& candidate) -> std::optional<QString> {
        if (candidate.localName() != u"oleObj")
            return std::nullopt;
        for (const XAttribute& attribute : candidate.attributes()) {
            if (attribute.isNamespaceDeclaration() || attributeLocalName(attribute) != u"spid")
                continue;
            if (attribute.currentValue().isEmpty())
                return std::nullopt;
            return attribute.currentValue().toString();
        }
        return std::nullopt;
    };
    if (auto id = spidOf(element))
        return id;
    for (const XElement* descendant : element.descendants())
        if (auto id = spidOf(*descendant))
            return id;
    return std::nullopt;
}

std::optional<QString> PptxLegacyFallback::tagAttribute(QStringView tag, QStringView name)
{
    for (const char16_t quote : {u'"', u'\''}) {
        const QString needle = QLatin1Char(' ') + name.toString() + QLatin1Char('=') + QChar(quote);
        const qsizetype at = tag.indexOf(needle);
        if (at < 0)
            continue;
        const qsizetype valueStart = at + needle.size();
        const qsizetype valueEnd = tag.indexOf(QChar(quote), valueStart);
        if (valueEnd > valueStart)
            return tag.mid(valueStart, valueEnd - valueStart).toString();
    }
    return std::nullopt;
}

std::optional<QString> PptxLegacyFallback::imageRelId(const std::optional<QString>& vmlText, QStringView shapeId)
{
    if (!vmlText)
        return std::nullopt;
    const QString& text = *vmlText;
    const QString id = shapeId.toString();
    // The first also matches inside the third; both are kept for clarity.
    const std::array<QString, 3> needles{
        QStringLiteral("id=\"") + id + QLatin1Char('"'),
        QStringLiteral("id='") + id + QLatin1Char('\''),
        QStringLiteral("o:spid=\"") + id + QLatin1Char('"'),
    };
    // Remembered between shapes so that the text is scanned a bounded number
    // of times however many shapes it holds.
    qsizetype closeAt = kNotSearched;
    qsizetype imageAt = kNotSearched;
    const auto nextFrom = [&text](qsizetype& remembered, QStringView what, qsizetype from) {
        if (remembered == kNotSearched || (remembered >= 0 && remembered < from))
            remembered = text.indexOf(what, from);
        return remembered;
    };

    qsizetype shapeAt = text.indexOf(kShapeOpen);
    while (shapeAt >= 0) {
        const qsizetype nameEnd = shapeAt + kShapeOpen.size();
        if (nameEnd >= text.size() || !endsTagName(text.at(nameEnd))) {
            shapeAt = text.indexOf(kShapeOpen, nameEnd);
            continue;
        }
        const qsizetype tagEnd = text.indexOf(u'>', nameEnd);
        if (tagEnd < 0)
            return std::nullopt;
        const QStringView startTag = QStringView(text).mid(shapeAt, tagEnd - shapeAt + 1);
        const bool matches = std::any_of(needles.begin(), needles.end(),
                                         [&startTag](const QString& needle) { return startTag.contains(needle); });
        // An empty-element shape has no image of its own: the next imagedata
        // belongs to some later shape.
        const bool empty = text.at(tagEnd - 1) == u'/';
        if (matches && !empty) {
            const qsizetype bodyStart = tagEnd + 1;
            const qsizetype image = nextFrom(imageAt, kImageOpen, bodyStart);
            const qsizetype close = nextFrom(closeAt, kShapeClose, bodyStart);
            if (image >= 0 && (close < 0 || image < close)) {
                const qsizetype imageEnd = text.indexOf(u'>', image);
                const QStringView imageTag =
                    imageEnd < 0 ? QStringView(text).mid(image) : QStringView(text).mid(image, imageEnd - image + 1);
                std::optional<QString> relId = tagAttribute(imageTag, u"o:relid");
                if (!relId)
                    relId = tagAttribute(imageTag, u"r:id");
                if (relId)
                    return relId;
            }
        }
        shapeAt = text.indexOf(kShapeOpen, tagEnd + 1);
    }
    return std::nullopt;
}

std::optional<OpcRelationship> PptxLegacyFallback::preview(Package& package,
                                                           const OrderedTextMap<OpcRelationship>& relationships,
                                                           const XElement& element, PptxVmlTexts& cache)
{
    const std::optional<QString> shapeId = oleShapeIdOf(element);
    const OpcPackageInfo* opc = package.opc();
    if (!shapeId || !opc)
        return std::nullopt;
    for (const auto& [relationshipId, relationship] : relationships) {
        if (relationship.isExternal || !relationship.targetEntry
            || !PptxRelationshipTypes::isVmlDrawing(relationship.type))
            continue;
        const QString& vmlName = *relationship.targetEntry;
        auto cached = cache.find(vmlName);
        if (cached == cache.end())
            cached = cache.emplace(vmlName, readVmlText(package, vmlName)).first;
        const std::optional<QString> imageId = imageRelId(cached->second, *shapeId);
        if (!imageId)
            continue;
        try {
            const OpcRelationships& vmlRelationships = opc->relationships(vmlName, &package.issues());
            const auto found = std::find_if(vmlRelationships.begin(), vmlRelationships.end(),
                                            [&imageId](const OpcRelationship& r) { return r.id == *imageId; });
            if (found != vmlRelationships.end() && !found->isExternal && found->targetEntry)
                return *found;
        } catch (const PackageRejected&) {
            // An unreadable relationships part of the drawing only loses the preview.
        }
    }
    return std::nullopt;
}

} // namespace pellavo::formats
