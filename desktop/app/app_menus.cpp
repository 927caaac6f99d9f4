/*
 * Turns a snapshot of the application's state into the whole menu bar as plain data.
 * buildMenuModel makes a short-lived Menus object whose build() decides which menus exist, and one
 * method per menu fills in the entries. An entry reaches the application in one of three ways:
 * command() sends an AppCommand to `run`, editor() sends an engine command to the open document's
 * objects, and action() calls a callback from the records. Menus holds only references, while the
 * entries hold copies of their callbacks and ids, so the model can be kept after the records are
 * gone. A change of state shows only when the model is built again.
 */
#include "desktop/app/app_menus.h"

#include "core/format/shape_gallery.h"
#include "core/l10n/generated/pellavo_core_localizations.h"
#include "core/l10n/model_labels.h"
#include "core/l10n/undo_labels.h"
#include "desktop/features/charts/chart_edits.h"
#include "desktop/features/diagrams/diagram_commands.h"
#include "desktop/l10n/generated/app_localizations.h"
#include "model/diagram/diagram_kinds.h"
#include "model/shapes/gallery_shape.h"
#include "ux_kit/l10n/generated/desktop_ox_localizations.h"

namespace pellavo::desktop {

namespace {

using C = AppCommand;
using E = engine::EditorCommand;
using ux::UxMenuDivider;
using ux::UxMenuEntry;
using ux::UxMenuItem;
using ux::UxSubmenu;

// An upper limit for the recent documents submenu; further ones are left out without a hint.
constexpr int kRecentsShown = 10;

QString lastSegment(const QString& path)
{
    // Empty parts are skipped, so a trailing slash doesn't matter: "/a/b/talk" and "/a/b/talk/"
    // both give "talk". A path that is empty or only slashes has no parts and is returned
    // unchanged, so the label isn't lost.
    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    return parts.isEmpty() ? path : parts.back();
}

// Builds the entries of one pass; every command item follows one rule.
class Menus {
public:
    // The three text sets are dereferenced here, so none of the pointers in `texts` may be null.
    // The records, texts and `run` are kept by reference and must last until build() returns.
    Menus(const MenuRecords& records, const MenuTexts& texts, ox::OxTargetPlatform platform,
          const std::function<void(AppCommand)>& run)
        : r(records), app(*texts.app), kit(*texts.kit), core(*texts.core), texts(texts), platform(platform), run(run)
    {
    }

    // Enabled when asked and, while presenting, only for quit.
    UxMenuItem command(AppCommand c, const QString& label, bool enabled = true) const
    {
        // The presenting rule sits here so that callers pass only their own condition: save with a
        // ready document is still off during a presentation. The activator is set either way, so a
        // disabled item still carries its shortcut.
        const bool on = enabled && (!r.documents.presenting || c == C::quit);
        UxMenuItem item{.label = label, .onSelected = {}, .activator = appCommandActivator(c, platform), .enabled = on};
        if (on) {
            // `run` is a reference held by this object, which is gone by the time an item is
            // chosen; the lambda needs its own copy.
            const auto go = run;
            item.onSelected = [go, c] { go(c); };
        }
        return item;
    }
    UxMenuItem check(AppCommand c, const QString& label, bool checked) const
    {
        // The mark is set after command() has decided on enabling, so an item that is off can
        // still show its state.
        UxMenuItem item = command(c, label);
        item.checked = checked;
        return item;
    }
    UxMenuItem editor(E c, const QString& label) const
    {
        // Unlike command(), this doesn't look at `presenting` and sets no shortcut. It relies on
        // build(), which adds the arrange menu only outside a presentation. Without
        // runEditorCommand the item stays in the menu but does nothing.
        UxMenuItem item{.label = label, .onSelected = {}};
        if (r.documents.objects && r.documents.objects->runEditorCommand) {
            const auto go = r.documents.objects->runEditorCommand;
            item.onSelected = [go, c] { go(c); };
        }
        return item;
    }
    // For entries that have no AppCommand. The presenting rule isn't applied here, so a caller
    // whose menu is shown during a presentation must pass it in `enabled`, as the recent
    // documents, audience and window entries do. A disabled item drops its callback, which lets a
    // caller hand over one that may only run when enabled.
    static UxMenuItem action(const QString& label, std::function<void()> onSelected, bool enabled = true)
    {
        UxMenuItem item{.label = label, .onSelected = {}, .enabled = enabled};
        if (enabled)
            item.onSelected = std::move(onSelected);
        return item;
    }

    [[nodiscard]] bool apple() const { return ox::isApplePlatform(platform); }
    [[nodiscard]] bool ready() const { return r.documents.ready(); }
    // Guards the menus that work on slide content. It needs a ready document, no presentation, and
    // at least one of the editing and objects records; the objects record has to be tested again
    // before insert(), format() and arrange().
    [[nodiscard]] bool editingShown() const
    {
        return ready() && !r.documents.presenting && (r.editing || r.documents.objects);
    }

    // Used only on Apple platforms. About, settings and quit live here, and file() and help() add
    // them on the others, so a change to one of these three has to be made in both places.
    UxSubmenu applicationMenu() const
    {
        return {QStringLiteral("Pellavo"),
                {command(C::about, app.menuAbout()), UxMenuDivider{}, command(C::settings, kit.settings() + u'…'),
                 UxMenuDivider{}, ux::UxProvidedMenuItem{ux::UxProvidedMenuItemType::hide},
                 ux::UxProvidedMenuItem{ux::UxProvidedMenuItemType::hideOthers},
                 ux::UxProvidedMenuItem{ux::UxProvidedMenuItemType::showAll}, UxMenuDivider{},
                 command(C::quit, app.quitApp())}};
    }

    UxSubmenu file() const
    {
        // Commands that act on the open document depend on this; new, open and import don't, as
        // they also work with no document.
        const bool ok = ready();
        std::vector<UxMenuEntry> e;
        e.push_back(command(C::newPresentation, app.menuNewPresentation()));
        if (r.themeLibrary)
            e.push_back(command(C::newFromGallery, app.newFromThemeOrTemplate()));
        e.push_back(command(C::open, app.menuOpen()));
        e.push_back(command(C::importPdf, app.pdfOpenAsPresentationMenuItem()));
        UxSubmenu recent{app.menuOpenRecent(), {}};
        // With 14 recent documents 10 are shown, with 3 all 3. The size is cast to int so that
        // both arguments of min and the loop index have one type.
        const int shown = std::min<int>(kRecentsShown, static_cast<int>(r.documents.recents.size()));
        for (int i = 0; i < shown; ++i) {
            // The document and callback are copied because the entry outlives this loop and the
            // records.
            const core::RecentDocument document = r.documents.recents[i];
            const auto open = r.documents.openRecent;
            recent.entries.push_back(action(
                lastSegment(document.path), [open, document] { if (open) open(document); },
                !r.documents.presenting && open));
        }
        // A disabled line explains the empty submenu instead of leaving it blank.
        if (recent.entries.empty())
            recent.entries.push_back(UxMenuItem{.label = app.menuNoRecent(), .onSelected = {}, .enabled = false});
        e.push_back(std::move(recent));
        // One command under two labels: with tabs open it is worded as closing a tab, without them
        // as closing the window.
        e.push_back(command(C::closeWindow, r.documents.tabs.empty() ? app.closeWindow() : kit.tabCloseMenu()));
        e.push_back(UxMenuDivider{});
        e.push_back(command(C::save, app.menuSave(), ok));
        e.push_back(command(C::saveAs, app.menuSaveAs(), ok));
        e.push_back(command(C::duplicatePresentation, app.duplicate(), ok));
        if (r.masters)
            e.push_back(command(C::saveAsTemplate, app.masterSaveAsTemplate(), ok));
        e.push_back(UxMenuDivider{});
        e.push_back(UxSubmenu{app.menuExport(),
                              {command(C::exportPdf, app.menuExportPdf(), ok),
                               command(C::exportImages, app.menuExportImages(), ok)}});
        e.push_back(command(C::printPresentation, app.menuPrint(), ok));
        e.push_back(UxMenuDivider{});
        e.push_back(command(C::properties, app.menuProperties(), ok));
        e.push_back(command(C::accessibilityCheck, app.a11yCheckMenu(), ok));
        if (!apple()) {
            e.push_back(UxMenuDivider{});
            e.push_back(command(C::settings, kit.settings() + u'…'));
            e.push_back(command(C::quit, kit.menuQuit()));
        }
        return {kit.menuFile(), std::move(e)};
    }

    UxSubmenu edit() const
    {
        std::vector<UxMenuEntry> e;
        // With an editing record, undo and redo name the step they act on and are off when there
        // is none. Without one nothing is known about the steps, so both get plain labels and the
        // usual enabling.
        if (r.editing) {
            const auto& undo = r.editing->undo;
            const auto& redo = r.editing->redo;
            e.push_back(command(C::undo, undo ? undoMenuLabel(texts, *undo, false) : kit.menuUndoPlain(), undo.has_value()));
            e.push_back(command(C::redo, redo ? undoMenuLabel(texts, *redo, true) : kit.menuRedoPlain(), redo.has_value()));
        } else {
            e.push_back(command(C::undo, kit.menuUndoPlain()));
            e.push_back(command(C::redo, kit.menuRedoPlain()));
        }
        // Clipboard, selection and formatting entries make sense only with objects to act on, so
        // they are left out rather than disabled.
        if (r.documents.objects) {
            e.push_back(UxMenuDivider{});
            e.push_back(command(C::cut, kit.editCut()));
            e.push_back(command(C::copy, kit.editCopy()));
            e.push_back(command(C::paste, kit.editPaste()));
            e.push_back(command(C::duplicate, app.duplicate()));
            e.push_back(command(C::delete_, app.deleteAction()));
            e.push_back(command(C::selectAll, kit.editSelectAll()));
            e.push_back(UxMenuDivider{});
            e.push_back(command(C::copyFormatting, app.copyFormatting()));
            e.push_back(command(C::pasteFormatting, app.pasteFormatting()));
        }
        return {kit.menuEdit(), std::move(e)};
    }

    UxSubmenu view() const
    {
        std::vector<UxMenuEntry> e;
        // A plain pointer to the record inside the optional, null without one, which shortens the
        // tests below. It stays valid because the records don't change during the build.
        const auto* m = r.editing ? &*r.editing : nullptr;
        // Focus mode overrules the panel's own setting: with slidePanelVisible and focusMode both
        // true the item is unchecked. Notes below follow the same rule.
        if (m)
            e.push_back(check(C::toggleSlidePanel, app.slidesPanel(), m->slidePanelVisible && !m->focusMode));
        if (r.documents.objects)
            e.push_back(command(C::toggleRightPanel, app.menuRightPanel()));
        if (m) {
            e.push_back(check(C::toggleNotes, app.notes(), m->notesVisible && !m->focusMode));
            e.push_back(check(C::focusMode, app.focusMode(), m->focusMode));
            e.push_back(check(C::slideSorter, app.menuAllSlides(), m->sorterVisible));
            if (r.masters)
                e.push_back(check(C::slideMaster, app.masterViewToggle(), r.masters->masterViewActive));
            e.push_back(UxMenuDivider{});
            e.push_back(check(C::toggleRulers, app.menuRulers(), m->rulers));
            e.push_back(check(C::toggleGuides, app.menuGuides(), m->guides));
            e.push_back(check(C::toggleGrid, app.menuGrid(), m->grid));
            e.push_back(UxMenuDivider{});
            e.push_back(command(C::zoomIn, app.zoomIn()));
            e.push_back(command(C::zoomOut, app.zoomOut()));
            e.push_back(command(C::fitSlide, app.fitSlide()));
            e.push_back(command(C::actualSize, app.actualSize()));
        }
        return {kit.menuView(), std::move(e)};
    }

    UxSubmenu chartMenu(const ObjectMenus& o) const
    {
        // The last value gates the submenu as a whole and needs both editing handles and a
        // callback. The entries inside aren't disabled themselves, so each checks the callback
        // before calling it.
        UxSubmenu menu{app.chartInsertMenu(), {}, std::nullopt, o.hasEditingHandles && o.insertChart};
        const auto insertChart = o.insertChart;
        for (model::ChartType type : chartTypesOffered())
            menu.entries.push_back(action(core::chartTypeLabel(core, type), [insertChart, type] {
                if (insertChart)
                    insertChart(type);
            }));
        return menu;
    }

    UxSubmenu diagramMenu(const ObjectMenus& o) const
    {
        // Gated like the chart submenu. The kind is a string that serves both to find the label
        // and as the argument of the callback.
        UxSubmenu menu{app.diagramInsertMenu(), {}, std::nullopt, o.hasEditingHandles && o.insertDiagram};
        const auto insertDiagram = o.insertDiagram;
        for (const QString& kind : model::DiagramKinds::known())
            menu.entries.push_back(action(diagramKindLabel(core, kind), [insertDiagram, kind] {
                if (insertDiagram)
                    insertDiagram(kind);
            }));
        return menu;
    }

    UxSubmenu insert() const
    {
        // Dereferenced without a test: build() calls this method only when the objects record is
        // set, and a new caller has to check the same.
        const ObjectMenus& o = *r.documents.objects;
        std::vector<UxMenuEntry> e;
        e.push_back(command(C::insertTextBox, app.textBox()));
        UxSubmenu shapes{app.shape(), {}};
        // Walks the categories by number from 0 to `lines`, so that one must stay the last and the
        // values must have no gaps; a category placed after it would not appear. The same number
        // is also read as a model::ShapeCategory for the label, so both enumerations must agree in
        // order.
        for (int c = 0; c <= static_cast<int>(core::ShapeCategory::lines); ++c) {
            const auto category = static_cast<core::ShapeCategory>(c);
            UxSubmenu group{core::shapeCategoryLabel(core, static_cast<model::ShapeCategory>(c)), {}};
            for (const core::GalleryShape& shape : core::ShapeGallery::shapesOf(category)) {
                // The tool is made once here and captured by value, so choosing the entry doesn't
                // look up the shape again.
                const engine::EditorToolSpec tool = engine::EditorToolSpec::forGalleryShape(shape.preset);
                const auto start = o.startTool;
                group.entries.push_back(action(core::presetShapeName(core, shape.preset),
                                               [start, tool] { if (start) start(tool); }));
            }
            shapes.entries.push_back(std::move(group));
        }
        e.push_back(std::move(shapes));
        e.push_back(command(C::insertImage, app.menuInsertPicture()));
        e.push_back(command(C::insertPdfPage, app.pdfInsertPageMenuItem()));
        // The cast is needed because std::function turns into bool only explicitly, and this is a
        // plain bool parameter. The entries below get the same conversion from the && operator.
        e.push_back(action(app.tableMenuItem(), o.insertTable, static_cast<bool>(o.insertTable)));
        e.push_back(chartMenu(o));
        e.push_back(diagramMenu(o));
        // Only the editing handles gate this submenu; a missing startTool is caught inside the
        // entries. Both use the freeform tool and differ in the variant string alone.
        UxSubmenu freeform{app.insertMenuFreeform(), {}, std::nullopt, o.hasEditingHandles};
        const auto start = o.startTool;
        freeform.entries.push_back(action(app.insertMenuPolygon(), [start] {
            if (start) start({.kind = engine::EditorToolKind::freeform, .variant = QStringLiteral("polygon")});
        }));
        freeform.entries.push_back(action(app.insertMenuCurve(), [start] {
            if (start) start({.kind = engine::EditorToolKind::freeform, .variant = QStringLiteral("curve")});
        }));
        e.push_back(std::move(freeform));
        e.push_back(action(app.insertMenuIcon(), o.insertIcon, o.hasEditingHandles && o.insertIcon));
        // Media has its own condition, canTakeMedia, in place of the editing handles the icon
        // entry asks for.
        e.push_back(action(app.mediaInsertMenuItem(), o.insertMedia, o.canTakeMedia && o.insertMedia));
        if (r.masters) {
            e.push_back(UxMenuDivider{});
            e.push_back(command(C::headerFooter, app.masterHeaderFooter()));
        }
        return {kit.menuInsert(), std::move(e)};
    }

    UxSubmenu format() const
    {
        // Needs the objects record, like insert().
        const ObjectMenus& o = *r.documents.objects;
        // Asks the document whether a text command would apply at present. Without editing handles
        // or without textApplies the answer is no, which turns the entries off. It captures `o` by
        // reference and is used only during this method.
        const auto applies = [&o](const engine::TextFormatCommand& c) {
            return o.hasEditingHandles && o.textApplies && o.textApplies(c);
        };
        const auto toggle = [&](AppCommand c, const QString& label, engine::RunToggle which) {
            return command(c, label, applies(engine::ToggleRun{which}));
        };
        // Only the alignment is set in the properties, so the question put to textApplies is about
        // that one change. The command itself goes through `run` like any other; these properties
        // aren't sent with it.
        const auto align = [&](AppCommand c, const QString& label, model::ParagraphAlign alignment) {
            model::ParagraphProps props;
            props.alignment = alignment;
            return command(c, label, applies(engine::FormatParagraphs{props}));
        };
        std::vector<UxMenuEntry> e;
        e.push_back(toggle(C::bold, app.bold(), engine::RunToggle::bold));
        e.push_back(toggle(C::italic, app.italic(), engine::RunToggle::italic));
        e.push_back(toggle(C::underline, app.underline(), engine::RunToggle::underline));
        e.push_back(UxMenuDivider{});
        e.push_back(align(C::textAlignLeft, app.alignTextLeft(), model::ParagraphAlign::left));
        e.push_back(align(C::textAlignCenter, app.centerText(), model::ParagraphAlign::center));
        e.push_back(align(C::textAlignRight, app.alignTextRight(), model::ParagraphAlign::right));
        e.push_back(align(C::textJustify, app.justify(), model::ParagraphAlign::justify));
        e.push_back(UxMenuDivider{});
        e.push_back(command(C::altText, app.altTextMenu()));
        e.push_back(command(C::resetFormatting, app.menuResetFormatting()));
        e.push_back(UxMenuDivider{});
        const auto baseline = o.toggleBaseline;
        // `text` can be true only when `baseline` is set. That is why the two lambdas below call
        // it without a test: action() drops them when `text` is false. True stands for
        // superscript, false for subscript.
        const bool text = baseline && applies(engine::FormatRuns{});
        e.push_back(action(app.textBaselineSuperscript(), [baseline] { baseline(true); }, text));
        e.push_back(action(app.textBaselineSubscript(), [baseline] { baseline(false); }, text));
        e.push_back(action(app.editPoints(), o.editPoints, o.canEditPoints && o.editPoints));
        // An empty list leaves the submenu out entirely; otherwise its ready-made entries are
        // copied in.
        if (!o.cropToShape.empty())
            e.push_back(UxSubmenu{app.cropToShape(), o.cropToShape});
        return {kit.menuFormat(), std::move(e)};
    }

    UxSubmenu arrange() const
    {
        // Order, alignment, distribution, rotation and flipping go straight to the engine through
        // editor(), while grouping and locking are application commands with shortcuts and the
        // presenting rule.
        std::vector<UxMenuEntry> e;
        e.push_back(editor(E::bringToFront, app.bringToFront()));
        e.push_back(editor(E::bringForward, app.bringForward()));
        e.push_back(editor(E::sendBackward, app.sendBackward()));
        e.push_back(editor(E::sendToBack, app.sendToBack()));
        e.push_back(UxMenuDivider{});
        e.push_back(UxSubmenu{app.align(),
                              {editor(E::alignLeft, app.alignLeft()), editor(E::alignCenter, app.alignCenter()),
                               editor(E::alignRight, app.alignRight()), editor(E::alignTop, app.alignTop()),
                               editor(E::alignMiddle, app.alignMiddle()), editor(E::alignBottom, app.alignBottom())}});
        e.push_back(UxSubmenu{app.distributeMenu(),
                              {editor(E::distributeHorizontally, app.distributeHorizontally()),
                               editor(E::distributeVertically, app.distributeVertically())}});
        e.push_back(UxMenuDivider{});
        e.push_back(command(C::group, app.group()));
        e.push_back(command(C::ungroup, app.ungroup()));
        e.push_back(command(C::lock, app.lock()));
        e.push_back(command(C::unlock, app.unlock()));
        e.push_back(UxMenuDivider{});
        e.push_back(UxSubmenu{app.menuRotateAndFlip(),
                              {editor(E::rotateLeft, app.rotateLeft90()), editor(E::rotateRight, app.rotateRight90()),
                               editor(E::flipHorizontal, app.flipHorizontal()),
                               editor(E::flipVertical, app.flipVertical())}});
        return {app.menuArrange(), std::move(e)};
    }

    UxSubmenu slide() const
    {
        std::vector<UxMenuEntry> e;
        // The three blocks below depend on separate records and can appear in different
        // combinations. Masters alone don't bring this menu up, since build() asks for editing or
        // themes.
        const auto* m = r.editing ? &*r.editing : nullptr;
        if (m) {
            e.push_back(command(C::newSlide, app.newSlideMenu()));
            // The count in this label and the next is a constant 1; it isn't taken from the
            // records.
            e.push_back(command(C::duplicateSlide, app.duplicateSlides(1)));
            e.push_back(command(C::deleteSlide, app.deleteSlides(1), m->canDeleteSlides));
            // One toggle command whose label follows the state of the target slides, so it names
            // what will happen.
            e.push_back(command(C::toggleHideSlide, m->targetsHidden ? app.menuShowSlide() : app.menuHideSlide()));
            // The layout submenu has two sources that exclude each other: with an editing record
            // it is the finished one from there, if present; without one it is built below from
            // the themes record.
            if (m->layoutMenu)
                e.push_back(*m->layoutMenu);
            e.push_back(command(C::slideTransition, app.transitionMenu()));
        }
        if (r.themes) {
            const ThemeMenus& t = *r.themes;
            if (!m) {
                UxSubmenu layouts{app.layoutLabel(), {}};
                for (const ThemeMenuLayout& layout : t.layouts) {
                    // The callback and id are copied into the entry; the loop's layout and the
                    // record may be gone when it is chosen.
                    const auto change = t.changeLayout;
                    const QString id = layout.id;
                    layouts.entries.push_back(action(layout.name, [change, id] { if (change) change(id); }));
                }
                e.push_back(std::move(layouts));
            }
            e.push_back(command(C::slideBackground, app.backgroundMenu()));
            UxSubmenu themes{app.themeLabel(), {}};
            for (const ThemeMenuTheme& theme : t.themes) {
                // Two entries per theme, light before dark, so 6 themes give 12 entries. The flag
                // is both the choice of label and the argument passed to applyTheme.
                for (const bool dark : {false, true}) {
                    const auto apply = t.applyTheme;
                    const QString id = theme.id;
                    UxMenuItem item = action(theme.name + QStringLiteral(" · ") + (dark ? core.dark() : core.light()),
                                             [apply, id, dark] { if (apply) apply(id, dark); });
                    // Both the theme and the variant must match, so the light entry isn't checked
                    // while the dark one is in use. Without a current theme nothing is checked.
                    item.checked = t.current && t.current->first == id && t.current->second == dark;
                    themes.entries.push_back(std::move(item));
                }
            }
            themes.entries.push_back(UxMenuDivider{});
            themes.entries.push_back(command(C::chooseTheme, app.chooseTheme()));
            e.push_back(std::move(themes));
        }
        if (r.masters) {
            const MasterMenus& mm = *r.masters;
            e.push_back(UxMenuDivider{});
            e.push_back(command(C::editTheme, app.themeMenuEdit()));
            e.push_back(command(C::saveTheme, app.themeMenuSave()));
            UxSubmenu mine{app.themeMenuMyThemes(), {}};
            // Stands in for the missing list; the export and delete submenus further down are left
            // out in the same case.
            if (mm.userThemes.empty())
                mine.entries.push_back(UxMenuItem{.label = app.themeMenuNoSaved(), .onSelected = {}, .enabled = false});
            // Builds the same list of user themes for a given callback, used for applying,
            // exporting and deleting. Each entry copies the callback, and does nothing if it is
            // empty.
            const auto each = [&](const std::function<void(const QString&)>& call) {
                std::vector<UxMenuEntry> out;
                for (const UserThemeEntry& theme : mm.userThemes) {
                    const QString id = theme.id;
                    out.push_back(action(theme.name, [call, id] { if (call) call(id); }));
                }
                return out;
            };
            // The returned list lives until the loop ends, so its entries can be moved out instead
            // of copied.
            for (UxMenuEntry& entry : each(mm.applyUserTheme))
                mine.entries.push_back(std::move(entry));
            mine.entries.push_back(UxMenuDivider{});
            mine.entries.push_back(command(C::importTheme, app.themeMenuImport()));
            if (!mm.userThemes.empty()) {
                mine.entries.push_back(UxSubmenu{app.themeMenuExport(), each(mm.exportUserTheme)});
                mine.entries.push_back(UxSubmenu{app.themeMenuDelete(), each(mm.deleteUserTheme)});
            }
            e.push_back(std::move(mine));
        }
        if (m) {
            e.push_back(UxMenuDivider{});
            e.push_back(command(C::slideSize, app.menuSlideSize()));
            e.push_back(command(C::goToSlide, app.menuGoToSlide()));
        }
        return {app.slideLabel(), std::move(e)};
    }

    UxSubmenu slideshow() const
    {
        // This menu is shown in each state, so its commands are turned off without a ready
        // document instead of being left out. During a presentation command() turns them off as
        // well.
        const bool ok = ready();
        std::vector<UxMenuEntry> e{command(C::presentFromStart, app.playFromStart(), ok),
                                   command(C::presentFromCurrent, app.playFromCurrentSlide(), ok),
                                   command(C::presenterView, app.presenterView(), ok),
                                   command(C::animationPreview, app.animPreviewMenu(), ok)};
        if (!r.audience.empty()) {
            // Avoids two dividers in a row: a list that starts with its own divider gets no extra
            // one. Entries A, divider, B become divider, A, divider, B; a list of divider, A stays
            // as it is.
            if (!r.audience.front().divider)
                e.push_back(UxMenuDivider{});
            for (const AudienceMenuEntry& audience : r.audience) {
                if (audience.divider) {
                    e.push_back(UxMenuDivider{});
                    continue;
                }
                UxMenuItem item = action(audience.label, audience.choose, !r.documents.presenting);
                // Set outside action(), so the chosen audience entry keeps its mark while a
                // presentation has it disabled.
                item.checked = audience.checked;
                e.push_back(std::move(item));
            }
        }
        return {app.slideshow(), std::move(e)};
    }

    std::optional<UxSubmenu> window() const
    {
        // Off Apple platforms the menu holds nothing but tabs, so without tabs there is no menu at
        // all. On Apple ones it still has the two provided items.
        if (!apple() && r.documents.tabs.empty())
            return std::nullopt;
        std::vector<UxMenuEntry> e;
        if (apple()) {
            e.push_back(ux::UxProvidedMenuItem{ux::UxProvidedMenuItemType::minimize});
            e.push_back(ux::UxProvidedMenuItem{ux::UxProvidedMenuItemType::zoom});
            if (!r.documents.tabs.empty())
                e.push_back(UxMenuDivider{});
        }
        for (const core::WorkspaceTab& tab : r.documents.tabs) {
            const auto activate = r.documents.activate;
            const QString id = tab.id;
            // The title callback is optional; the tab's id serves as the label without it.
            // Switching tabs is off while presenting.
            UxMenuItem item = action(r.documents.title ? r.documents.title(tab) : tab.id,
                                     [activate, id] { if (activate) activate(id); },
                                     !r.documents.presenting && r.documents.activate);
            // With no active id the comparison is false for each tab, so none is checked.
            item.checked = r.documents.activeId == tab.id;
            e.push_back(std::move(item));
        }
        return UxSubmenu{kit.menuWindow(), std::move(e)};
    }

    UxSubmenu help() const
    {
        std::vector<UxMenuEntry> e{command(C::shortcutsHelp, kit.menuKeyboardShortcuts()),
                                   command(C::releaseNotes, app.releaseNotes())};
        // On Apple platforms this entry is in the application menu.
        if (!apple()) {
            e.push_back(UxMenuDivider{});
            e.push_back(command(C::about, app.menuAbout()));
        }
        return {kit.menuHelp(), std::move(e)};
    }

    ux::UxMenuModel build() const
    {
        // Entries are added in the order of the menu bar, left to right. File, slideshow and help
        // are present in any state; the others depend on the platform, the records and whether a
        // presentation is running.
        ux::UxMenuModel model;
        if (apple())
            model.entries.push_back(applicationMenu());
        model.entries.push_back(file());
        if (editingShown()) {
            model.entries.push_back(edit());
            model.entries.push_back(view());
            if (r.documents.objects) {
                model.entries.push_back(insert());
                model.entries.push_back(format());
                model.entries.push_back(arrange());
            }
        }
        // Tested apart from editingShown() because its condition differs: a themes record is
        // enough here even without editing or objects, and objects alone are not.
        if (ready() && !r.documents.presenting && (r.editing || r.themes))
            model.entries.push_back(slide());
        model.entries.push_back(slideshow());
        if (auto w = window())
            model.entries.push_back(std::move(*w));
        model.entries.push_back(help());
        return model;
    }

private:
    // References, not copies: the object is meant for one build and must not be kept.
    const MenuRecords& r;
    const AppLocalizations& app;
    const ux::DesktopOxLocalizations& kit;
    // Shares its name with a namespace. `core::` still means the namespace, because a name before
    // `::` is never looked up as a variable, while a bare `core` is this member.
    const core::PellavoCoreLocalizations& core;
    const MenuTexts& texts;
    ox::OxTargetPlatform platform;
    const std::function<void(AppCommand)>& run;
};

} // namespace

bool DocumentMenus::ready() const
{
    // Ready means that the active id belongs to a tab which has finished opening without a
    // problem. No active id, or one that matches no tab, counts as not ready.
    if (!activeId)
        return false;
    for (const core::WorkspaceTab& tab : tabs) {
        if (tab.id == *activeId)
            return !tab.opening && !tab.openProblem;
    }
    return false;
}

QString undoMenuLabel(const MenuTexts& texts, const model::ChangeName& step, bool redo)
{
    // Unpacks a recorded step into its kind and count for the overload below, which also serves
    // callers that have only those two.
    return undoMenuLabel(texts, model::editNameText(step.name), step.count, redo);
}

QString undoMenuLabel(const MenuTexts& texts, const QString& kind, int count, bool redo)
{
    // The wording comes in two parts: core names the step from its kind and count, then the
    // application's text puts undo or redo around it.
    const QString label = core::undoStepLabel(*texts.core, kind, count);
    return redo ? texts.app->menuRedoAction(label) : texts.app->menuUndoAction(label);
}

ux::UxMenuModel buildMenuModel(const MenuRecords& records, const MenuTexts& texts, ox::OxTargetPlatform platform,
                               const std::function<void(AppCommand)>& run)
{
    // The temporary lives until the end of this statement, so its references to the arguments hold
    // for the whole build, and the model is returned by value.
    return Menus(records, texts, platform, run).build();
}

} // namespace pellavo::desktop
