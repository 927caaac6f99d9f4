// The ODF style sheet of one package, and the readers that turn its styles
// into the model's property sets.
//
// The one idea: a sheet copies nothing out of the styles. It indexes the style
// elements of styles.xml and content.xml by scope, family and name, and every
// reader goes back to the elements, walking the parent chain (at most 64
// styles) and ending at the family's default style. Loading keeps the first
// definition of every key, so the calling order (font faces of styles.xml, of
// content.xml, then office:styles, the automatic styles of styles.xml, those of
// content.xml) decides which of two equal names wins.
//
// Readers are deterministic and free of side effects: ODP patching reads
// existing styles with them and compares the results with the model by value.
// Nothing here throws; an absent or unreadable value leaves its model field
// unset so that the model's cascade supplies it.
//
// The sheet points into the XML trees of its parts; they must outlive it. It
// is filled by the load calls and only read afterwards, from one thread.
#pragma once

#include "model/base/ref.h"
#include "model/style/arrow_head.h"
#include "model/style/color_map.h"
#include "model/style/dash.h"
#include "model/style/theme_colors.h"

#include <QHashFunctions> // std::hash<QString>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <unordered_map>
#include <utility>

namespace pellavo::model {
class Fill;
class FontRef;
class GradientFill;
struct AppearanceProps;
struct BodyProps;
struct DocumentDefaults;
struct ParagraphProps;
struct RunProps;
struct TextLevelStyle;
struct TextSpacing;
enum class TextCaps : uint8_t;
enum class TextVertical : uint8_t;
} // namespace pellavo::model

namespace pellavo::formats {

class XElement;

// Where a style element was loaded from; the order is fixed.
enum class OdfStyleScope : uint8_t {
    named,       // office:styles of styles.xml (common styles)
    stylesAuto,  // office:automatic-styles of styles.xml
    contentAuto, // office:automatic-styles of content.xml
};

// One style:style or style:default-style element.
struct OdfStyle {
    const XElement* element = nullptr; // never null for a loaded style
    OdfStyleScope scope = OdfStyleScope::named;
    QString name;                      // style:name, "" when absent
    QString family;                    // style:family, "" when absent
    std::optional<QString> parentName; // style:parent-style-name

    OdfStyle(const XElement& element, OdfStyleScope scope);

    // The first child in the style namespace with that local name, or null.
    [[nodiscard]] const XElement* properties(QStringView localName) const;
    [[nodiscard]] const XElement* textProperties() const;
    [[nodiscard]] const XElement* paragraphProperties() const;
    [[nodiscard]] const XElement* graphicProperties() const;
};

// What the property readers need besides the sheet. The default value (no
// theme colours, the standard map, no media function) is valid: readers then
// give fixed colours only and no picture fills.
struct OdfStyleContext {
    std::optional<model::ThemeColors> themeColors;
    model::ColorMap colorMap;
    // xlink:href of a picture to the id of its media item, or nothing when the
    // picture cannot be taken.
    std::function<std::optional<QString>(const QString& href)> mediaFor;
};

// A map that iterates in insertion order and keeps the first value of a key.
template <class V>
class OdfOrderedMap {
public:
    using Entry = std::pair<QString, V>;

    [[nodiscard]] const V* find(const QString& key) const
    {
        const auto found = m_index.find(key);
        return found == m_index.end() ? nullptr : &m_entries[found->second].second;
    }
    // False, and the map unchanged, when the key is present.
    bool putIfAbsent(const QString& key, V value)
    {
        if (m_index.contains(key))
            return false;
        m_index.emplace(key, m_entries.size());
        m_entries.emplace_back(key, std::move(value));
        return true;
    }
    [[nodiscard]] size_t size() const { return m_entries.size(); }
    [[nodiscard]] bool empty() const { return m_entries.empty(); }
    [[nodiscard]] auto begin() const { return m_entries.begin(); }
    [[nodiscard]] auto end() const { return m_entries.end(); }

private:
    std::deque<Entry> m_entries; // values stay where they are while the map grows
    std::unordered_map<QString, size_t> m_index;
};

// A lookup from attribute local name and namespace to its text.
using OdfAttrLookup = std::function<std::optional<QString>(QStringView localName, const QString& namespaceUri)>;

enum class OdfFontScript : uint8_t { latin, asian, complex };

class OdfStyleSheet {
public:
    OdfStyleSheet() = default;

    // --- Loading ---

    // The style:font-face children of office:font-face-decls; null does nothing.
    void loadFontFaces(const XElement* container);
    // The children of office:styles or office:automatic-styles; null does nothing.
    void loadScope(const XElement* container, OdfStyleScope scope);

    // --- Lookup ---

    // family, U+0000, name.
    [[nodiscard]] static QString key(QStringView family, QStringView name);
    // The common style of that family and name; null for no name. Parent
    // chains go through this lookup only.
    [[nodiscard]] const OdfStyle* style(QStringView family, const std::optional<QString>& name) const;
    // The style an element of content.xml (inContent) or styles.xml refers to:
    // the part's automatic styles first, then the common styles. Null for no
    // or an empty name.
    [[nodiscard]] const OdfStyle* styleOf(QStringView family, const std::optional<QString>& name,
                                          bool inContent) const;
    // The text:list-style of that name by the same rule.
    [[nodiscard]] const XElement* listStyleOf(const std::optional<QString>& name, bool inContent) const;
    // The attribute of the named properties element as the style, its parents
    // (64 styles in all) and then the family's default style give it; the
    // family "presentation", and no style at all, use the default of "graphic".
    // An empty text is a value.
    [[nodiscard]] std::optional<QString> inherited(const OdfStyle* style, QStringView propertiesName,
                                                   const QString& namespaceUri, QStringView localName) const;
    // Whether a paragraph style, or the nearest of its parents that says, sets its
    // lines by the font size rather than by the face (style:font-independent-line-spacing);
    // none when none says.
    [[nodiscard]] std::optional<bool> fontIndependentLines(const OdfStyle* paragraphStyle) const;
    // The same for text in a shape where its own paragraph styles do not say: as the
    // shape's text style says, else its graphic or presentation style's chain, ending
    // in the document's default style (null styles: the default alone).
    [[nodiscard]] bool shapeFontIndependentLines(const OdfStyle* textStyle, const OdfStyle* shapeStyle) const;
    // The first family of a font family list, trimmed and unquoted.
    [[nodiscard]] static QString familyName(QStringView familyList);

    // --- Text, paragraph and body properties ---

    // A style:text-properties element; null gives the empty set.
    [[nodiscard]] model::Ref<model::RunProps> runProps(const XElement* textProperties,
                                                       const OdfStyleContext& context) const;
    // A style:paragraph-properties element; null gives the empty set.
    [[nodiscard]] static model::Ref<model::ParagraphProps> paragraphProps(const XElement* paragraphProperties);
    // From the style's own graphic properties (and its own paragraph
    // properties for the writing mode); the empty set without them.
    [[nodiscard]] model::Ref<model::BodyProps> bodyProps(const OdfStyle& style) const;
    // Paragraph and text properties of the style itself, no parents.
    [[nodiscard]] model::Ref<model::TextLevelStyle> textLevelStyle(const OdfStyle& style,
                                                                   const OdfStyleContext& context) const;
    [[nodiscard]] std::optional<model::FontRef> fontRef(const XElement* textProperties, OdfFontScript script) const;
    // fo:font-size in 1/100 pt; relative sizes give nothing.
    [[nodiscard]] static std::optional<int> fontSize(const XElement* textProperties);
    // fo:letter-spacing in 1/100 pt, clamped to ±400000; "normal" is 0.
    [[nodiscard]] static std::optional<int> letterSpacing(const XElement* textProperties);
    [[nodiscard]] static std::optional<model::TextCaps> textCaps(const XElement* textProperties);
    // A percentage (1/1000 %) or a length (1/100 pt).
    [[nodiscard]] static std::optional<model::TextSpacing> lineSpacing(std::optional<QStringView> text);
    // fo:margin-top or fo:margin-bottom (localName), with the percentage the
    // program's own attribute of the same name keeps while the fo value is
    // still the one written beside it.
    [[nodiscard]] static std::optional<model::TextSpacing> paragraphSpacing(const XElement* paragraphProperties,
                                                                         QStringView localName);
    [[nodiscard]] static std::optional<model::TextVertical> textVertical(const std::optional<QString>& loextMode,
                                                                       const std::optional<QString>& styleMode);
    // style:text-position in 1/1000 % of the font height, positive upwards.
    [[nodiscard]] static std::optional<int> baseline(std::optional<QStringView> text);

    // --- Colours ---

    // "#rrggbb" (trimmed, either case) to 0xRRGGBB.
    [[nodiscard]] static std::optional<int32_t> parseColor(std::optional<QStringView> text);
    // fo:color with its opacity and theme colour; null when unset.
    [[nodiscard]] static model::Ref<model::ColorValue> textColor(const XElement* textProperties,
                                                                 const OdfStyleContext& context);
    // The theme colour of a complex colour element while the file's RGB still
    // agrees with it (each component within 12), else the RGB. Never null.
    [[nodiscard]] static model::Ref<model::ColorValue> colorWithTheme(const XElement* complexColor, int32_t rgb,
                                                                      const OdfStyleContext& context,
                                                                      double opacity);
    // A loext complex colour element as a theme colour, or null.
    [[nodiscard]] static model::Ref<model::ThemeColor> complexColor(const XElement* element,
                                                                    const model::ColorMap& map = {});

    // --- Graphic appearance ---

    // The style's own graphic properties as fill, stroke, shadow, opacity and
    // corner radius. The object opacity that ODP writing multiplied into the
    // style's own colours (pellavo:opacity) is divided out again, except for
    // pictures (image), whose opacity is draw:image-opacity.
    [[nodiscard]] model::Ref<model::AppearanceProps> appearance(const OdfStyle& style,
                                                                const OdfStyleContext& context,
                                                                bool image = false) const;
    // The fill that the attributes of lookup describe; null when they name no
    // fill kind.
    [[nodiscard]] model::Ref<model::Fill> fill(const OdfAttrLookup& lookup, const XElement* complexColor,
                                               const OdfStyleContext& context) const;
    [[nodiscard]] static model::Ref<model::GradientFill> gradient(const XElement* element, double opacity);
    [[nodiscard]] static model::Ref<model::GradientFill> applyOpacityGradient(
        const model::Ref<model::GradientFill>& gradient, const XElement* opacityElement);
    // A fill of one colour whose alpha runs as the draw:opacity element says:
    // its geometry, with colorAt(alpha) at each stop.
    [[nodiscard]] static model::Ref<model::GradientFill> opacityGradient(
        const XElement& opacityElement, const std::function<model::Ref<model::ColorValue>(double alpha)>& colorAt);
    [[nodiscard]] static model::Dash dash(const XElement* strokeDash);
    // markerAttr is "marker-start" or "marker-end"; inheritedLookup reads the
    // marker and stroke widths through the style's chain.
    [[nodiscard]] std::optional<model::ArrowHead> arrowHead(const XElement* graphicProperties,
                                                            QStringView markerAttr,
                                                            const OdfAttrLookup& inheritedLookup) const;
    [[nodiscard]] static model::ArrowSize arrowSize(std::optional<int64_t> markerWidth,
                                                    std::optional<int64_t> strokeWidth);
    // The document's defaults from the default style of "graphic"; the empty
    // defaults without one.
    [[nodiscard]] model::DocumentDefaults documentDefaults(const OdfStyleContext& context) const;

    // --- The maps, in load order ---

    [[nodiscard]] const OdfOrderedMap<OdfStyle>& namedStyles() const { return m_namedStyles; }
    [[nodiscard]] const OdfOrderedMap<OdfStyle>& stylesAutoStyles() const { return m_stylesAutoStyles; }
    [[nodiscard]] const OdfOrderedMap<OdfStyle>& contentAutoStyles() const { return m_contentAutoStyles; }
    [[nodiscard]] const OdfOrderedMap<const XElement*>& defaults() const { return m_defaults; }
    [[nodiscard]] const OdfOrderedMap<const XElement*>& namedLists() const { return m_namedLists; }
    [[nodiscard]] const OdfOrderedMap<const XElement*>& stylesAutoLists() const { return m_stylesAutoLists; }
    [[nodiscard]] const OdfOrderedMap<const XElement*>& contentAutoLists() const { return m_contentAutoLists; }
    [[nodiscard]] const OdfOrderedMap<const XElement*>& gradients() const { return m_gradients; }
    [[nodiscard]] const OdfOrderedMap<const XElement*>& opacities() const { return m_opacities; }
    [[nodiscard]] const OdfOrderedMap<const XElement*>& fillImages() const { return m_fillImages; }
    [[nodiscard]] const OdfOrderedMap<const XElement*>& dashes() const { return m_dashes; }
    [[nodiscard]] const OdfOrderedMap<const XElement*>& markers() const { return m_markers; }
    [[nodiscard]] const OdfOrderedMap<const XElement*>& pageLayouts() const { return m_pageLayouts; }
    [[nodiscard]] const OdfOrderedMap<QString>& fontFaces() const { return m_fontFaces; }

    // A parent chain is walked for at most this many styles.
    static constexpr int kMaxChain = 64;

private:
    [[nodiscard]] static const XElement* definition(const OdfOrderedMap<const XElement*>& map,
                                                    const std::optional<QString>& name);

    OdfOrderedMap<OdfStyle> m_namedStyles;
    OdfOrderedMap<OdfStyle> m_stylesAutoStyles;
    OdfOrderedMap<OdfStyle> m_contentAutoStyles;
    OdfOrderedMap<const XElement*> m_defaults;
    OdfOrderedMap<const XElement*> m_namedLists;
    OdfOrderedMap<const XElement*> m_stylesAutoLists;
    OdfOrderedMap<const XElement*> m_contentAutoLists;
    OdfOrderedMap<const XElement*> m_gradients;
    OdfOrderedMap<const XElement*> m_opacities;
    OdfOrderedMap<const XElement*> m_fillImages;
    OdfOrderedMap<const XElement*> m_dashes;
    OdfOrderedMap<const XElement*> m_markers;
    OdfOrderedMap<const XElement*> m_pageLayouts;
    OdfOrderedMap<QString> m_fontFaces;
};

} // namespace pellavo::formats
