// The named drawing definitions of ODF: gradients, opacity gradients, fill
// images, dashes and line-end markers in office:styles.
//
// Reading maps a definition back onto model presets (presetOf). Writing owns
// the definitions of one package: define() returns the draw:name of an equal
// definition already present (by kind, attribute values and children,
// whatever the prefixes and order) or appends a new one under a fresh name.
#pragma once

#include "formats/xml/xml_tree.h"
#include "model/style/dash.h"
#include "model/style/fill.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

namespace pellavo::model {
struct ArrowHead;
} // namespace pellavo::model

namespace pellavo::formats {

class OdfNames;

// A gradient as ODF's own attributes hold it, which is all that a reader
// without gradient stops draws: two colours, a style and a border. Runs of
// equal stops collapse, the constant part at one end becomes the border (the
// linear gradient turns round when its constant part is at the end), and a
// linear gradient whose two ends match around a middle colour is axial.
struct OdfGradientForm {
    QString style;          // "linear", "axial" or "radial"
    model::ColorStop start; // the border's side; the middle of an axial gradient
    model::ColorStop end;
    double border = 0;      // 0..1; of an axial gradient both ends together
    double angle = 0;       // the model's degrees, turned when the gradient turns
    // The stops in ODF's direction, offsets within the part the border leaves;
    // empty when start and end say it all.
    std::vector<model::ColorStop> stops;

    // Stop colours must be fixed colours.
    [[nodiscard]] static OdfGradientForm of(const model::GradientFill& gradient);
};

class OdpNamedDefs {
public:
    // Without a styles element no definition can be made: every operation gives none.
    OdpNamedDefs(XElement* styles, OdfNames& names) : m_styles(styles), m_names(&names) {}

    // The dash preset whose pattern (dash, gap, ... in 1/100000 of the line
    // width) equals this one, first match in a fixed table order; nothing when
    // none does. The solid preset has no pattern and never matches.
    [[nodiscard]] static std::optional<model::DashPreset> presetOf(std::span<const int32_t> pattern);
    // The pattern of a preset; 400000, 300000 for solid.
    [[nodiscard]] static std::vector<int32_t> patternOf(model::DashPreset preset);
    // Attribute values (sorted, without prefixes or names) and children.
    [[nodiscard]] static QString signature(const XElement& element);

    std::optional<QString> define(QStringView localName, const QString& displayPrefix,
                                  std::vector<std::pair<QString, QString>> attributes,
                                  std::vector<XNodePtr> children = {});
    // Stop colours must be fixed colours.
    std::optional<QString> gradient(const model::GradientFill& gradient);
    std::optional<QString> transparency(const model::GradientFill& gradient, double k);
    std::optional<QString> fillImage(const QString& path);
    std::optional<QString> dash(const model::Dash& dash);
    std::optional<QString> marker(const model::ArrowHead& head);

    // Called, when set, each time a definition is asked for without a styles
    // element; it may throw, so that no caller writes a stand-in for it.
    std::function<void()> missingStyles;

private:
    XElement* m_styles;
    OdfNames* m_names;
    std::unordered_map<QString, QString> m_index;
    int64_t m_counter = 0;
};

} // namespace pellavo::formats
