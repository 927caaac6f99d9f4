/*
 * Answers three commands of a proof run with JSON taken from the active tab. check and focus read
 * the current state at once, while textMore may first open or close the extended text section and
 * then waits a frame, so that its reply shows the state after the change. Each command finds the
 * tab through m_reach. check and textMore reply with an "error" entry when there is no tab or the
 * tab has no object actions.
 */
#include "desktop/app/dev/a11y_dev_commands.h"

#include "core/a11y_check/accessibility_check.h"
#include "core/format/object_formatter.h"
#include "desktop/app/tab_editor.h"
#include "desktop/features/notes/notes_area.h"
#include "desktop/features/properties/object_actions.h"
#include "desktop/features/properties/properties_pane.h"
#include "desktop/features/slide_panel/slide_collection_view.h"
#include "desktop/features/text_props/text_more_section.h"
#include "engine/editor/editor_controller.h"
#include "engine/text_edit/slide_text_edit_area.h"
#include "engine/text_edit/slide_text_editing.h"
#include "model/document/document_state.h"
#include "model/text/text_enums.h"

#include <QApplication>
#include <QWidget>

namespace pellavo::desktop {


namespace {

// True for the part itself and for a widget nested in it at any depth. A null on either side
// counts as outside. isAncestorOf does not look across window borders, so focus in a separate
// window owned by the part is not inside it.
bool within(const QWidget* part, const QWidget* focus)
{
    return part && focus && (part == focus || part->isAncestorOf(focus));
}

} // namespace

DevJson a11yIssuesReply(const std::vector<core::A11yIssue>& issues)
{
    DevJson out = {{"total", issues.size()}};
    // A kind without findings still gets its key with 0, so the reply has the same shape for any
    // list. Two missingAltText issues and one lowContrast give a total of 3 and a
    // missingSlideTitle of 0.
    for (const auto kind : {core::A11yIssueKind::missingAltText, core::A11yIssueKind::missingSlideTitle,
                            core::A11yIssueKind::lowContrast}) {
        out[devgroup::utf8(core::valueName(kind))] =
            std::count_if(issues.begin(), issues.end(), [kind](const core::A11yIssue& i) { return i.kind == kind; });
    }
    DevJson first = DevJson::array();
    // With 12 issues this lists the first five while "total" stays 12; with two it lists both.
    for (size_t i = 0; i < issues.size() && i < size_t(A11yDevCommands::kFirstIssues); ++i)
        first.push_back(devgroup::utf8(issues[i].toString()));
    out["primeiros"] = std::move(first);
    return out;
}

std::optional<QString> focusedAreaOf(TabEditor* tab, QWidget* focus)
{
    if (!tab || !focus)
        return std::nullopt;
    // The areas are tested one after another and the first match wins, so the order decides the
    // name if one area ever sits inside another.
    if (within(tab->slidePanel(), focus) || within(tab->sorter(), focus))
        return QStringLiteral("slides");
    if (within(tab->notes(), focus))
        return QStringLiteral("notes");
    for (auto* pane : tab->findChildren<PropertiesPane*>())
        if (within(pane, focus))
            return QStringLiteral("properties");
    if (within(static_cast<QWidget*>(tab->area()), focus))
        return QStringLiteral("editor");
    return std::nullopt;
}

A11yDevCommands::A11yDevCommands(Services services, QObject* parent)
    : QObject(parent), m_reach(this, std::move(services.windowState), std::move(services.waits))
{
}

bool A11yDevCommands::registerInto(DevRegistry& registry)
{
    return devRegisterTable<A11yDevCommands>(registry, this,
                                                    {{"acessibilidade", &A11yDevCommands::check},
                                                     {"textoMais", &A11yDevCommands::textMore},
                                                     {"foco", &A11yDevCommands::focus}});
}

model::Future<DevJson> A11yDevCommands::check(const DevParams&)
{
    TabEditor* tab = m_reach.activeTab();
    if (!tab || !tab->objectActions())
        return model::Future<DevJson>::ready({{"error", "sem apresentação ativa"}});
    return model::Future<DevJson>::ready(
        a11yIssuesReply(core::A11yReport::issuesOf(tab->controller().document().current())));
}

model::Future<DevJson> A11yDevCommands::textMore(const DevParams& p)
{
    TabEditor* tab = m_reach.activeTab();
    if (!tab || !tab->objectActions())
        return model::Future<DevJson>::ready({{"error", "sem apresentação ativa"}});
    // A missing "acao", or one that is neither word, leaves the section as it is and only reports.
    const auto action = devgroup::param(p, "acao");
    if (action == QStringLiteral("abrir"))
        TextMoreSection::open().set(true);
    else if (action == QStringLiteral("fechar"))
        TextMoreSection::open().set(false);
    // The reply is built after this call has returned, when the tab may have been closed or
    // another one activated. Keeping the id instead of the pointer lets the continuation look the
    // tab up again and refuse if it is no longer the active one.
    const QString tabId = tab->tabId();
    return m_reach.nextFrame().then(this, [this, tabId]() -> DevJson {
        TabEditor* now = m_reach.activeTab();
        if (!now || now->tabId() != tabId || !now->objectActions())
            return {{"error", "sem apresentação ativa"}};
        const engine::TextFormat format = engine::SlideTextEditing::of(now->controller()).format().value();
        const core::ObjectFormatState state = now->objectActions()->formatter().state();
        // An optional without a value becomes null, which keeps it apart from a real 0. The column
        // spacing is divided by 12700, so a stored 457200 is reported as 36.0.
        return {{"aberta", TextMoreSection::open().value()},
                {"espacamento", format.run.letterSpacing ? DevJson(*format.run.letterSpacing) : DevJson(nullptr)},
                {"maiusculas", format.run.caps ? DevJson(devgroup::utf8(model::valueName(*format.run.caps))) : DevJson(nullptr)},
                {"colunas", state.columns ? DevJson(*state.columns) : DevJson(nullptr)},
                {"espacoColunas", state.columnSpacing ? DevJson(double(*state.columnSpacing) / 12700.0) : DevJson(nullptr)},
                {"sentido", state.vertical ? DevJson(devgroup::utf8(model::valueName(*state.vertical))) : DevJson(nullptr)}};
    });
}

model::Future<DevJson> A11yDevCommands::focus(const DevParams&)
{
    return model::Future<DevJson>::ready(
        {{"area", devgroup::textOrNull(focusedAreaOf(m_reach.activeTab(), QApplication::focusWidget()))}, {"no", nullptr}});
}

} // namespace pellavo::desktop
