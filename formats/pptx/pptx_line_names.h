// The DrawingML names of line values: dash presets, arrow types and sizes, and
// line caps. Reading and writing both go through these tables, so a value
// written is the value read back.
#pragma once

#include "model/style/arrow_head.h"
#include "model/style/dash.h"

#include <QStringView>

#include <array>
#include <optional>

namespace pellavo::formats {

struct PptxLineNames {
    template <class T>
    struct Entry {
        QStringView name;
        T value;
    };

    static constexpr std::array<Entry<model::DashPreset>, 11> dashes{{
        {u"solid", model::DashPreset::solid},
        {u"dot", model::DashPreset::dot},
        {u"dash", model::DashPreset::dash},
        {u"dashDot", model::DashPreset::dashDot},
        {u"lgDash", model::DashPreset::longDash},
        {u"lgDashDot", model::DashPreset::longDashDot},
        {u"lgDashDotDot", model::DashPreset::longDashDotDot},
        {u"sysDot", model::DashPreset::sysDot},
        {u"sysDash", model::DashPreset::sysDash},
        {u"sysDashDot", model::DashPreset::sysDashDot},
        {u"sysDashDotDot", model::DashPreset::sysDashDotDot},
    }};

    static constexpr std::array<Entry<model::ArrowType>, 6> arrows{{
        {u"none", model::ArrowType::none},
        {u"triangle", model::ArrowType::triangle},
        {u"stealth", model::ArrowType::stealth},
        {u"diamond", model::ArrowType::diamond},
        {u"oval", model::ArrowType::oval},
        {u"arrow", model::ArrowType::open},
    }};

    static constexpr std::array<Entry<model::ArrowSize>, 3> sizes{{
        {u"sm", model::ArrowSize::small},
        {u"med", model::ArrowSize::medium},
        {u"lg", model::ArrowSize::large},
    }};

    static constexpr std::array<Entry<model::LineCap>, 3> caps{{
        {u"flat", model::LineCap::flat},
        {u"rnd", model::LineCap::round},
        {u"sq", model::LineCap::square},
    }};

    // The value the table gives a name (exact match), or none.
    template <class T, size_t N>
    [[nodiscard]] static std::optional<T> valueOf(const std::array<Entry<T>, N>& table, QStringView name)
    {
        for (const auto& entry : table)
            if (entry.name == name)
                return entry.value;
        return std::nullopt;
    }
};

} // namespace pellavo::formats
