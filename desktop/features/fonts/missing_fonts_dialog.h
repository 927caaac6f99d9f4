// The dialog that lists the families a presentation names but the computer lacks,
// says what each is drawn with, and lets the user pick a substitute. Substitutes
// form one table for the whole program: applied, it goes to the font registry and
// into the preferences, so it holds for every open and later presentation.
#pragma once

#include "engine/editor/notifier.h"
#include "model/base/future.h"
#include "render/fonts/missing_fonts.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <map>
#include <utility>
#include <vector>

namespace pellavo::model {
class Presentation;
}

namespace pellavo::ux {
class UxToastService;
}

namespace pellavo::desktop {

// Requested family as written, to the chosen substitute; the empty text is
// automatic (no substitute). In the order of the missing fonts.
using MissingFontChoices = std::vector<std::pair<QString, QString>>;

// The table to store: the existing one, with every key of a listed family replaced
// by its choice (removed for automatic). Keys are family keys, so spellings that
// differ only in capitals or quotes share one.
[[nodiscard]] std::map<QString, QString> appliedSubstitutes(const std::map<QString, QString>& existing,
                                                            const MissingFontChoices& choices);

class MissingFontsPanel : public QWidget {
    Q_OBJECT
public:
    // Shares the choices: the panel may outlive the dialog's answer while it closes.
    MissingFontsPanel(std::vector<render::MissingFont> missing,
                      std::shared_ptr<engine::Notifier<MissingFontChoices>> choices, QWidget* parent = nullptr);
    ~MissingFontsPanel() override;

private:
    void rebuild();

    std::vector<render::MissingFont> m_missing;
    std::shared_ptr<engine::Notifier<MissingFontChoices>> m_choices;
    QWidget* m_rows = nullptr;
    uint64_t m_listener = 0;
};

struct MissingFontsOptions {
    render::FontRegistry* registry = nullptr;
    // Stores the table's text under "desktop_font_substitutes".
    std::function<void(const QString& text)> store{};
    ux::UxToastService* toasts = nullptr;
};

// The shared registry's missing fonts of a revision, substitutes in use: found once
// per revision and registry revision, kept while the revision lives. Interface
// thread only.
[[nodiscard]] std::vector<render::MissingFont> missingFontsOf(const model::Presentation& presentation);
// How many revisions have a list kept now.
[[nodiscard]] size_t missingFontsKept();

// Completes once the dialog has closed and, when applied, the table is stored.
model::Future<void> showMissingFontsDialog(QWidget* context, const model::Presentation& presentation,
                                           MissingFontsOptions options);

} // namespace pellavo::desktop
