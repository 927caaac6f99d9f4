#include "render/vector/svg_sanitizer.h"

#include "model/media/image_format.h"
#include "render/decode/raster_decoder.h"
#include "render/vector/svg_dash_budget.h"
#include "render/vector/svg_find.h"
#include "render/vector/svg_text_scan.h"
#include "render/vector/svg_xml.h"

#include <QImage>

#include <array>
#include <charconv>
#include <cmath>
#include <span>

namespace pellavo::render {

namespace {

constexpr QStringView kSvgNamespace = u"http://www.w3.org/2000/svg"_view;

constexpr std::array<QStringView, 28> kAllowedElements = {
    u"svg"_view,      u"g"_view,        u"defs"_view,     u"symbol"_view,         u"use"_view,
    u"title"_view,    u"desc"_view,     u"metadata"_view, u"path"_view,           u"rect"_view,
    u"circle"_view,   u"ellipse"_view,  u"line"_view,     u"polyline"_view,       u"polygon"_view,
    u"text"_view,     u"tspan"_view,    u"textPath"_view, u"linearGradient"_view, u"radialGradient"_view,
    u"stop"_view,     u"pattern"_view,  u"clipPath"_view, u"mask"_view,           u"marker"_view,
    u"image"_view,    u"style"_view,    u"switch"_view};

bool allowedElementName(QStringView name)
{
    // Most names differ in length from most allowed ones: those are never compared.
    for (const QStringView allowed : kAllowedElements) {
        if (svgSameText(allowed, name))
            return true;
    }
    return false;
}

// Where a document type declaration the text may keep ends, or the refusal.
struct SvgDoctype {
    bool refused = false;
    qsizetype begin = -1; // -1: none to delete
    qsizetype end = -1;
};

// The first "<!DOCTYPE ... >" (any case) that closes, with an internal subset in
// square brackets or without one. Linear: the search for a closing "]" and ">" moves
// only forward from one candidate to the next.
SvgDoctype findDoctype(const QString& text)
{
    static constexpr QStringView keyword = u"<!DOCTYPE"_view;
    const qsizetype n = text.size();
    // The last search for the "]" that closes a subset: where it started, and the
    // "]" it found with the end of the "\s*>" after it (-1: none up to the end).
    qsizetype searchedFrom = -1;
    qsizetype bracket = -1;
    qsizetype closeEnd = -1;
    auto subsetEnd = [&](qsizetype from) -> qsizetype {
        if (searchedFrom >= 0 && from >= searchedFrom && (bracket < 0 || from <= bracket))
            return closeEnd;
        searchedFrom = from;
        bracket = closeEnd = -1;
        for (qsizetype k = from; k < n; ++k) {
            if (text[k] != u']')
                continue;
            const qsizetype gt = SvgTextScan::skipSpace(text, k + 1);
            if (gt < n && text[gt] == u'>') {
                bracket = k;
                closeEnd = gt + 1;
                break;
            }
        }
        return closeEnd;
    };
    // Every declaration starts with "<!": a search for the exclamation mark, rare
    // in pictures, finds the candidates, and the keyword is compared only there.
    bool doctypeSeen = false;
    bool entitySeen = false;
    const char16_t* units = reinterpret_cast<const char16_t*>(text.constData());
    qsizetype i = 0;
    while ((i = svgFindFirstOf<u'!'>(units, i + 1, n)) < n) {
        --i; // at the "<" that must precede it
        const QStringView here = QStringView(text).mid(i);
        if (here[0] != u'<') {
            ++i;
            continue;
        }
        entitySeen = entitySeen || here.startsWith(u"<!ENTITY"_view);
        if (!here.startsWith(keyword, Qt::CaseInsensitive)) {
            ++i;
            continue;
        }
        doctypeSeen = true;
        qsizetype j = i + keyword.size();
        while (j < n && text[j] != u'>' && text[j] != u'[')
            ++j;
        if (j >= n)
            break;
        if (text[j] == u'>')
            return SvgDoctype{false, i, j + 1};
        if (subsetEnd(j + 1) >= 0)
            return SvgDoctype{true, -1, -1};
        ++i;
    }
    if (doctypeSeen || entitySeen)
        return SvgDoctype{true, -1, -1};
    return SvgDoctype{};
}

QString svgPixelText(double value)
{
    char buffer[400];
    const bool integral = value == std::floor(value);
    const auto result = integral ? std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed)
                                 : std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 3);
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

const QStringList& rootUnits()
{
    static const QStringList units{QStringLiteral("px"), QStringLiteral("pt"), QStringLiteral("pc"), QStringLiteral("mm"), QStringLiteral("cm"), QStringLiteral("in"), QStringLiteral("%")};
    return units;
}

double rootUnitFactor(QStringView unit)
{
    if (unit.isEmpty() || unit == u"px"_view)
        return 1.0;
    if (unit == u"pt"_view)
        return 1.3333333333333333;
    if (unit == u"pc"_view)
        return 16.0;
    if (unit == u"mm"_view)
        return 3.7795275590551185;
    if (unit == u"cm"_view)
        return 37.79527559055118;
    return 96.0; // in
}

// The root's size attribute in pixels, rewritten without unit; removed when unusable.
std::optional<double> rootPixels(SvgXmlDocument& document, QStringView name)
{
    constexpr SvgNodeId root = SvgXmlDocument::kRoot;
    const QStringView* text = document.attribute(root, name);
    if (!text)
        return std::nullopt;
    const auto length = SvgTextScan::length(*text, false, rootUnits());
    if (length && length->unit != u"%"_view) {
        const double value = length->number * rootUnitFactor(length->unit);
        if (std::isfinite(value) && value > 0) {
            document.setAttribute(root, name, svgPixelText(value));
            return value;
        }
    }
    document.removeAttribute(root, name);
    return std::nullopt;
}

// Whether text, lowercased, starts with `lower` (ASCII lowercase letters).
// No character outside ASCII lowercases to one of the letters the rules look
// for, so comparing ASCII letters without case is the same as lowercasing
// the whole name first, without making a lowercased copy of every name.
bool lowerStartsWith(QStringView text, QStringView lower)
{
    if (text.size() < lower.size())
        return false;
    for (qsizetype i = 0; i < lower.size(); ++i) {
        char16_t c = text[i].unicode();
        if (c >= u'A' && c <= u'Z')
            c = char16_t(c + (u'a' - u'A'));
        if (c != lower[i].unicode())
            return false;
    }
    return true;
}

bool lowerEquals(QStringView text, QStringView lower)
{
    return text.size() == lower.size() && lowerStartsWith(text, lower);
}

// Whether the text holds "url(" in any case, or a backslash that could spell it.
// Most attribute values hold neither; only their parentheses are looked at.
bool mayHoldUrl(QStringView text)
{
    const qsizetype n = text.size();
    const char16_t* p = text.utf16();
    for (qsizetype i = 0; (i = svgFindFirstOf<u'\\', u'('>(p, i, n)) < n; ++i) {
        if (p[i] == u'\\')
            return true;
        if (i >= 3 && (p[i - 3] | 0x20) == u'u' && (p[i - 2] | 0x20) == u'r' && (p[i - 1] | 0x20) == u'l')
            return true;
    }
    return false;
}

// The event and url() rules shared by the root and every element below it.
void cleanAttributes(SvgXmlDocument& document, SvgNodeId element, bool isRoot)
{
    const std::span<SvgXmlAttribute> attributes = document.attributesOf(element);
    // Kept attributes move down over removed ones: one pass, whatever is removed.
    auto kept = attributes.begin();
    for (auto it = attributes.begin(); it != attributes.end(); ++it) {
        const QStringView name = it->localName();
        const bool href = lowerEquals(name, u"href"_view);
        if (lowerStartsWith(name, u"on"_view) || (!isRoot && href && !SvgTextScan::keepReference(it->value)))
            continue;
        if ((isRoot || !href) && mayHoldUrl(it->value)) {
            QString rewritten = SvgTextScan::rewriteUrls(it->value);
            if (rewritten != it->value)
                it->value = document.keep(std::move(rewritten));
        }
        if (kept != it)
            *kept = *it;
        ++kept;
    }
    document.node(element).attributeCount = uint32_t(kept - attributes.begin());
}

class SvgCleaner {
public:
    explicit SvgCleaner(SvgXmlDocument& document) : m_doc(document) {}

    bool allowedElement(const SvgXmlNode& element)
    {
        const QStringView uri = element.namespaceUri;
        // Elements of one namespace share the characters of its declaration: once
        // one has been compared, the others are known by where their characters are.
        if (!uri.isEmpty() && (uri.data() != m_svgUri || uri.size() != kSvgNamespace.size())) {
            if (uri != kSvgNamespace)
                return false;
            m_svgUri = uri.data();
        }
        return allowedElementName(element.localName());
    }

    void cleanContent(SvgNodeId element)
    {
        const bool inStyle = m_doc.node(element).localName() == u"style"_view;
        SvgNodeId previous = kSvgNoNode;
        SvgNodeId child = m_doc.node(element).firstChild;
        while (child != kSvgNoNode) {
            const SvgXmlNode& c = m_doc.node(child);
            const SvgNodeId next = c.next;
            bool keep = true;
            switch (c.kind) {
            case SvgXmlNode::Kind::comment:
            case SvgXmlNode::Kind::instruction: keep = false; break;
            case SvgXmlNode::Kind::cdata: keep = inStyle; break;
            case SvgXmlNode::Kind::text: break;
            case SvgXmlNode::Kind::element: keep = allowedElement(c) && cleanElement(child); break;
            }
            if (keep)
                previous = child;
            else
                m_doc.removeChild(previous, child);
            child = next;
        }
    }

private:
    // False when the element is to go.
    bool cleanElement(SvgNodeId element)
    {
        cleanAttributes(m_doc, element, false);
        const QStringView name = m_doc.node(element).localName();
        if (name == u"image"_view) {
            const QStringView* href = nullptr;
            for (const SvgXmlAttribute& a : m_doc.attributesOf(element)) {
                if (svgLocalNameIs(a.qualifiedName, u"href"_view)) {
                    href = &a.value;
                    break;
                }
            }
            if (!href)
                return false;
            const int64_t left = std::min(SvgSanitizer::kMaxImagePixels, SvgSanitizer::kMaxTotalImagePixels - m_pixels);
            const auto pixels = SvgSanitizer::embeddedImagePixels(*href, left);
            if (!pixels || *pixels > SvgSanitizer::kMaxImagePixels ||
                m_pixels + *pixels > SvgSanitizer::kMaxTotalImagePixels)
                return false;
            m_pixels += *pixels;
        }
        if (name == u"style"_view) {
            cleanStyle(element);
            return true;
        }
        cleanContent(element);
        return true;
    }

    // A style sheet keeps only its text: anything else inside it (elements,
    // comments, instructions) would pass uncleaned, so it is folded into one text
    // node with the rest.
    void cleanStyle(SvgNodeId element)
    {
        const QString text = m_doc.deepText(element);
        QString cleaned = SvgTextScan::rewriteUrls(SvgTextScan::removeImports(text));
        bool onlyText = true;
        for (SvgNodeId c = m_doc.node(element).firstChild; c != kSvgNoNode; c = m_doc.node(c).next) {
            const SvgXmlNode::Kind kind = m_doc.node(c).kind;
            onlyText = onlyText && (kind == SvgXmlNode::Kind::text || kind == SvgXmlNode::Kind::cdata);
        }
        if (cleaned == text && onlyText)
            return;
        m_doc.replaceChildrenWithText(element, std::move(cleaned));
    }

    SvgXmlDocument& m_doc;
    int64_t m_pixels = 0;
    const QChar* m_svgUri = nullptr; // characters already found to be the SVG namespace
};

} // namespace

QString svgRefusalName(SvgRefusal reason)
{
    switch (reason) {
    case SvgRefusal::tooLarge: return QStringLiteral("tooLarge");
    case SvgRefusal::internalDoctype: return QStringLiteral("internalDoctype");
    case SvgRefusal::notXml: return QStringLiteral("notXml");
    case SvgRefusal::notSvg: return QStringLiteral("notSvg");
    case SvgRefusal::tooManyElements: return QStringLiteral("tooManyElements");
    case SvgRefusal::tooDeep: return QStringLiteral("tooDeep");
    }
    return QString();
}

QString toString(SvgRefusal reason)
{
    return QStringLiteral("SvgRefusal.") + svgRefusalName(reason);
}

SvgRefused::SvgRefused(SvgRefusal reason) : m_reason(reason), m_what(toString().toStdString()) {}

QString SvgRefused::toString() const
{
    return QStringLiteral("SvgRefused(") + svgRefusalName(m_reason) + u')';
}

std::optional<int64_t> SvgSanitizer::embeddedImagePixels(QStringView href, int64_t pixelsLeft)
{
    // ^\s*data:image/<type>;base64,
    qsizetype i = SvgTextScan::skipSpace(href, 0);
    constexpr QStringView head = u"data:image/"_view;
    if (!href.mid(i).startsWith(head, Qt::CaseInsensitive))
        return std::nullopt;
    i += head.size();
    const qsizetype typeStart = i;
    while (i < href.size()) {
        const QChar c = href[i];
        if (!((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'.' ||
              c == u'+' || c == u'-'))
            break;
        ++i;
    }
    constexpr QStringView base64 = u";base64,"_view;
    if (i == typeStart || !href.mid(i).startsWith(base64, Qt::CaseInsensitive))
        return std::nullopt;
    QByteArray encoded;
    encoded.reserve(href.size() - i);
    for (const QChar c : href.mid(i + base64.size())) {
        if (SvgTextScan::isSpace(c))
            continue;
        if (c.unicode() > 0x7f)
            return std::nullopt;
        encoded += char(c.unicode());
    }
    const auto decoded =
        QByteArray::fromBase64Encoding(encoded, QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    const QByteArray& bytes = decoded.decoded;
    if (const auto declared = RasterDecoder::naturalSize(bytes))
        if (const int64_t pixels = int64_t(declared->width()) * declared->height(); pixels > pixelsLeft)
            return pixels;
    try {
        const QImage image = RasterDecoder::decode(bytes, RasterDecoder::kNaturalSide);
        if (image.isNull())
            return std::nullopt;
        return int64_t(image.width()) * image.height();
    } catch (const std::exception&) {
        // Not a raster format, or it does not decode: the picture has no size.
        return std::nullopt;
    }
}

SvgSanitized SvgSanitizer::sanitize(const QByteArray& bytes)
{
    if (bytes.size() > kMaxBytes)
        throw SvgRefused(SvgRefusal::tooLarge);
    QString text = QString::fromUtf8(bytes);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);

    const SvgDoctype doctype = findDoctype(text);
    if (doctype.refused)
        throw SvgRefused(SvgRefusal::internalDoctype);
    if (doctype.begin >= 0)
        text.remove(doctype.begin, doctype.end - doctype.begin);

    SvgXmlRead read = SvgXml::read(text, kMaxElements, kMaxDepth);
    if (!read.document)
        throw SvgRefused(SvgRefusal::notXml);
    SvgXmlDocument& document = *read.document;
    constexpr SvgNodeId root = SvgXmlDocument::kRoot;
    if (document.node(root).localName() != u"svg"_view)
        throw SvgRefused(SvgRefusal::notSvg);
    if (read.limit == SvgXmlRead::Limit::tooManyElements)
        throw SvgRefused(SvgRefusal::tooManyElements);
    if (read.limit == SvgXmlRead::Limit::tooDeep)
        throw SvgRefused(SvgRefusal::tooDeep);

    cleanAttributes(document, root, true);
    SvgCleaner(document).cleanContent(root);

    const auto width = rootPixels(document, u"width"_view);
    const auto height = rootPixels(document, u"height"_view);
    if (!document.attribute(root, u"viewBox"_view) && width && height)
        document.setAttribute(root, u"viewBox"_view,
                              QStringLiteral("0 0 ") + svgPixelText(*width) + u' ' + svgPixelText(*height));

    SvgDashBudget::apply(document);
    return SvgSanitized{SvgXml::write(document)};
}

} // namespace pellavo::render
