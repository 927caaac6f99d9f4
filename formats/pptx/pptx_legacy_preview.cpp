#include "formats/pptx/pptx_legacy_preview.h"

#include "formats/package/package.h"
#include "formats/zip/package_problem.h"
#include "formats/zip/zip_index.h"
#include "formats/pptx/pptx_xml.h"
#include "formats/xml/xml_tree.h"

#include <algorithm>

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

// A stretch of a text.
struct Span {
    qsizetype start;
    qsizetype length;
};

// Where the non-empty value of the attribute name stands in the text of one
// tag, written after a single space with double or single quotes.
std::optional<Span> attributeValueSpan(QStringView tag, QStringView name)
{
    for (const char16_t quote : {u'"', u'\''}) {
        const QString needle = QLatin1Char(' ') + name.toString() + QLatin1Char('=') + QChar(quote);
        const qsizetype at = tag.indexOf(needle);
        if (at < 0)
            continue;
        const qsizetype valueStart = at + needle.size();
        const qsizetype valueEnd = tag.indexOf(QChar(quote), valueStart);
        if (valueEnd > valueStart)
            return Span{valueStart, valueEnd - valueStart};
    }
    return std::nullopt;
}

// Every value a shape's start tag gives to an attribute whose name ends in
// "id" (id, o:spid), in either quotes, up to the first closing quote: the ids
// the shape answers to.
std::vector<Span> quotedIdsIn(QStringView tag)
{
    std::vector<Span> ids;
    for (const QStringView needle : {QStringView(u"id=\""), QStringView(u"id='")}) {
        const QChar quote = needle.back();
        for (qsizetype at = tag.indexOf(needle); at >= 0; at = tag.indexOf(needle, at + 1)) {
            const qsizetype valueStart = at + needle.size();
            const qsizetype valueEnd = tag.indexOf(quote, valueStart);
            if (valueEnd < 0)
                break;
            ids.push_back(Span{valueStart, valueEnd - valueStart});
        }
    }
    return ids;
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
    std::optional<QString> id;
    element.findNamedBelow(QLatin1StringView("oleObj"), [&](const XElement& candidate) {
        id = spidOf(candidate);
        return id.has_value();
    });
    return id;
}

std::optional<QString> PptxLegacyFallback::tagAttribute(QStringView tag, QStringView name)
{
    const std::optional<Span> value = attributeValueSpan(tag, name);
    return value ? std::optional(tag.mid(value->start, value->length).toString()) : std::nullopt;
}

PptxVmlIndex::PptxVmlIndex(QStringView text)
{
    // Found in document order, as spans of the text.
    std::vector<Entry> found;
    // Positions only grow from shape to shape, so each search goes on from
    // where the last one ended and the text is read a bounded number of times.
    qsizetype closeAt = kNotSearched;
    qsizetype imageAt = kNotSearched;
    const auto nextFrom = [&text](qsizetype& remembered, QStringView what, qsizetype from) {
        if (remembered == kNotSearched || (remembered >= 0 && remembered < from))
            remembered = text.indexOf(what, from);
        return remembered;
    };
    // Shapes without a close may share an image: its tag is read once.
    qsizetype readImage = -1;
    std::optional<Span> readRelId;
    const auto relIdOfImage = [&](qsizetype image) {
        if (image == readImage)
            return readRelId;
        readImage = image;
        const qsizetype imageEnd = text.indexOf(u'>', image);
        const QStringView tag = imageEnd < 0 ? text.mid(image) : text.mid(image, imageEnd - image + 1);
        std::optional<Span> at = attributeValueSpan(tag, u"o:relid");
        if (!at)
            at = attributeValueSpan(tag, u"r:id");
        readRelId.reset();
        if (at)
            readRelId = Span{image + at->start, at->length};
        return readRelId;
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
            break;
        // An empty-element shape has no image of its own: the next imagedata
        // belongs to some later shape.
        const bool empty = text.at(tagEnd - 1) == u'/';
        const QStringView startTag = text.mid(shapeAt, tagEnd - shapeAt + 1);
        const std::vector<Span> ids = empty ? std::vector<Span>{} : quotedIdsIn(startTag);
        if (!ids.empty()) {
            const qsizetype bodyStart = tagEnd + 1;
            const qsizetype image = nextFrom(imageAt, kImageOpen, bodyStart);
            const qsizetype close = nextFrom(closeAt, kShapeClose, bodyStart);
            if (image >= 0 && (close < 0 || image < close)) {
                if (const std::optional<Span> relId = relIdOfImage(image))
                    for (const Span& id : ids)
                        found.push_back(Entry{uint32_t(shapeAt + id.start), uint32_t(id.length),
                                              uint32_t(relId->start), uint32_t(relId->length)});
            }
        }
        shapeAt = text.indexOf(kShapeOpen, tagEnd + 1);
    }

    // Each image's relationship id is kept once, however many ids share it;
    // shapes with an image come in document order, so sharers are neighbours.
    qsizetype keptFrom = -1;
    uint32_t keptAt = 0;
    for (Entry& e : found) {
        if (qsizetype(e.relStart) != keptFrom) {
            keptFrom = e.relStart;
            keptAt = uint32_t(m_text.size());
            m_text += text.mid(e.relStart, e.relLength);
        }
        e.relStart = keptAt;
    }
    // Then the ids, the first shape of an id winning.
    const auto idOf = [&text](const Entry& e) { return text.mid(e.idStart, e.idLength); };
    std::stable_sort(found.begin(), found.end(),
                     [&](const Entry& a, const Entry& b) { return idOf(a).compare(idOf(b)) < 0; });
    found.erase(std::unique(found.begin(), found.end(),
                            [&](const Entry& a, const Entry& b) { return idOf(a) == idOf(b); }),
                found.end());
    for (Entry& e : found) {
        const auto idStart = uint32_t(m_text.size());
        m_text += idOf(e);
        e.idStart = idStart;
    }
    m_text.squeeze();
    m_entries = std::move(found);
    m_entries.shrink_to_fit();
}

std::optional<QString> PptxVmlIndex::imageRelId(QStringView shapeId) const
{
    const QStringView text(m_text);
    const auto found =
        std::lower_bound(m_entries.begin(), m_entries.end(), shapeId, [&text](const Entry& e, QStringView id) {
            return text.mid(e.idStart, e.idLength).compare(id) < 0;
        });
    if (found == m_entries.end() || text.mid(found->idStart, found->idLength) != shapeId)
        return std::nullopt;
    return text.mid(found->relStart, found->relLength).toString();
}

std::optional<OpcRelationship> PptxLegacyFallback::preview(Package& package,
                                                           const OrderedTextMap<OpcRelationship>& relationships,
                                                           const XElement& element, PptxVmlDrawings& drawings)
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
        auto cached = drawings.indexes.find(vmlName);
        if (cached == drawings.indexes.end()) {
            std::optional<PptxVmlIndex> index;
            if (const std::optional<QString> text = readVmlText(package, vmlName)) {
                index.emplace(*text);
                ++drawings.scans;
            }
            cached = drawings.indexes.emplace(vmlName, std::move(index)).first;
        }
        const std::optional<QString> imageId =
            cached->second ? cached->second->imageRelId(*shapeId) : std::nullopt;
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
