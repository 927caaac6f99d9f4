// Relationship refs that give no id, as for text inside chart parts: for
// tests of writers whose output needs no relationship.
#pragma once

#include "formats/pptx/pptx_write_refs.h"

namespace pellavo::formats::testing {

class NoWriteRefs final : public PptxWriteRefs {
public:
    std::optional<QString> slide(const QString&) override { return std::nullopt; }
    std::optional<QString> image(const QString&) override { return std::nullopt; }
    std::optional<QString> hyperlink(const QString&) override { return std::nullopt; }
    std::optional<PptxMediaIds> media(const QString&, bool) override { return std::nullopt; }
    std::optional<QString> chart(const pellavo::model::ChartObject&) override { return std::nullopt; }
    std::optional<QString> poster(bool) override { return std::nullopt; }
};

} // namespace pellavo::formats::testing
