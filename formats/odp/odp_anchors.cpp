#include "formats/odp/odp_anchors.h"

#include "formats/xml/xml_part.h"

namespace pellavo::formats {

OdpAnchors::OdpAnchors(std::shared_ptr<const XmlPart> content, std::shared_ptr<const XmlPart> meta,
                       std::shared_ptr<const OdfStyleSheet> sheet, std::shared_ptr<const XmlPart> styles)
    : content(std::move(content)), styles(std::move(styles)), meta(std::move(meta)), sheet(std::move(sheet))
{
}

OdpAnchors::~OdpAnchors() = default;

bool OdpAnchors::isInStyles(const XElement& element) const
{
    if (!styles)
        return false;
    const XNode* node = &element;
    while (node->parent())
        node = node->parent();
    return node == &styles->document();
}

void OdpAnchors::forget(const QString& id)
{
    // The maps keep insertion order, so a removal rebuilds them without the key.
    const auto without = [&id](auto& map) {
        if (!map.contains(id))
            return;
        std::remove_reference_t<decltype(map)> kept;
        for (const auto& [key, value] : map)
            if (key != id)
                kept.put(key, value);
        map = std::move(kept);
    };
    without(elements);
    without(textContainers);
    without(paragraphs);
}

} // namespace pellavo::formats
