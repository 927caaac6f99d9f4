/*
 * Maps style elements to shared style ids through two tables. The first is keyed by the raw source
 * text and is cheap to ask; the second is keyed by the canonical form, so markup that differs only
 * in spelling can still meet in one style. Both keys start with the theme part. Only a miss in
 * both makes a NamedStyle.
 */
#include "formats/pptx/pptx_shape_style.h"

#include "formats/pptx/pptx_color.h"
#include "formats/pptx/pptx_xml.h"
#include "formats/xml/xml_copies.h"
#include "formats/xml/xml_tree.h"
#include "model/text/font_ref.h"

namespace pellavo::formats {

using model::Ref;
using model::RunProps;

Ref<RunProps> readFontRef(const XElement* fontRef)
{
    if (!fontRef)
        return RunProps::empty();
    RunProps run;
    const auto index = fontRef->attr(u"idx");
    if (index == u"major")
        run.latinFont = model::FontRef(model::ThemeFont{model::ThemeFontSlot::heading});
    else if (index == u"minor")
        run.latinFont = model::FontRef(model::ThemeFont{model::ThemeFontSlot::body});
    // Read whatever idx says: a reference with neither major nor minor sets no font but can still
    // give a colour.
    run.color = colorOf(fontRef);
    if (run.isEmpty())
        return RunProps::empty();
    return model::makeRef<RunProps>(std::move(run));
}

std::optional<QString> PptxShapeStyles::styleFor(const XElement* style, QStringView themePart,
                                                 const PptxStyleLists& styles)
{
    if (!style)
        return std::nullopt;
    // The same markup reads differently under another theme, hence the theme in the key.
    QString markup;
    // The source range stands for the element only while it is unchanged. Otherwise markup stays
    // empty, which later keeps it out of m_byMarkup.
    if (style->unchanged()) {
        markup.reserve(themePart.size() + 1 + qsizetype(style->end() - style->start()));
        markup += themePart;
        // U+0000 cannot occur in XML text, so the theme name and the markup cannot run together
        // into another pair's key.
        markup += QChar(0);
        style->source().appendTo(markup, style->start(), style->end());
        if (const auto found = m_byMarkup.constFind(markup); found != m_byMarkup.cend())
            return *found;
    }
    QString key = themePart.toString();
    key += QChar(0);
    XmlCopies::appendCanonical(key, *style);
    if (const auto found = m_byKey.find(key); found != m_byKey.end()) {
        // A new spelling of a known style: remembering it lets the next repeat skip the canonical
        // form.
        if (!markup.isEmpty())
            m_byMarkup.insert(markup, found->second);
        return found->second;
    }

    QString id = m_newId();
    auto named = model::makeRef<model::NamedStyle>(id, shapeStyleName(key), std::nullopt,
                                                   model::StyleFamily::graphic, std::nullopt,
                                                   readStyleAppearance(style, styles), nullptr, nullptr,
                                                   readFontRef(aChild(style, u"fontRef")));
    // Keeps the raw element pointer, so the tree must outlive the use of made().
    m_made.emplace_back(std::move(named), style);
    m_byKey.emplace(key, id);
    if (!markup.isEmpty())
        m_byMarkup.insert(markup, id);
    return id;
}

} // namespace pellavo::formats
