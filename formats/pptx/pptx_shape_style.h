// The PresentationML "p:style" of shapes as shared named styles.
//
// Each distinct style markup under one theme becomes one NamedStyle, found
// again by its key, so a deck with thousands of styled shapes adds only a
// handful of style entities.
#pragma once

#include "formats/pptx/pptx_appearance.h"
#include "model/base/ref.h"
#include "model/text/run_props.h"
#include "model/theme/named_style.h"

#include <QHash>
#include <QString>
#include <QStringView>

#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace pellavo::formats {

class XElement;

// The run properties of a style's "a:fontRef": "major" the heading theme font,
// "minor" the body theme font, as the latin font, with the reference's colour.
// Empty run properties for a null element.
[[nodiscard]] model::Ref<model::RunProps> readFontRef(const XElement* fontRef);

class PptxShapeStyles {
public:
    // A fresh id of kind style.
    using NewId = std::function<QString()>;

    explicit PptxShapeStyles(NewId newId) : m_newId(std::move(newId)) {}

    // The id of the style for a "p:style" element read under the theme part
    // named themePart (empty without a theme); none for a null element. The
    // first use of a key makes the style.
    [[nodiscard]] std::optional<QString> styleFor(const XElement* style, QStringView themePart,
                                                  const PptxStyleLists& styles);

    // The styles made, in order, each with the element it was made from (the
    // anchor a later save patches).
    [[nodiscard]] const std::vector<std::pair<model::Ref<model::NamedStyle>, const XElement*>>& made() const
    {
        return m_made;
    }

private:
    NewId m_newId;
    std::map<QString, QString> m_byKey;
    // The same ids by the theme and the markup of the style as read: equal
    // markup gives an equal key, so most styles of a deck, repeated word for
    // word, skip building it.
    QHash<QString, QString> m_byMarkup;
    std::vector<std::pair<model::Ref<model::NamedStyle>, const XElement*>> m_made;
};

} // namespace pellavo::formats
