/*
 * Indexes the style elements of a package and answers lookups by family and name, by list name and
 * by inherited attribute. The load calls fill the maps with pointers to the elements, and the
 * lookups read the attributes from those elements when asked. A reference from a document part is
 * resolved through styleOf(), which knows the automatic styles, while inherited() and
 * fontIndependentLines() climb from the style found through style(), which sees common styles
 * only. Loading has to be finished first, since a lookup sees just what is in the maps at that
 * moment.
 */
#include "formats/odp/odf_style_sheet.h"

#include "formats/odp/odf_namespaces.h"
#include "formats/xml/xml_tree.h"

namespace pellavo::formats {

OdfStyle::OdfStyle(const XElement& element, OdfStyleScope scope)
    : element(&element), scope(scope),
      name(element.odfAttr(kOdfStyleNs, u"name").value_or(QString())),
      family(element.odfAttr(kOdfStyleNs, u"family").value_or(QString())),
      parentName(element.odfAttr(kOdfStyleNs, u"parent-style-name"))
{
}

const XElement* OdfStyle::properties(QStringView localName) const
{
    return element->element(kOdfStyleNs, localName);
}

const XElement* OdfStyle::textProperties() const
{
    return properties(u"text-properties");
}

const XElement* OdfStyle::paragraphProperties() const
{
    return properties(u"paragraph-properties");
}

const XElement* OdfStyle::graphicProperties() const
{
    return properties(u"graphic-properties");
}

// U+0000 cannot occur in XML text, so it separates the two parts without ambiguity: "a" with "bc"
// and "ab" with "c" give different keys.
QString OdfStyleSheet::key(QStringView family, QStringView name)
{
    QString result;
    result.reserve(family.size() + 1 + name.size());
    result.append(family);
    result.append(QChar(u'\0'));
    result.append(name);
    return result;
}

void OdfStyleSheet::loadFontFaces(const XElement* container)
{
    if (!container)
        return;
    for (const XElement* face : container->elements(kOdfStyleNs, u"font-face")) {
        const std::optional<QString> name = face->odfAttr(kOdfStyleNs, u"name");
        const std::optional<QString> family = face->odfAttr(kOdfSvgNs, u"font-family");
        // A face lacking either attribute is skipped and does not take the name, so a later
        // complete face of that name can still fill it.
        if (name && family)
            m_fontFaces.putIfAbsent(*name, familyName(*family));
    }
}

void OdfStyleSheet::loadScope(const XElement* container, OdfStyleScope scope)
{
    if (!container)
        return;
    // Styles and list styles have a map per scope. The defaults, page layouts and drawing
    // definitions below share one map across scopes, so there the first loaded wins whatever its
    // scope.
    OdfOrderedMap<OdfStyle>& styles = scope == OdfStyleScope::named        ? m_namedStyles
                                      : scope == OdfStyleScope::stylesAuto ? m_stylesAutoStyles
                                                                           : m_contentAutoStyles;
    OdfOrderedMap<const XElement*>& lists = scope == OdfStyleScope::named        ? m_namedLists
                                            : scope == OdfStyleScope::stylesAuto ? m_stylesAutoLists
                                                                                 : m_contentAutoLists;
    for (const XNodePtr& node : container->childNodes()) {
        const XElement* element = node->tryAs<XElement>();
        if (!element)
            continue;
        const QStringView local = element->localName();
        const bool inDraw = element->namespaceUri() == kOdfDrawNs;
        // Drawing definitions carry their name as draw:name. The other kinds, text:list-style
        // included, carry style:name.
        const std::optional<QString> name = inDraw ? element->odfAttr(kOdfDrawNs, u"name")
                                                   : element->odfAttr(kOdfStyleNs, u"name");
        if (element->namespaceUri() == kOdfStyleNs) {
            if (local == u"style") {
                if (name) {
                    OdfStyle style(*element, scope);
                    // The key is built before the move, which may leave the style's family and
                    // name empty.
                    const QString styleKey = key(style.family, style.name);
                    styles.putIfAbsent(styleKey, std::move(style));
                }
            } else if (local == u"default-style") {
                // A default style is filed by its family, as it has no name of its own.
                m_defaults.putIfAbsent(element->odfAttr(kOdfStyleNs, u"family").value_or(QString()), element);
            } else if (local == u"page-layout" && name) {
                m_pageLayouts.putIfAbsent(*name, element);
            }
        } else if (element->namespaceUri() == kOdfTextNs) {
            if (local == u"list-style" && name)
                lists.putIfAbsent(*name, element);
        } else if (inDraw && name) {
            OdfOrderedMap<const XElement*>* target = local == u"gradient"     ? &m_gradients
                                                     : local == u"opacity"    ? &m_opacities
                                                     : local == u"fill-image" ? &m_fillImages
                                                     : local == u"stroke-dash" ? &m_dashes
                                                     : local == u"marker"     ? &m_markers
                                                                              : nullptr;
            if (target)
                target->putIfAbsent(*name, element);
        }
    }
}

const OdfStyle* OdfStyleSheet::style(QStringView family, const std::optional<QString>& name) const
{
    if (!name)
        return nullptr;
    return m_namedStyles.find(key(family, *name));
}

// A common style and an automatic style may share a name, and the automatic one of the asking part
// hides the common one. Automatic styles of the other part are not consulted, since the same name
// there can mean a different style.
const OdfStyle* OdfStyleSheet::styleOf(QStringView family, const std::optional<QString>& name,
                                       bool inContent) const
{
    if (!name || name->isEmpty())
        return nullptr;
    const QString styleKey = key(family, *name);
    const OdfOrderedMap<OdfStyle>& automatic = inContent ? m_contentAutoStyles : m_stylesAutoStyles;
    if (const OdfStyle* found = automatic.find(styleKey))
        return found;
    return m_namedStyles.find(styleKey);
}

const XElement* OdfStyleSheet::definition(const OdfOrderedMap<const XElement*>& map,
                                          const std::optional<QString>& name)
{
    if (!name)
        return nullptr;
    // The map holds pointers, so find() returns a pointer to a pointer: null means no such key,
    // and otherwise one dereference gives the element.
    const XElement* const* found = map.find(*name);
    return found ? *found : nullptr;
}

const XElement* OdfStyleSheet::listStyleOf(const std::optional<QString>& name, bool inContent) const
{
    if (!name || name->isEmpty())
        return nullptr;
    if (const XElement* found = definition(inContent ? m_contentAutoLists : m_stylesAutoLists, name))
        return found;
    return definition(m_namedLists, name);
}

// The nearest style that carries the attribute wins, even with an empty value, because the test is
// for presence and not for content.
std::optional<QString> OdfStyleSheet::inherited(const OdfStyle* style, QStringView propertiesName,
                                                const QString& namespaceUri, QStringView localName) const
{
    const QString family = style ? style->family : QStringLiteral("graphic");
    const OdfStyle* current = style;
    // The limit also ends chains that loop: if A names B as its parent and B names A, the walk
    // stops after 64 visits and goes on to the default style.
    for (int visited = 0; current && visited < kMaxChain; ++visited) {
        if (std::optional<QString> value = odfAttrOf(current->properties(propertiesName), namespaceUri, localName))
            return value;
        // The parent is sought in the current style's own family, so a chain never crosses
        // families.
        current = this->style(current->family, current->parentName);
    }
    // The family is that of the starting style. A "presentation" style therefore ends at the
    // "graphic" default, even if a default for "presentation" was loaded.
    const XElement* fallback =
        definition(m_defaults, family == u"presentation" ? QStringLiteral("graphic") : family);
    return odfAttrOf(odfChildOf(fallback, kOdfStyleNs, propertiesName), namespaceUri, localName);
}

// Unlike inherited(), this stops short of the default style, so the caller can tell "nobody says"
// from an explicit false and ask elsewhere. The first style that carries the attribute decides,
// and a text other than "true" counts as false.
std::optional<bool> OdfStyleSheet::fontIndependentLines(const OdfStyle* paragraphStyle) const
{
    const OdfStyle* current = paragraphStyle;
    for (int visited = 0; current && visited < kMaxChain; ++visited) {
        if (const auto independent =
                odfAttrOf(current->paragraphProperties(), kOdfStyleNs, u"font-independent-line-spacing"))
            return *independent == u"true";
        current = style(current->family, current->parentName);
    }
    return std::nullopt;
}

bool OdfStyleSheet::shapeFontIndependentLines(const OdfStyle* textStyle, const OdfStyle* shapeStyle) const
{
    // A null text style gives no answer here and falls through to the shape's chain. An explicit
    // false is an answer and ends the search.
    if (const std::optional<bool> own = fontIndependentLines(textStyle))
        return *own;
    // An absent value compares unequal to "true", so the result is false when the chain and the
    // default are both silent.
    return inherited(shapeStyle, u"paragraph-properties", kOdfStyleNs, u"font-independent-line-spacing") == u"true";
}

// For example, the list 'Noto Sans', Arial is cut at the comma, trimmed and stripped of its
// quotes, giving Noto Sans.
QString OdfStyleSheet::familyName(QStringView familyList)
{
    const qsizetype comma = familyList.indexOf(u',');
    const QStringView first = (comma < 0 ? familyList : familyList.left(comma)).trimmed();
    // front() and back() need a non-empty view, and a lone quote would otherwise match itself as
    // both opening and closing mark.
    if (first.size() < 2)
        return first.toString();
    const QChar open = first.front();
    // Quotes are removed only as a matching pair; a name with a quote at one end is returned as it
    // is.
    if ((open == u'\'' || open == u'"') && first.back() == open)
        return first.mid(1, first.size() - 2).toString();
    return first.toString();
}

} // namespace pellavo::formats
