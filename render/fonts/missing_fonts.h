// The families a document uses that have no exact match: what the status bar's
// missing-fonts indicator shows and what the missing-fonts dialog offers to
// substitute. A scan walks one document revision against one registry revision,
// one text body per step, so it can run in short slices between frames.
#pragma once

#include "model/base/ref.h"
#include "render/fonts/font_registry.h"

#include <QSet>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

namespace pellavo::model {
class Presentation;
class ResolveCache;
class Resolver;
} // namespace pellavo::model

namespace pellavo::render {

struct MissingFont {
    QString family;     // as the document writes it
    QString substitute; // the family drawn instead
    FontMatchKind kind = FontMatchKind::substitute; // never exact

    bool operator==(const MissingFont&) const = default;
    // "MissingFont(Calibri → Carlito, metricCompatible)"
    [[nodiscard]] QString toString() const;
};

class MissingFontsScan {
public:
    MissingFontsScan(const FontRegistry& registry, const model::Presentation& presentation,
                     std::shared_ptr<model::ResolveCache> cache = nullptr, bool useSubstitutes = true);
    ~MissingFontsScan();

    // Advances until the walk ends or, with a budget, until it is used up; answers done.
    bool step(std::optional<std::chrono::microseconds> budget = std::nullopt);
    [[nodiscard]] std::vector<MissingFont> results() const { return m_found; }
    [[nodiscard]] int64_t revision() const { return m_revision; }
    [[nodiscard]] bool done() const { return m_done; }

private:
    void checkFamily(const QString& name);

    const FontRegistry& m_registry;
    std::unique_ptr<model::Resolver> m_resolver;
    bool m_useSubstitutes;
    std::optional<QString> m_fallbackFamily;
    std::vector<MissingFont> m_found;
    QSet<QString> m_seen;
    // Each step is one text body: an object id, or a slide id for its notes.
    std::vector<std::pair<QString, bool>> m_work;
    size_t m_next = 0;
    bool m_done = false;
    int64_t m_revision = 0;
};

// A new scan stepped to its end.
[[nodiscard]] std::vector<MissingFont> findMissingFonts(const FontRegistry& registry,
                                                        const model::Presentation& presentation,
                                                        bool useSubstitutes = true);

} // namespace pellavo::render
