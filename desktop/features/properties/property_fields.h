// The number fields the property panels build their rows from: a length stored in
// EMU shown in the interface's ruler unit, and a size in points. Neither keeps a
// value of its own; an entry into a mixed field is resolved against 0, so "+1"
// sets every selected object to 1 unit.
#pragma once

#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace pellavo::ux {
class UxNumberField;
}

namespace pellavo::desktop {

struct LengthUnit;

struct LengthFieldProps {
    std::optional<double> value{}; // EMU; none: the selection has no single value
    std::function<void(double emu)> onChanged{};
    QString semanticLabel{};
    std::optional<double> min{}; // EMU
    std::optional<double> max{};
    // Continuous edits (a scrub) are one step between these.
    std::function<void()> onScrubStart{};
    std::function<void()> onScrubEnd{};
};

// The unit is the context's; unit overrides it for the slide size dialogs and tests.
[[nodiscard]] ux::UxNumberField* makeLengthField(const LengthFieldProps& props, QWidget* context,
                                                 const LengthUnit* unit = nullptr);

struct PointsFieldProps {
    std::optional<double> value{};
    std::function<void(double points)> onChanged{};
    QString semanticLabel{};
    double max = 0;
    std::function<void()> onScrubStart{};
    std::function<void()> onScrubEnd{};
};

[[nodiscard]] ux::UxNumberField* makePointsField(const PointsFieldProps& props, QWidget* context);

} // namespace pellavo::desktop
