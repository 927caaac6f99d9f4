// Before a document is first laid out, the installed families its text names
// (bullet fonts included, even of a switched-off bullet) and every family the
// user chose as a substitute are loaded, so the registry matches them exactly.
// The walk over the document yields to the event loop after every 3 ms of
// work, so a deck of thousands of objects does not freeze the window.
#pragma once

#include "model/base/future.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <set>
#include <vector>

namespace pellavo::model {
class Presentation;
}

namespace pellavo::render {
class FontRegistry;
class SystemFonts;
} // namespace pellavo::render

namespace pellavo::desktop {

class SystemFontsSetup : public QObject {
    Q_OBJECT
public:
    static constexpr int kSliceUs = 3000;
    using Loader = std::function<void(const QStringList& names, std::function<void(bool)> done)>;

    // Without a system font service nothing is loaded.
    SystemFontsSetup(render::SystemFonts* fonts, render::FontRegistry* registry, QObject* parent = nullptr);
    // Tests give the loader (the service's loadFamilies) directly.
    SystemFontsSetup(Loader loader, render::FontRegistry* registry, QObject* parent = nullptr);
    ~SystemFontsSetup() override;

    // Completes once the document's families and the substitutes were loaded or
    // skipped; errors are the caller's to ignore.
    model::Future<void> prepare(const model::Presentation& presentation);

    // The walk's steps: one per object with text (and per speaker notes), the
    // theme fonts of each master first. Each step adds to `families`.
    [[nodiscard]] static std::vector<std::function<void(std::set<QString>& families)>> familySteps(
        const model::Presentation& presentation);
    // All steps at once, blank names dropped.
    [[nodiscard]] static std::set<QString> collectFamilies(const model::Presentation& presentation);

private:
    model::Future<std::set<QString>> collectInSlices(const model::Presentation& presentation);

    Loader m_loader;
    render::FontRegistry* m_registry;
};

} // namespace pellavo::desktop
