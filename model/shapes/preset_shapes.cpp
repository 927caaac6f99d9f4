#include "model/shapes/preset_shapes.h"

#include "model/base/once_memo.h"
#include "model/shapes/guide_evaluator.h"
#include "model/shapes/preset_catalogue_data.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace pellavo::model {

namespace {

using detail::kPresetCount;
using detail::kPresetTexts;

// The index of name in the sorted table, or -1.
int indexOf(QStringView name)
{
    if (name.isEmpty() || name.size() > 64)
        return -1;
    // Names are ASCII; a name with anything else is not a preset.
    char key[65];
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t c = name[i].unicode();
        if (c == 0 || c > 0x7f)
            return -1;
        key[i] = char(c);
    }
    key[name.size()] = '\0';
    const auto it = std::lower_bound(kPresetTexts.begin(), kPresetTexts.end(), key,
                                     [](const detail::PresetText& e, const char* k) { return std::strcmp(e.name, k) < 0; });
    if (it == kPresetTexts.end() || std::strcmp(it->name, key) != 0)
        return -1;
    return int(it - kPresetTexts.begin());
}

// Filled on first request of each preset, never cleared.
std::array<OnceMemo<Ref<ShapeDefinition>>, kPresetCount>& cache()
{
    static std::array<OnceMemo<Ref<ShapeDefinition>>, kPresetCount> entries;
    return entries;
}

} // namespace

Ref<ShapeDefinition> PresetShapes::definition(QStringView name)
{
    const int index = indexOf(name);
    if (index < 0)
        return nullptr;
    return cache()[size_t(index)].get([index] {
        auto definition = std::make_shared<ShapeDefinition>(
            ShapeDefinition::parse(QString::fromLatin1(kPresetTexts[size_t(index)].text)));
        // Compiled before the definition is shared, so every evaluation of a preset
        // skips the formula parsing.
        const auto program = detail::compileGuides(*definition);
        (void)definition->catalogueProgram.get([&] { return program; });
        return Ref<ShapeDefinition>(std::move(definition));
    });
}

bool PresetShapes::isPreset(QStringView name)
{
    return indexOf(name) >= 0;
}

std::vector<QString> PresetShapes::names()
{
    std::vector<QString> result;
    result.reserve(kPresetCount);
    for (const auto& entry : kPresetTexts)
        result.push_back(QString::fromLatin1(entry.name));
    return result;
}

std::optional<QString> PresetShapes::definitionText(QStringView name)
{
    const int index = indexOf(name);
    if (index < 0)
        return std::nullopt;
    return QString::fromLatin1(kPresetTexts[size_t(index)].text);
}

} // namespace pellavo::model
