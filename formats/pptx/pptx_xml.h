// How every PPTX reader, writer and patcher looks at the XML of a package.
//
// Elements are matched by namespace URI and local name, never by the prefix a
// part happens to use, so a file that binds other prefixes reads the same. URIs
// are compared exactly: only the Transitional vocabulary is matched (Strict
// packages are refused before any part is read, so their URIs never count).
//
// The attribute lookups (XElement::attr, XElement::relationshipAttr) and
// XElement::descendants live on the element itself (xml_tree.h).
#pragma once

#include "formats/xml/xml_tree.h"

#include <QString>
#include <QStringView>

#include <cstdint>
#include <functional>
#include <optional>
#include <span>

namespace pellavo::formats {

// Namespace URIs, named after the prefix we bind when writing them ourselves
// (or the conventional one for those we never bind).
struct PptxNamespaces {
    static inline const QString p = QStringLiteral("http://schemas.openxmlformats.org/presentationml/2006/main");
    static inline const QString a = QStringLiteral("http://schemas.openxmlformats.org/drawingml/2006/main");
    static inline const QString r =
        QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships");
    static inline const QString mc = QStringLiteral("http://schemas.openxmlformats.org/markup-compatibility/2006");
    static inline const QString c = QStringLiteral("http://schemas.openxmlformats.org/drawingml/2006/chart");
    // Never bound by us (dgm by convention).
    static inline const QString dgm = QStringLiteral("http://schemas.openxmlformats.org/drawingml/2006/diagram");
    // Never bound: only the graphic-data kind of a table frame.
    static inline const QString table = QStringLiteral("http://schemas.openxmlformats.org/drawingml/2006/table");
    // Never bound: only the graphic-data kind of an embedded-object frame.
    static inline const QString ole = QStringLiteral("http://schemas.openxmlformats.org/presentationml/2006/ole");
    static inline const QString p14 = QStringLiteral("http://schemas.microsoft.com/office/powerpoint/2010/main");
    static inline const QString p15 = QStringLiteral("http://schemas.microsoft.com/office/powerpoint/2012/main");
    static inline const QString p159 = QStringLiteral("http://schemas.microsoft.com/office/powerpoint/2015/09/main");
    static inline const QString a14 = QStringLiteral("http://schemas.microsoft.com/office/drawing/2010/main");
    static inline const QString a16 = QStringLiteral("http://schemas.microsoft.com/office/drawing/2014/main");
    static inline const QString asvg = QStringLiteral("http://schemas.microsoft.com/office/drawing/2016/SVG/main");
    static inline const QString adec = QStringLiteral("http://schemas.microsoft.com/office/drawing/2017/decorative");
    // Never bound (dsp by convention): diagram drawing parts.
    static inline const QString dsp = QStringLiteral("http://schemas.microsoft.com/office/drawing/2008/diagram");
    static inline const QString dc = QStringLiteral("http://purl.org/dc/elements/1.1/");
    static inline const QString dcterms = QStringLiteral("http://purl.org/dc/terms/");
    static inline const QString cp =
        QStringLiteral("http://schemas.openxmlformats.org/package/2006/metadata/core-properties");
    static inline const QString pellavo = QStringLiteral("urn:quorvane:names:pellavo:1.0");

    // The prefixes we bind when writing, with their URIs (namespaces we never
    // bind are not listed).
    [[nodiscard]] static std::span<const XPrefixBinding> writtenPrefixes();
};

// Relationship types reading follows by type (whole type URIs, compared exactly,
// except where a test goes by the ending).
struct PptxRelationshipTypes {
    static inline const QString notesMaster =
        QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships/notesMaster");
    static inline const QString viewProps =
        QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships/viewProps");
    static inline const QString tableStyles =
        QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships/tableStyles");
    static inline const QString slideLayout =
        QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships/slideLayout");
    static inline const QString notesSlide =
        QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships/notesSlide");
    static inline const QString comments =
        QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships/comments");
    static inline const QString theme =
        QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships/theme");
    static inline const QString coreProperties =
        QStringLiteral("http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties");
    static inline const QString diagramDrawing =
        QStringLiteral("http://schemas.microsoft.com/office/2007/relationships/diagramDrawing");
    // Written by the package generator as well.
    static inline const QString officeDocument =
        QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument");
    static inline const QString extendedProperties =
        QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships/extended-properties");
    static inline const QString thumbnail =
        QStringLiteral("http://schemas.openxmlformats.org/package/2006/relationships/metadata/thumbnail");
    static inline const QString slideMaster =
        QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships/slideMaster");
    static inline const QString slide =
        QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships/slide");
    static inline const QString image =
        QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships/image");
    static inline const QString hyperlink =
        QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships/hyperlink");
    static inline const QString video =
        QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships/video");
    static inline const QString audio =
        QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships/audio");
    static inline const QString media = QStringLiteral("http://schemas.microsoft.com/office/2007/relationships/media");
    static inline const QString chart =
        QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships/chart");
    static inline const QString package =
        QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships/package");

    // Comments of any vintage: the type above or any type ending "/comments".
    [[nodiscard]] static bool isComments(QStringView type);
    // The legacy VML drawing of an embedded object: any type ending "/vmlDrawing".
    [[nodiscard]] static bool isVmlDrawing(QStringView type);
};

// The uri of ext elements that reading recognises; every other ext stays in the
// part untouched.
struct PptxExtensionUris {
    static inline const QString guideList = QStringLiteral("{EFAFB233-063F-42B5-8137-9DF3F51BA10A}");
    static inline const QString creationId = QStringLiteral("{FF2B5EF4-FFF2-40B4-BE49-F238E27FC236}");
    static inline const QString decorative = QStringLiteral("{C183D7F6-B498-43B3-948B-1728B52AA6E4}");
    static inline const QString chartLegend = QStringLiteral("{5E1D4C5A-0F15-4A7B-9C3E-4B7E20000018}");
    static inline const QString diagramAnnotation = QStringLiteral("{5E1D4C5A-0F15-4A7B-9C3E-4B7E20000026}");

    // Our own identifiers: "{5E1D4C5A-0F15-4A7B-9C3E-4B7E200000" + two decimal
    // digits + "}" (01 slide number field, 02 date field, 18 chart legend, 26
    // diagram annotation). number must be 0 to 99.
    [[nodiscard]] static QString own(int number);
    // The two-digit number of one of our own identifiers, or none.
    [[nodiscard]] static std::optional<int> ownNumber(QStringView uri);
};

// What a p:graphicFrame holds, told by the uri of its a:graphicData.
enum class GraphicDataKind : uint8_t { table, chart, diagram, oleObject, other };
[[nodiscard]] GraphicDataKind graphicDataKindOf(QStringView uri);

// Children and names. A null element gives none (or false), so lookups chain.

// The first child element in the PresentationML namespace with that local name.
[[nodiscard]] XElement* pChild(const XParent* element, QStringView localName);
// The first child element in the DrawingML namespace with that local name.
[[nodiscard]] XElement* aChild(const XParent* element, QStringView localName);
// The DrawingML child elements with that local name, in document order; lazy.
[[nodiscard]] XElementRange aChildren(const XParent* element, QStringView localName);
[[nodiscard]] bool isP(const XElement* element, QStringView localName);
[[nodiscard]] bool isA(const XElement* element, QStringView localName);

// Visits the elements below `element` in document order, without entering a
// text body or a table: what an object holds besides its text and cells (a
// text of a million runs is never read for it). Stops when visit answers false.
void visitOutsideText(const XElement& element, const std::function<bool(const XElement&)>& visit);
// The same for a slide, layout or master root, without entering its shape
// tree (p:cSld): where its timing lies, plain or wrapped, and what else it
// holds beside its objects.
void visitOutsideShapeTree(const XElement& root, const std::function<bool(const XElement&)>& visit);
// The non-visual properties of any kind of shape: the first PresentationML
// child whose local name begins "nv" (p:nvSpPr, p:nvPicPr, p:nvGrpSpPr ...).
[[nodiscard]] XElement* nonVisualOf(const XElement* element);
// Whether the element has a child element (a null element has none).
[[nodiscard]] inline bool hasElementChild(const XElement* element)
{
    return element && element->firstElement() != nullptr;
}

// A lenient integer: trimmed; a whole integer (optional sign and decimal
// digits, or "0x" and hexadecimal digits) as it is; else a finite decimal real
// of magnitude at most 9e15, rounded halves away from zero; else none.
// Locale-free.
[[nodiscard]] std::optional<int64_t> parseLooseInt(std::optional<QStringView> text);

// A plain decimal real, exactly as written (no blanks): optional sign, digits
// with an optional fraction, optional exponent; "NaN", "Infinity", hexadecimal
// and out-of-range magnitudes give none. Locale-free.
[[nodiscard]] std::optional<double> readDecimalReal(QStringView text);

// ASCII digits only: values in the file are never localised.
[[nodiscard]] inline bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}
[[nodiscard]] inline bool isHexDigit(QChar c)
{
    return isAsciiDigit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// The key under which the notes text of a slide is anchored: "notes:" + id.
[[nodiscard]] QString notesKey(QStringView slideId);
inline constexpr QStringView kNotesKeyPrefix = u"notes:";

} // namespace pellavo::formats
