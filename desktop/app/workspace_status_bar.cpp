/*
 * Turns the state of one document tab into the segments of its status bar: slide position, theme
 * and save state at the leading end, missing fonts, crowded text and zoom at the trailing end.
 * Listeners on the slides, zoom, fonts and document ask a deferred rebuild to run; rebuild() then
 * gathers the inputs and passes them to statusSegments, which works from those inputs alone. A
 * change to the tab's own state takes a shorter path through setTab, which swaps the save segment
 * in place. Both paths rely on the save segment being the last leading one, and on m_segments
 * matching what the bar shows.
 */
#include "desktop/app/workspace_status_bar.h"

#include "core/app/workspace_tab_parts.h"
#include "desktop/features/themes/density_watcher.h"

#include "core/app/missing_fonts_watch.h"
#include "core/documents/document_session.h"
#include "core/shortcuts/shortcut_table.h"
#include "desktop/app/tab_editor.h"
#include "desktop/app/workspace_prompts.h"
#include "desktop/features/slide_panel/slide_panel_controller.h"
#include "desktop/l10n/generated/app_localizations.h"
#include "desktop/shared/app_texts.h"
#include "desktop/shared/deferred_rebuild.h"
#include "desktop/shared/language_follower.h"
#include "engine/editor/editor_controller.h"
#include "l10n/number_formats.h"
#include "model/document/document_root.h"
#include "model/document/document_state.h"
#include "model/document/presentation.h"
#include "model/document/slide.h"
#include "ox_kit/base/modifier_keys.h"
#include "render/slide/slide_renderer.h"
#include "model/objects/layout.h"
#include "model/objects/master.h"
#include "model/theme/deck_theme.h"
#include "render/fonts/font_registry.h"
#include "render/fonts/missing_fonts.h"
#include "ux_kit/menu/ux_context_menu.h"
#include "ux_kit/shortcuts/ux_shortcut_label.h"

#include <QVBoxLayout>

#include <cmath>

namespace pellavo::desktop {

namespace {

// Rounds to a whole percentage first, so a factor of 0.666 reads as 67. The zoom value and the
// zoom menu both use it, which keeps their wording alike.
QString percentOf(const QString& localeName, double factor)
{
    const int value = static_cast<int>(std::round(factor * 100));
    if (auto text = l10n::formatPercent(localeName, value))
        return *text;
    // A locale without percent formatting gets the English form, and failing that the bare number
    // with a percent sign, so the label is never empty.
    return l10n::formatPercent(QStringLiteral("en"), value).value_or(QString::number(value) + u'%');
}

// Follows the current slide through its layout to its master, so in a deck with several masters
// the name changes with the slide. The result is trimmed, and it is empty when there is no master
// or no theme; statusSegments then leaves the segment out.
QString themeName(const model::Presentation& deck, const std::optional<QString>& currentSlide)
{
    model::Ref<model::Master> master;
    if (currentSlide) {
        if (const auto slide = deck.find<model::Slide>(*currentSlide)) {
            if (const auto layout = deck.layoutOf(*slide))
                master = deck.masterOf(*layout);
        }
    }
    // With no current slide, or one whose layout or master is not found, the deck's first master
    // stands in.
    if (!master) {
        const auto masters = deck.masters();
        if (masters.empty())
            return {};
        master = masters.front();
    }
    const auto theme = deck.themeOf(*master);
    return theme ? theme->name().trimmed() : QString();
}

// The theme's segment: a name that already calls itself a theme ("Office Theme", or
// with the language's own word for it) is said once.
QString themeSegmentLabel(const AppLocalizations& texts, const QString& name)
{
    // Tells whether a word may begin or end between two neighbouring characters. A space or
    // punctuation mark on either side is enough. Han, Hiragana and Katakana text puts no spaces
    // between words, so a character of those scripts on either side counts as a boundary too.
    const auto boundary = [](QChar a, QChar b) {
        const auto wordless = [](QChar c) {
            return c.script() == QChar::Script_Han || c.script() == QChar::Script_Hiragana ||
                   c.script() == QChar::Script_Katakana;
        };
        return !a.isLetterOrNumber() || !b.isLetterOrNumber() || wordless(a) || wordless(b);
    };
    // Looks for the word at the start or end of the name, as a whole word. In "Office Theme" the
    // word starts at index 7 and index 6 is a space, so it matches; in "MyTheme" the letter y
    // comes directly before it, so it does not.
    const auto says = [&](const QString& word) {
        if (word.isEmpty() || name.size() < word.size())
            return false;
        // Must come before the boundary tests: with equal lengths, rest is 0 and they would read
        // the name at index -1 or past its end.
        if (name.compare(word, Qt::CaseInsensitive) == 0)
            return true;
        const qsizetype rest = name.size() - word.size();
        return (name.endsWith(word, Qt::CaseInsensitive) && boundary(name[rest - 1], name[rest])) ||
               (name.startsWith(word, Qt::CaseInsensitive) && boundary(name[word.size() - 1], name[word.size()]));
    };
    // Filling the translated pattern with an empty name leaves the language's own word for a
    // theme. The English word is tried in every language as well.
    if (says(QStringLiteral("Theme")) || says(texts.themeNamed(QString()).trimmed()))
        return name;
    return texts.themeNamed(name);
}

} // namespace

// Adds the action's shortcut in brackets, written for the given platform; an action without a
// shortcut there keeps the plain label.
QString statusTooltip(const QString& label, core::ShortcutAction action, ox::OxTargetPlatform platform,
                      const QString& qtLocale)
{
    const auto activator = core::ShortcutTable::forAction(action).activatorFor(platform);
    if (!activator)
        return label;
    return label + QStringLiteral(" (") + ux::UxShortcutLabel::format(*activator, platform, qtLocale) + u')';
}

// Used by both the full rebuild and setTab, so the two paths cannot word the same state
// differently. Only a failed save can be clicked, which runs retrySave.
ux::UxStatusSegment saveSegment(const AppLocalizations& texts, const core::WorkspaceTab& tab,
                                std::function<void()> retrySave)
{
    ux::UxStatusSegment save{.label = {}, .live = true};
    switch (tab.status) {
    case core::SaveStatus::saving: save.label = texts.statusSaving(); break;
    case core::SaveStatus::failed:
        save.label = texts.statusCouldNotSave();
        save.icon = ox::OxIcons::warning;
        save.onTap = std::move(retrySave);
        if (tab.problem)
            save.tooltip = problemMessage(texts, *tab.problem, true);
        break;
    // Having no unsaved changes is not enough to read as saved: a new tab without a path still
    // shows as not saved.
    default: save.label = !tab.dirty && tab.path ? texts.statusSaved() : texts.statusNotSaved(); break;
    }
    return save;
}

// Without a presentation the result holds the save segment alone, plus whatever crowded text and
// zoom inputs are set.
StatusSegments statusSegments(const AppLocalizations& texts, const StatusInputs& in)
{
    StatusSegments out;
    if (in.presentation) {
        const model::Presentation& deck = *in.presentation;
        const auto root = deck.find<model::DocumentRoot>(model::Presentation::rootId());
        const QStringList order = root ? root->slideIds() : QStringList();
        // An id that is not in the order gives -1, and the label falls back to the slide count.
        // Otherwise the position is counted from one: index 2 of 10 slides shows as slide 3 of 10.
        const int at = order.indexOf(in.currentSlide.value_or(QString()));
        ux::UxStatusSegment position{
            .label = at >= 0 ? texts.statusSlidePosition(at + 1, static_cast<int>(order.size()))
                             : texts.statusSlideCount(static_cast<int>(order.size())),
            .tooltip = texts.goToASlide()};
        if (!order.isEmpty())
            position.onTap = in.goToSlide;
        out.leading.push_back(std::move(position));
        const QString name = themeName(deck, in.currentSlide);
        if (!name.isEmpty())
            out.leading.push_back({.label = themeSegmentLabel(texts, name), .onTap = in.theme});
    }
    // Has to stay the last leading segment, since setTab replaces the last one. Its index varies,
    // as the position and theme segments may be absent.
    out.leading.push_back(saveSegment(texts, in.tab, in.retrySave));

    if (in.presentation && !in.missing.empty()) {
        out.trailing.push_back({.label = texts.missingFontCount(static_cast<int>(in.missing.size())),
                                .icon = ox::OxIcons::fontMissing,
                                .onTap = in.missingFonts,
                                .tooltip = texts.missingFonts()});
    }
    // The scale becomes a rounded percentage: 0.625 shows as 63.
    if (in.crowdedScale)
        out.trailing.push_back({.label = texts.crowdedText(int(std::lround(*in.crowdedScale * 100))),
                                .icon = ox::OxIcons::warning,
                                .tooltip = texts.textShrunkToFit(),
                                .live = true});
    // These three stay last and in this order: showZoomMenu finds the value as the second segment
    // from the end.
    if (in.zoom) {
        // Copied so that the button callbacks own the function and do not refer to the inputs,
        // which may be gone by the time of a click. The callbacks test it because calling an empty
        // std::function throws.
        const auto run = in.runEditorCommand;
        const QString value = percentOf(in.localeName, *in.zoom);
        out.trailing.push_back({.label = {},
                                .icon = ox::OxIcons::zoomOut,
                                .onTap = [run] { if (run) run(engine::EditorCommand::zoomOut); },
                                .tooltip = statusTooltip(texts.zoomOut(), core::ShortcutAction::zoomOut, in.platform, in.qtLocale),
                                .semanticLabel = texts.zoomOut()});
        out.trailing.push_back({.label = value,
                                .onTap = in.zoomMenu,
                                .tooltip = texts.zoomLabel(),
                                .semanticLabel = texts.zoomValue(value)});
        out.trailing.push_back({.label = {},
                                .icon = ox::OxIcons::zoomIn,
                                .onTap = [run] { if (run) run(engine::EditorCommand::zoomIn); },
                                .tooltip = statusTooltip(texts.zoomIn(), core::ShortcutAction::zoomIn, in.platform, in.qtLocale),
                                .semanticLabel = texts.zoomIn()});
    }
    return out;
}

// The tab must outlive this widget, since the destructor reaches through it to remove the
// listeners.
WorkspaceStatusBar::WorkspaceStatusBar(TabEditor& tab, QWidget* parent)
    : QWidget(parent)
    , m_tab(tab)
    , m_bar(new ux::UxStatusBar({}, {}, this))
    , m_rebuild(std::make_unique<DeferredRebuild>(this, [this] { rebuild(); }))
{
    m_bar->setObjectName(QStringLiteral("workspace-status"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_bar);
    m_currentListener = tab.slides().current().addListener([this] { m_rebuild->notify(); });
    // A move, an insert or a delete shifts the current slide without making another one current.
    m_slidesListener = tab.slides().addListener([this] {
        // Compares with the place recorded by the last rebuild, so slide changes that leave
        // position and count alone cost nothing.
        if (slidePlace() != m_shownPlace)
            m_rebuild->notify();
    });
    m_zoomListener = tab.controller().zoom().addListener([this] { m_rebuild->notify(); });
    m_fontsListener = render::FontRegistry::shared().addListener([this] { m_rebuild->notify(); });
    m_watchListener = core::MissingFontsWatch::of(tab.session().state()).addListener([this] { m_rebuild->notify(); });
    // A theme applied, undone or edited renames the theme segment.
    m_documentListener = tab.session().state().addListener([this](const model::DocumentEvent& event) {
        // Reads the presentation as it is after the change and asks for a rebuild only if the name
        // differs, so ordinary edits do not rebuild the bar.
        if (themeName(event.after, m_tab.slides().currentSlideId()) != m_shownTheme)
            m_rebuild->notify();
    });
    // Crowded text of the current slide, a while after the last change.
    m_density = new DensityWatcher({.document = &tab.session().state(),
                                    .currentSlide = &tab.parts().master()->slideId(),
                                    .layouter = &tab.parts().renderer().layouter(),
                                    .builder =
                                        [this](QWidget*, const std::optional<core::DenseText>& finding) -> QWidget* {
                                            // The builder serves as a callback here: it notes the
                                            // scale of the finding, or none, and returns no widget
                                            // to show.
                                            const std::optional<double> scale =
                                                finding ? std::optional<double>(finding->fontScale) : std::nullopt;
                                            // An unchanged scale, including none followed by none,
                                            // schedules nothing.
                                            if (scale != m_crowded) {
                                                m_crowded = scale;
                                                m_rebuild->notify();
                                            }
                                            return nullptr;
                                        }},
                                   this);
    m_density->setObjectName(QStringLiteral("density-") + tab.tabId());
    // The watcher shows nothing of its own, so it takes up no room.
    m_density->setFixedSize(0, 0);
    followLanguage(this, [this] { rebuild(); });
    // Fills the segments and the recorded place and theme that the listeners compare against.
    rebuild();
}

// Each of these callbacks captures this widget, so one left behind would call into a destroyed
// object.
WorkspaceStatusBar::~WorkspaceStatusBar()
{
    m_tab.slides().current().removeListener(m_currentListener);
    m_tab.slides().removeListener(m_slidesListener);
    m_tab.controller().zoom().removeListener(m_zoomListener);
    render::FontRegistry::shared().removeListener(m_fontsListener);
    core::MissingFontsWatch::of(m_tab.session().state()).removeListener(m_watchListener);
    m_tab.session().state().removeListener(m_documentListener);
}

void WorkspaceStatusBar::setTab(const core::WorkspaceTab& tab)
{
    if (m_state == tab)
        return;
    m_state = tab;
    // The tab feeds the save segment alone: it changes in place, so that it
    // shows in the frame that shows the tab's own change (a save's "Saved" as
    // the tab's dot goes), and the rest of the bar is not built again.
    if (FramePhase::active() || m_rebuild->scheduled() || m_segments.leading.empty()) {
        // The new state is already stored, so the coming rebuild picks it up. An empty leading
        // list means there is no segment to replace yet.
        m_rebuild->notify();
        return;
    }
    ux::UxStatusSegment save = saveSegment(*appTextsOf(this), tab, m_tab.onRetrySave);
    // The stored copy is updated before the segment is moved into the bar, which keeps the two in
    // step.
    m_segments.leading.back() = save;
    m_bar->setLeadingSegment(m_segments.leading.size() - 1, std::move(save));
}

// Index of the current slide and the slide count, with -1 for no current slide. For the third of
// five slides this is {2, 5}; a slide inserted before it makes {3, 6}, although the same slide
// stays current.
std::pair<int, int> WorkspaceStatusBar::slidePlace() const
{
    const QStringList order = m_tab.slides().slideIds();
    const std::optional<QString> current = m_tab.slides().currentSlideId();
    return {current ? int(order.indexOf(*current)) : -1, int(order.size())};
}

void WorkspaceStatusBar::rebuild()
{
    // The place and the theme name are recorded along with the segments built from them; the
    // listeners would otherwise compare against outdated values.
    m_shownPlace = slidePlace();
    StatusInputs in;
    // Until setTab is first called, a default tab supplies the save state.
    in.tab = m_state.value_or(core::WorkspaceTab{});
    model::DocumentState& state = m_tab.session().state();
    in.presentation = &state.presentation();
    in.currentSlide = m_tab.slides().currentSlideId();
    m_shownTheme = themeName(state.presentation(), in.currentSlide);
    in.zoom = m_tab.controller().zoom().value();
    in.missing = core::MissingFontsWatch::of(state).missing(state.presentation());
    in.localeName = appLocaleNameOf(this);
    in.platform = ox::targetPlatformOf(this, false);
    in.qtLocale = ox::qtTextsLocaleOf(this, false);
    TabEditor* tab = &m_tab;
    in.runEditorCommand = [tab](engine::EditorCommand command) { (void)tab->controller().run(command); };
    in.zoomMenu = [this] { showZoomMenu(); };
    in.goToSlide = m_tab.onGoToSlide;
    in.theme = m_tab.onTheme;
    in.missingFonts = m_tab.onMissingFonts;
    in.crowdedScale = m_crowded;
    in.retrySave = m_tab.onRetrySave;
    m_segments = statusSegments(*appTextsOf(this), in);
    m_bar->setSegments(m_segments.leading, m_segments.trailing);
}

void WorkspaceStatusBar::showZoomMenu()
{
    const auto texts = appTextsOf(this);
    const ox::OxTargetPlatform platform = ox::targetPlatformOf(this, false);
    engine::EditorController* editor = &m_tab.controller();
    // Returns a callback for the command without running it; the command runs when its menu item
    // is chosen.
    const auto run = [editor](engine::EditorCommand command) { return [editor, command] { (void)editor->run(command); }; };
    std::vector<ux::UxMenuEntry> entries{
        ux::UxMenuItem{.label = texts->zoomMenuFitSlide(), .onSelected = run(engine::EditorCommand::fitSlide),
                       .activator = core::ShortcutTable::forAction(core::ShortcutAction::fitSlide).activatorFor(platform)},
        ux::UxMenuItem{.label = texts->zoomMenuFitWidth(), .onSelected = run(engine::EditorCommand::fitWidth)},
        ux::UxMenuItem{.label = texts->zoomMenuActualSize(), .onSelected = run(engine::EditorCommand::actualSize),
                       .activator = core::ShortcutTable::forAction(core::ShortcutAction::actualSize).activatorFor(platform)},
        ux::UxMenuDivider{}};
    const QString localeName = appLocaleNameOf(this);
    // These levels set the camera's zoom directly, while the entries above go through editor
    // commands.
    for (const double factor : {0.5, 0.75, 1.5, 2.0, 4.0})
        entries.push_back(ux::UxMenuItem{.label = percentOf(localeName, factor),
                                         .onSelected = [editor, factor] { editor->cameraControl().zoomTo(factor); }});
    QPointF at = mapToGlobal(QPointF(0, 0));
    const auto& views = m_bar->trailingViews();
    if (views.size() >= 2) {
        QWidget* value = views[views.size() - 2];
        // Starts from the right edge of the zoom value and moves 220 left and 260 up, so the menu
        // opens above the bar: an edge at (900, 800) gives (680, 540). With fewer than two
        // trailing views, the bar's own top left corner is used.
        at = value->mapToGlobal(QPointF(value->width(), 0)) + QPointF(-220, -260);
    }
    (void)ux::UxContextMenu::show(this, entries, at);
}

} // namespace pellavo::desktop
