// How a reader that knows only ODF lists a paragraph of a saved package: how
// many text:list elements hold it, whether as an item (which shows a label) or
// a header, and the label the list style in force gives that level. Tests
// compare a paragraph with its neighbour this way, without this program's
// reader between them.
#pragma once

#include "formats/odp/odf_namespaces.h"
#include "formats/package/package.h"
#include "formats/xml/xml_part.h"
#include "formats/xml/xml_tree.h"

#include <QString>

#include <map>
#include <memory>
#include <optional>
#include <string>

namespace pellavo::formats::testing {

struct OdfListing {
    int depth = 0;     // text:list elements between the paragraph and its text box
    bool item = false; // in a text:list-item, not a text:list-header
    QString label;     // "bullet" and the character, "number" and the format; empty without a list style

    bool operator==(const OdfListing&) const = default;
    [[nodiscard]] std::string toString() const
    {
        return QStringLiteral("depth %1, %2, label \"%3\"")
            .arg(depth)
            .arg(item ? QStringLiteral("item") : QStringLiteral("header"), label)
            .toStdString();
    }
};

// The paragraphs and list styles of a package's content.xml and styles.xml.
class OdfListReading {
public:
    explicit OdfListReading(Package& package)
    {
        m_content = std::make_unique<XmlPart>(package.readXml(u"content.xml"));
        if (package.contains(u"styles.xml"))
            m_styles = std::make_unique<XmlPart>(package.readXml(u"styles.xml"));
        // The automatic styles of content.xml first: they are the ones its lists name.
        collect(m_content->root(), u"automatic-styles");
        if (m_styles) {
            collect(m_styles->root(), u"automatic-styles");
            collect(m_styles->root(), u"styles");
        }
    }

    // The first text:p or text:h of content.xml whose text is `text`, or null.
    [[nodiscard]] const XElement* paragraph(const QString& text) const
    {
        for (const XElement* element : m_content->root()->descendants())
            if (isParagraph(*element) && element->text() == text)
                return element;
        return nullptr;
    }

    // The paragraph before this one in its text box, or null.
    [[nodiscard]] static const XElement* before(const XElement& paragraph)
    {
        const XElement* previous = nullptr;
        for (const XElement* element : container(paragraph).descendants()) {
            if (element == &paragraph)
                return previous;
            if (isParagraph(*element))
                previous = element;
        }
        return nullptr;
    }

    // The outermost text:list holding the paragraph, or null: two paragraphs
    // of one list are counted on together.
    [[nodiscard]] static const XElement* outermostList(const XElement& paragraph)
    {
        const XElement* out = nullptr;
        const XElement& box = container(paragraph);
        for (XParent* up = paragraph.parent(); up && up != &box; up = up->parent())
            if (up->as<XElement>().isNamed(kOdfTextNs, u"list"))
                out = &up->as<XElement>();
        return out;
    }

    [[nodiscard]] OdfListing listing(const XElement& paragraph) const
    {
        OdfListing out;
        bool decided = false;
        // A list without a style name takes the style of the list around it.
        std::optional<QString> style;
        const XElement& box = container(paragraph);
        for (XParent* up = paragraph.parent(); up && up != &box; up = up->parent()) {
            const XElement& element = up->as<XElement>();
            if (!decided && (element.isNamed(kOdfTextNs, u"list-item") || element.isNamed(kOdfTextNs, u"list-header"))) {
                out.item = element.isNamed(kOdfTextNs, u"list-item");
                decided = true;
            }
            if (element.isNamed(kOdfTextNs, u"list")) {
                ++out.depth;
                if (!style)
                    style = element.odfAttr(kOdfTextNs, u"style-name");
            }
        }
        const auto found = style ? m_listStyles.find(*style) : m_listStyles.end();
        if (found == m_listStyles.end())
            return out;
        for (const XNodePtr& node : found->second->childNodes()) {
            const XElement* level = node->tryAs<XElement>();
            if (!level || level->odfAttr(kOdfTextNs, u"level") != QString::number(out.depth))
                continue;
            if (level->isNamed(kOdfTextNs, u"list-level-style-bullet"))
                out.label = QStringLiteral("bullet ") + level->odfAttr(kOdfTextNs, u"bullet-char").value_or(QString());
            else if (level->isNamed(kOdfTextNs, u"list-level-style-number"))
                out.label = QStringLiteral("number ") + level->odfAttr(kOdfStyleNs, u"num-format").value_or(QString());
            else
                out.label = level->localName().toString();
        }
        return out;
    }

private:
    static bool isParagraph(const XElement& element)
    {
        return element.isNamed(kOdfTextNs, u"p") || element.isNamed(kOdfTextNs, u"h");
    }

    // The nearest ancestor outside the text vocabulary: the text box or the shape.
    static const XElement& container(const XElement& paragraph)
    {
        const XElement* at = &paragraph;
        while (at->parent() && at->parent()->is<XElement>()) {
            at = &at->parent()->as<XElement>();
            if (at->namespaceUri() != kOdfTextNs)
                return *at;
        }
        return *at;
    }

    void collect(const XElement* root, QStringView holder)
    {
        const XElement* styles = root ? root->element(kOdfOfficeNs, holder) : nullptr;
        if (!styles)
            return;
        for (const XElement* list : styles->elements(kOdfTextNs, u"list-style"))
            if (const auto name = list->odfAttr(kOdfStyleNs, u"name"))
                m_listStyles.emplace(*name, list);
    }

    std::unique_ptr<XmlPart> m_content;
    std::unique_ptr<XmlPart> m_styles;
    std::map<QString, const XElement*> m_listStyles;
};

} // namespace pellavo::formats::testing
