// Style sheets made from small style XML, as the ODP reader loads them.
#pragma once

#include "formats/odp/odf_namespaces.h"
#include "formats/odp/odf_style_sheet.h"
#include "formats/xml/xml_part.h"

#include <QString>

#include <optional>
#include <stdexcept>

namespace pellavo::formats::testing {

// The namespace declarations of an ODF part root.
inline QString odfNamespaceDeclarations()
{
    // No table prefix is declared here, so a snippet that holds table elements has to declare it
    // itself. The string ends without a space, and callers close the root tag right after it.
    return QStringLiteral(
        "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
        "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
        "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
        "xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\" "
        "xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\" "
        "xmlns:svg=\"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0\" "
        "xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
        "xmlns:presentation=\"urn:oasis:names:tc:opendocument:xmlns:presentation:1.0\" "
        "xmlns:loext=\"urn:org:documentfoundation:names:experimental:office:xmlns:loext:1.0\" "
        "xmlns:pellavo=\"urn:quorvane:names:pellavo:1.0\"");
}

// The XML of the containers of styles.xml and content.xml; an empty text
// leaves the container out.
struct OdfStyleXml {
    // Each field is the raw inner XML of one container. The empty initialisers let a test name
    // just the fields it needs, as in OdfStyleXml{.named = ...}.
    QString stylesFontFaces{};
    QString named{};
    QString stylesAuto{};
    QString contentFontFaces{};
    QString contentAuto{};
};

// Two parsed parts and the sheet loaded from them in the reader's order.
class OdfSheetFixture {
public:
    // Both parts are parsed in the initialiser list, so their roots exist before the body loads
    // the sheet from them.
    explicit OdfSheetFixture(const OdfStyleXml& xml)
        : m_styles(XmlPart::parse(QStringLiteral("styles.xml"),
                                  (QStringLiteral("<office:document-styles ") + odfNamespaceDeclarations() + u'>'
                                   + container(QStringLiteral("font-face-decls"), xml.stylesFontFaces)
                                   + container(QStringLiteral("styles"), xml.named)
                                   + container(QStringLiteral("automatic-styles"), xml.stylesAuto)
                                   + QStringLiteral("</office:document-styles>"))
                                      .toUtf8())),
          m_content(XmlPart::parse(QStringLiteral("content.xml"),
                                   (QStringLiteral("<office:document-content ") + odfNamespaceDeclarations()
                                    + u'>' + container(QStringLiteral("font-face-decls"), xml.contentFontFaces)
                                    + container(QStringLiteral("automatic-styles"), xml.contentAuto)
                                    + QStringLiteral("</office:document-content>"))
                                       .toUtf8()))
    {
        // A container left out of the XML comes back from element() as null, which loadFontFaces()
        // and loadScope() accept as nothing to load.
        const XElement* styles = m_styles.root();
        const XElement* content = m_content.root();
        // The order decides duplicates, since the first definition of a font name stays: with F1
        // in both parts, the family from styles.xml is the one kept.
        m_sheet.loadFontFaces(styles->element(kOdfOfficeNs, u"font-face-decls"));
        m_sheet.loadFontFaces(content->element(kOdfOfficeNs, u"font-face-decls"));
        // Common styles go in before the automatic ones. For definitions shared by the whole
        // sheet, such as gradients, the first container to name one keeps it, so another order
        // would change the results.
        m_sheet.loadScope(styles->element(kOdfOfficeNs, u"styles"), OdfStyleScope::named);
        m_sheet.loadScope(styles->element(kOdfOfficeNs, u"automatic-styles"), OdfStyleScope::stylesAuto);
        m_sheet.loadScope(content->element(kOdfOfficeNs, u"automatic-styles"), OdfStyleScope::contentAuto);
    }
    // Common styles only.
    explicit OdfSheetFixture(const QString& named) : OdfSheetFixture(OdfStyleXml{.named = named}) {}

    // The sheet hands out pointers to elements of the two parts, so nothing taken from it may be
    // used after the fixture is gone.
    [[nodiscard]] const OdfStyleSheet& sheet() const { return m_sheet; }

    // A common style that must exist.
    [[nodiscard]] const OdfStyle& named(const QString& family, const QString& name) const
    {
        // Throwing turns a mistyped name into a clear test error, where a null pointer would be
        // dereferenced by the callers that take a reference.
        const OdfStyle* style = m_sheet.style(family, name);
        if (!style)
            throw std::logic_error("no such style in the fixture");
        return *style;
    }
    [[nodiscard]] const OdfStyle& graphic(const QString& name) const { return named(QStringLiteral("graphic"), name); }

private:
    static QString container(const QString& name, const QString& body)
    {
        // An empty body yields no element at all, so a test cannot build an empty container this
        // way. A body "<x/>" for "styles" gives <office:styles><x/></office:styles>.
        if (body.isEmpty())
            return {};
        return QStringLiteral("<office:") + name + u'>' + body + QStringLiteral("</office:") + name + u'>';
    }

    // The parts stand before the sheet so that they are destroyed after it, as the sheet refers to
    // their elements.
    XmlPart m_styles;
    XmlPart m_content;
    OdfStyleSheet m_sheet;
};

// One element parsed from a snippet with the ODF prefixes declared on it;
// the part stays alive with the fixture.
class OdfElementFixture {
public:
    explicit OdfElementFixture(const QString& element)
        : m_part(XmlPart::parse(QStringLiteral("content.xml"),
                                (QStringLiteral("<office:document-content ") + odfNamespaceDeclarations() + u'>'
                                 + element + QStringLiteral("</office:document-content>"))
                                    .toUtf8()))
    {
    }
    // Gives the first child element of the root, so further elements in the snippet are not
    // reached from here directly. The pointer is valid while the fixture lives.
    [[nodiscard]] const XElement* element() const { return m_part.root()->firstElement(); }

private:
    XmlPart m_part;
};

} // namespace pellavo::formats::testing
