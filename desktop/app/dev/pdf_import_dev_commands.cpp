/*
 * Answers the "pdf" command by running the window's own import commands and turning their outcome
 * into a JSON map. Each call looks up the window, and the tab when a page is inserted, through
 * m_reach, and answers early with an "error" entry when something it needs is missing. Both
 * imports are asynchronous: their continuation waits a few frames before the answer is built.
 */
#include "desktop/app/dev/pdf_import_dev_commands.h"

#include "core/app/workspace/workspace_bloc.h"
#include "core/app/workspace/workspace_state.h"
#include "desktop/app/pellavo_window.h"
#include "desktop/app/tab_editor.h"
#include "desktop/app/workspace_view.h"
#include "desktop/features/pdf_import/pdf_import_commands.h"

#include <climits>

namespace pellavo::desktop {


DevJson pdfOutcomeMap(const core::PdfImportOutcome& outcome)
{
    // The bytes stay in a local because parse reads through pointers into them.
    const QByteArray text = outcome.toJson();
    return DevJson::parse(text.constData(), text.constData() + text.size());
}

PdfImportDevCommands::PdfImportDevCommands(Services services, QObject* parent)
    : QObject(parent), m_reach(this, std::move(services.windowState), std::move(services.waits))
{
}

bool PdfImportDevCommands::registerInto(DevRegistry& registry)
{
    return devRegisterTable<PdfImportDevCommands>(registry, this, {{"pdf", &PdfImportDevCommands::pdf}});
}

model::Future<DevJson> PdfImportDevCommands::pdf(const DevParams& p)
{
    PellavoWindow* w = m_reach.window();
    if (!w || !w->commands())
        return model::Future<DevJson>::ready({{"error", "sem janela"}});
    const auto action = devgroup::param(p, "acao");
    const bool open = action == QStringLiteral("abrir");
    const bool insert = action == QStringLiteral("inserir");
    // A missing or unknown action ends here with the last outcome, so only the two imports need a
    // path.
    if (!open && !insert) {
        const auto last = PdfImportCommands::lastOutcome();
        return model::Future<DevJson>::ready(last ? pdfOutcomeMap(*last) : DevJson{{"ultimo", nullptr}});
    }
    const auto path = devgroup::param(p, "caminho");
    if (!path)
        return model::Future<DevJson>::ready({{"error", "falta caminho="}});
    if (open) {
        return w->pdfImportCommands().importFile(*path).then(this, [this](const core::PdfImportOutcome& outcome) {
            return m_reach.after(6, [this, outcome] {
                DevJson out = pdfOutcomeMap(outcome);
                // The window is looked up again because it may have gone during the import and the
                // wait; the count is then 0.
                PellavoWindow* now = m_reach.window();
                const auto state = now && now->workspace() ? now->workspace()->state() : nullptr;
                out["abas"] = state ? state->tabs.size() : 0;
                return out;
            });
        });
    }
    TabEditor* tab = m_reach.activeTab();
    if (!tab || !tab->objectActions())
        return model::Future<DevJson>::ready({{"error", "sem aba ativa"}});
    std::optional<int> page;
    // "pagina" counts from 1 and the import from 0, so 3 becomes 2. The clamp runs on 64 bits,
    // before the narrowing to int; without a number, page stays empty.
    if (const auto number = devgroup::integer(p, "pagina"))
        page = int(std::clamp<int64_t>(*number - 1, INT_MIN, INT_MAX));
    return w->pdfImportCommands(tab).insertPageFrom(*tab->objectActions(), *path, page)
        .then(this, [this](const core::PdfImportOutcome& outcome) {
            return m_reach.after(4, [outcome] { return pdfOutcomeMap(outcome); });
        });
}

} // namespace pellavo::desktop
