// DrawingML colour elements to model colours.
//
// A colour fixed in the file (srgbClr, sysClr, prstClr, scrgbClr, hslClr) is
// settled at once: its transforms are applied and the result is a plain
// FixedColor. A scheme colour keeps its transforms unevaluated, in document
// order, so the object keeps following the theme and the transforms can be
// written back as they were. Transforms we do not know ride along as unknown
// adjustments for the same reason.
#pragma once

#include "model/base/ref.h"
#include "model/style/color.h"

#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace pellavo::formats {

class XElement;

// The name tables of DrawingML colours. Lookups are exact (case-sensitive).
struct PptxColorNames {
    // "bg1", "tx1", "accent1", "dk1" ... to the role ("phClr" is not a role).
    [[nodiscard]] static std::optional<model::ThemeColorRole> role(QStringView name);
    // The role's scheme colour name, for writing.
    [[nodiscard]] static QString names(model::ThemeColorRole role);
    // The theme slot's name ("dk1", "accent1", "hlink" ...): the a:clrScheme
    // children and the values of colour map attributes.
    [[nodiscard]] static QString slotNames(model::ThemeSlot slot);
    // The slot of such a name, or none.
    [[nodiscard]] static std::optional<model::ThemeSlot> slot(QStringView name);
    // The attributes of p:clrMap and a:overrideClrMapping for a colour map:
    // "bg1", "tx1", "bg2", "tx2", "accent1" .. "accent6", "hlink", "folHlink",
    // in this order, each the name of the slot the map gives that role.
    [[nodiscard]] static std::vector<std::pair<QString, QString>> mapAttributes(const model::ColorMap& map);
    // System colours ("window", "btnFace" ...): 0xRRGGBB, or none.
    [[nodiscard]] static std::optional<int32_t> system(QStringView name);
    // Preset colours ("dkGray", "lime" ...): 0xRRGGBB, or none.
    [[nodiscard]] static std::optional<int32_t> preset(QStringView name);

    struct NamedRgb {
        QStringView name;
        int32_t rgb;
    };
    // The file format's 190 preset colours, the most used first.
    [[nodiscard]] static std::span<const NamedRgb> presets();
};

// The first DrawingML colour child of element (srgbClr, schemeClr, sysClr,
// prstClr, scrgbClr, hslClr) read with readColor; that child decides even when
// it gives no colour. Null element or no colour child: null.
[[nodiscard]] model::Ref<model::ColorValue> colorOf(const XElement* element,
                                                    const model::Ref<model::ColorValue>& placeholder = nullptr);

// One colour element to a FixedColor, a ThemeColor or null. placeholder is what
// "phClr" stands for (a style reference's colour); without one phClr gives null.
[[nodiscard]] model::Ref<model::ColorValue> readColor(const XElement& element,
                                                      const model::Ref<model::ColorValue>& placeholder = nullptr);

// The transform children of a colour element, in document order. Unknown
// names and unreadable values become unknown adjustments carrying the local
// name and the raw "val" text.
[[nodiscard]] std::vector<model::ColorAdjustment> readColorAdjustments(const XElement& element);

} // namespace pellavo::formats
