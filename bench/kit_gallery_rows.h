// The gallery's "rows" page: check boxes, radios, form rows, inspector sections,
// list rows, a notice, an empty state and a status bar; and its "inspector" page,
// an object inspector put together from them with a loading skeleton and a toast
// with Undo. Every control is held the way an owner holds it: its callback
// reports the value as an event line, then passes the new value back.
#pragma once

#include "ox_kit/icons/ox_icon.h"
#include "ox_kit/progress/ox_progress.h"
#include "ux_kit/buttons/ux_button.h"
#include "ux_kit/fields/ux_dropdown.h"
#include "ux_kit/fields/ux_text_field.h"
#include "ux_kit/forms/ux_checkbox.h"
#include "ux_kit/forms/ux_form_row.h"
#include "ux_kit/forms/ux_list_row.h"
#include "ux_kit/forms/ux_section.h"
#include "ux_kit/notices/ux_notice_bar.h"
#include "ux_kit/notices/ux_status_bar.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

#include <functional>
#include <memory>
#include <vector>

namespace pellavo::bench {

using GalleryReport = std::function<void(const QString& control, const QString& callback, const QString& value)>;

// The text tells three states apart: an empty optional, the value of a mixed check box, gives
// "null", and a set one gives "true" or "false". The outer test has to come first, because reading
// *v from an empty optional is undefined.
inline QString galleryBoolText(std::optional<bool> v)
{
    return v ? (*v ? QStringLiteral("true") : QStringLiteral("false")) : QStringLiteral("null");
}

// Returns a page without a parent, so the caller has to place or own it. The callbacks run after
// this function has returned; they therefore capture report, names and widget pointers by value,
// while the [&] helpers are called only during the build. Where a callback needs its own control's
// pointer, the control is constructed first and gets the callback through a second set of props.
inline QWidget* buildRowsPage(const GalleryReport& report)
{
    using namespace pellavo::ox;
    using namespace pellavo::ux;
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("page-rows-body"));
    auto* outer = new QVBoxLayout(page);
    // No margins here, so the status bar added at the end reaches the page's edges; the 16 pixel
    // margins belong to the columns alone.
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* columns = new QHBoxLayout;
    columns->setContentsMargins(16, 16, 16, 16);
    columns->setSpacing(24);
    // Stretch 1 against the status bar's 0 gives the columns the height the bar leaves over.
    outer->addLayout(columns, 1);
    auto* left = new QVBoxLayout;
    auto* right = new QVBoxLayout;
    left->setSpacing(4);
    right->setSpacing(8);
    // Equal stretch factors share the width evenly between the two columns, as far as the minimum
    // widths of their contents allow.
    columns->addLayout(left, 1);
    columns->addLayout(right, 1);

    // Check boxes: the owner keeps each value and passes the reported one back.
    auto checkbox = [&](const QString& name, std::optional<bool> value, bool enabled, std::optional<QString> label,
                        std::optional<QString> semantic) {
        // The box is made before its callback, which has to capture the pointer. Both labels are
        // optional: the caller passes std::nullopt for the one it does without.
        auto* box = new UxCheckbox({.value = value, .label = label, .semanticLabel = semantic}, page);
        box->setObjectName(name);
        // A disabled box is one without onChanged; no other prop marks it here, and it keeps the
        // value it was made with.
        if (enabled) {
            // Starts from the props already set, so adding the callback keeps the value and the
            // labels.
            auto props = box->checkboxProps();
            props.onChanged = [box, name, report](bool v) {
                report(name, QStringLiteral("onChanged"), galleryBoolText(v));
                // The props are read anew at the time of the call, so everything but the value
                // carries over, this callback included. The mixed box starts at null, but v is a
                // plain bool: when true comes in, "true" is reported, the box holds true, and
                // nothing here sets it back to null.
                auto next = box->checkboxProps();
                next.value = v;
                box->setCheckboxProps(next);
            };
            box->setCheckboxProps(props);
        }
        return box;
    };
    left->addWidget(checkbox(QStringLiteral("check-plain"), false, true, QStringLiteral("Loop until Esc"), std::nullopt));
    // The first std::nullopt is the mixed value; the last argument says that there is no semantic
    // label.
    left->addWidget(checkbox(QStringLiteral("check-mixed"), std::nullopt, true, QStringLiteral("Bold (mixed selection)"),
                             std::nullopt));
    left->addWidget(checkbox(QStringLiteral("check-disabled"), true, false, QStringLiteral("Embed fonts (unavailable)"),
                             std::nullopt));
    left->addWidget(checkbox(QStringLiteral("check-long"), true, true,
                             QStringLiteral("Include the speaker notes, the hidden slides and the comments of every "
                                            "slide when the presentation is exported to a handout"),
                             std::nullopt));

    // One radio group over text values.
    auto radios = std::make_shared<std::vector<UxRadio<QString>*>>();
    // The first of two passes makes the radios; the callbacks follow in the second, when the list
    // is complete. "fit" starts chosen, as its value equals the group value.
    for (const char* v : {"fit", "fill", "stretch"}) {
        const QString value = QString::fromLatin1(v);
        auto* radio = new UxRadio<QString>({.value = value, .groupValue = QStringLiteral("fit"),
                                            .label = QStringLiteral("Scale: ") + value},
                                           page);
        radio->setObjectName(QStringLiteral("radio-") + value);
        radios->push_back(radio);
        left->addWidget(radio);
    }
    // The callbacks share the list through the shared_ptr, so it outlives this function. It holds
    // plain pointers and keeps no radio alive; the page does that as their parent.
    for (auto* radio : *radios) {
        auto props = radio->radioProps();
        props.onChanged = [radios, report](const QString& chosen) {
            // The control name is built from the chosen value, so it names the radio that was
            // picked: choosing "fill" reports "radio-fill" with the value "fill".
            report(QStringLiteral("radio-") + chosen, QStringLiteral("onChanged"), chosen);
            // All three radios get the new group value, the chosen one too. Going from "fit" to
            // "stretch" sets "stretch" on each, so "fit" no longer matches and a single radio is
            // on.
            for (auto* r : *radios) {
                auto next = r->radioProps();
                next.groupValue = chosen;
                r->setRadioProps(next);
            }
        };
        radio->setRadioProps(props);
    }
    // This one is a group of its own: value and group value are both "tile", so it shows as
    // chosen, and it has no onChanged. It stays out of the list, so a choice among the others
    // leaves its group value alone.
    auto* disabledRadio = new UxRadio<QString>({.value = QStringLiteral("tile"), .groupValue = QStringLiteral("tile"),
                                                .label = QStringLiteral("Scale: tile (unavailable)")},
                                               page);
    disabledRadio->setObjectName(QStringLiteral("radio-disabled"));
    left->addWidget(disabledRadio);

    // Form rows: one beside its label, one with a trailing check box.
    auto* formButton = new UxButton({.label = QStringLiteral("Choose…"), .onPressed = [report] {
                                         report(QStringLiteral("form-choose"), QStringLiteral("onPressed"), QString());
                                     },
                                     .kind = UxButtonKind::secondary},
                                    page);
    formButton->setObjectName(QStringLiteral("form-choose"));
    // The row takes the control it labels as a constructor argument, so the button has to exist
    // first; it keeps its own name for the events.
    auto* formRow = new UxFormRow({.label = QStringLiteral("Background picture"),
                                   .description = QStringLiteral("Shown behind every slide of the master."),
                                   .labelWidth = 140},
                                  formButton, page);
    formRow->setObjectName(QStringLiteral("form-row"));
    left->addWidget(formRow);
    // The shared helper gives this box the same report and pass-back as the ones above. It has no
    // visible label, since the row shows the text, so a semantic label names it.
    auto* trailingBox = checkbox(QStringLiteral("form-check"), true, true, std::nullopt, QStringLiteral("Autosave"));
    auto* trailingRow = new UxFormRow({.label = QStringLiteral("Save a recovery copy every minute"),
                                       .labelWidth = 140, .trailingControl = true},
                                      trailingBox, page);
    trailingRow->setObjectName(QStringLiteral("form-row-trailing"));
    left->addWidget(trailingRow);

    // Sections: one the owner folds, one that cannot fold.
    auto sectionChild = [&](const QString& name, const QString& label) {
        // The button has no parent yet, because it is made while the arguments of the section that
        // receives it are being built. The callback copies name: the parameter refers to a
        // temporary string that is gone once that statement ends.
        auto* b = new UxButton({.label = label, .onPressed = [report, name] {
                                    report(name, QStringLiteral("onPressed"), QString());
                                },
                                .kind = UxButtonKind::secondary});
        b->setObjectName(name);
        return b;
    };
    // Made without a callback at first, since onToggle captures this pointer. The props set next
    // are a complete new set, so the title has to be given again or it would be lost.
    auto* section = new UxInspectorSection({.title = QStringLiteral("Fill")},
                                           {sectionChild(QStringLiteral("section-solid"), QStringLiteral("Solid")),
                                            sectionChild(QStringLiteral("section-gradient"), QStringLiteral("Gradient"))},
                                           {}, page);
    section->setObjectName(QStringLiteral("section-fill"));
    // The section owns the callback, so it outlives every call.
    section->setSectionProps({.title = QStringLiteral("Fill"), .collapsed = false, .onToggle = [section, report] {
                                  auto props = section->sectionProps();
                                  // onToggle brings no value, so the owner works it out by turning
                                  // the current state round. An open section has collapsed false;
                                  // a click reports "true" and then folds it.
                                  props.collapsed = !props.collapsed;
                                  report(QStringLiteral("section-fill"), QStringLiteral("onToggle"),
                                         galleryBoolText(props.collapsed));
                                  section->setSectionProps(props);
                              }});
    // The toggle is made inside the section, so it is reached through the header to be named. The
    // events use "section-fill", without the suffix.
    section->header()->toggle()->setObjectName(QStringLiteral("section-fill-toggle"));
    left->addWidget(section);
    // With no onToggle, nothing here reports a click on this section or changes its collapsed
    // value, which stays true.
    auto* fixed = new UxInspectorSection({.title = QStringLiteral("Arrange"), .collapsed = true},
                                         {sectionChild(QStringLiteral("section-front"), QStringLiteral("Bring to front"))},
                                         {}, page);
    fixed->setObjectName(QStringLiteral("section-fixed"));
    left->addWidget(fixed);
    // The stretch takes the spare height, so the controls above stay together at the top.
    left->addStretch(1);

    // List rows: one selected at a time.
    auto rows = std::make_shared<std::vector<UxListRow*>>();
    // The fields are object name, title, subtitle and dense. The last row has no subtitle and is
    // the one dense row.
    const std::tuple<const char*, const char*, std::optional<QString>, bool> listRows[] = {
        {"list-title", "Title slide", QStringLiteral("Layout 1 · 3 placeholders"), false},
        {"list-content", "Title and content", QStringLiteral("Layout 2"), false},
        {"list-blank", "Blank", std::nullopt, true},
    };
    for (const auto& [name, title, subtitle, dense] : listRows) {
        // Titles are read as UTF-8 and may hold any character, whereas the object names are read
        // as Latin-1 and should stay plain ASCII.
        auto* row = new UxListRow({.title = QString::fromUtf8(title), .subtitle = subtitle, .dense = dense},
                                  new OxIcon(OxIcons::layoutGrid, 16), nullptr, page);
        row->setObjectName(QString::fromLatin1(name));
        rows->push_back(row);
        right->addWidget(row);
    }
    // A second pass again, since a tap has to reach all the rows and the list is complete only
    // now.
    for (auto* row : *rows) {
        auto props = row->rowProps();
        props.onTap = [row, rows, report] {
            // Name and title are read from the row at the time of the tap: tapping the last row
            // reports "list-blank", "onTap", "Blank".
            report(row->objectName(), QStringLiteral("onTap"), row->rowProps().title);
            for (auto* r : *rows) {
                auto next = r->rowProps();
                // Comparing pointers selects the tapped row and clears the others, so two rows are
                // not selected together. Tapping the selected row reports again and leaves it
                // selected.
                next.selected = r == row;
                r->setRowProps(next);
            }
        };
        row->setRowProps(props);
    }

    // The owner takes a dismissed notice away; the gallery hides it.
    auto shownNotice = std::make_shared<QWidget*>(nullptr);
    // onDismiss is written before the notice exists, so it captures a shared slot instead of the
    // pointer. The slot is filled as soon as the constructor has returned, before the page can
    // receive a click; otherwise the callback would go through a null pointer.
    auto* notice = new UxNoticeBar(
        {.message = QStringLiteral("This presentation uses features that are kept when saving but not shown."),
         .icon = OxIcons::warning,
         .actions = {{QStringLiteral("Details"),
                      [report] { report(QStringLiteral("notice-details"), QStringLiteral("onPressed"), QString()); },
                      QStringLiteral("notice-details")}},
         .onDismiss =
             [shownNotice, report] {
                 report(QStringLiteral("notice-close"), QStringLiteral("onDismiss"), QString());
                 (*shownNotice)->hide();
             },
         .dismissKey = QStringLiteral("notice-close")},
        page);
    *shownNotice = notice;
    notice->setObjectName(QStringLiteral("notice"));
    right->addWidget(notice);

    // Like the section buttons, this one gets no parent here; it is handed to the empty state in a
    // list.
    auto* add = new UxButton({.label = QStringLiteral("Add comment"), .onPressed = [report] {
                                  report(QStringLiteral("empty-add"), QStringLiteral("onPressed"), QString());
                              }});
    add->setObjectName(QStringLiteral("empty-add"));
    auto* empty = new UxEmptyState({.title = QStringLiteral("No comments yet"),
                                    .message = QStringLiteral("Comments you and others add appear here."),
                                    .icon = OxIcons::inbox},
                                   {add}, page);
    empty->setObjectName(QStringLiteral("empty-state"));
    // Stretch 1 lets the empty state take the column's spare height, so this column needs no
    // closing stretch as the left one does.
    right->addWidget(empty, 1);

    // The first list holds the leading items, the second the trailing ones. Of the four, "Saved"
    // alone has an onTap and so is the one that reports.
    auto* status = new UxStatusBar(
        {{.label = QStringLiteral("Slide 1 of 3"), .live = true},
         {.label = QStringLiteral("Saved"),
          .icon = OxIcons::info,
          .onTap = [report] { report(QStringLiteral("status-saved"), QStringLiteral("onTap"), QString()); },
          .tooltip = QStringLiteral("All changes are saved")}},
        {{.label = QStringLiteral("English (United Kingdom)")}, {.label = QStringLiteral("Zoom 100%")}}, page);
    status->setObjectName(QStringLiteral("status-bar"));
    // The bar makes its own views, so the interactive part has to be looked up. Index 1 is the
    // second leading item, "Saved"; if the items are reordered the index has to follow, or the
    // name lands on another item.
    status->leadingViews()[1]->findChild<UxInteractive*>()->setObjectName(QStringLiteral("status-saved"));
    // Goes into the outer layout, not into a column, so that the bar spans the full width.
    outer->addWidget(status);
    return page;
}

// An object inspector beside an empty slide: a notice, sections of rows with text
// fields, radios, a check box and a dropdown (one section still loading behind a
// skeleton), a layer list and a delete button whose toast offers Undo. `showUndoToast` shows that toast and reports its Undo.
inline QWidget* buildInspectorPage(const GalleryReport& report, const std::function<void(QWidget*)>& showUndoToast)
{
    using namespace pellavo::ox;
    using namespace pellavo::ux;
    // As with the rows page, the caller gets a page without a parent. The helpers below capture by
    // reference and are used only while the page is built; the callbacks copy what they need,
    // showUndoToast included.
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("page-inspector-body"));
    auto* outer = new QHBoxLayout(page);
    outer->setContentsMargins(16, 16, 16, 16);
    outer->setSpacing(16);
    // An empty widget that takes the width beside the panel: it has stretch 1, while the
    // scroller's width is fixed.
    auto* slide = new QWidget(page);
    slide->setObjectName(QStringLiteral("inspector-slide"));
    outer->addWidget(slide, 1);
    // The panel scrolls when its sections are taller than the window.
    auto* scroller = new QScrollArea(page);
    scroller->setObjectName(QStringLiteral("inspector-scroller"));
    scroller->setFrameShape(QFrame::NoFrame);
    // The panel follows the viewport's width. Its contents have to fit that width, as the
    // horizontal bar is switched off.
    scroller->setWidgetResizable(true);
    scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // With the right margin of 16 set on the column below, 336 leaves 320 pixels for the sections,
    // less what a vertical scroll bar takes.
    scroller->setFixedWidth(336);
    auto* panel = new QWidget;
    panel->setObjectName(QStringLiteral("inspector-panel"));
    panel->setAutoFillBackground(false);
    // The layout is set before setWidget hands the panel to the scroll area, which then owns it.
    // The sections come later; the layout passes on their height and the scroll range follows.
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 16, 0);
    column->setSpacing(0);
    scroller->setWidget(panel);
    scroller->viewport()->setAutoFillBackground(false);
    outer->addWidget(scroller);

    // No onDismiss is given, so unlike the notice on the rows page this one is not hidden by any
    // callback here.
    auto* notice = new UxNoticeBar(
        {.message = QStringLiteral("This shape came from another program; some effects are kept but not shown."),
         .icon = OxIcons::info,
         .actions = {{QStringLiteral("Details"),
                      [report] { report(QStringLiteral("inspector-notice-details"), QStringLiteral("onPressed"), QString()); },
                      QStringLiteral("inspector-notice-details")}}},
        panel);
    notice->setObjectName(QStringLiteral("inspector-notice"));
    column->addWidget(notice);
    // The column's own spacing is 0, so the sections follow one another without a gap and the
    // space under the notice has to be added by hand.
    column->addSpacing(8);

    // Plays the part sectionChild has on the rows page: a secondary button that reports its press
    // and has no parent until it is passed on.
    auto button = [&](const QString& name, const QString& label) {
        auto* b = new UxButton({.label = label, .onPressed = [report, name] {
                                    report(name, QStringLiteral("onPressed"), QString());
                                },
                                .kind = UxButtonKind::secondary});
        b->setObjectName(name);
        return b;
    };
    // A section the owner folds and unfolds.
    auto foldable = [&](const QString& name, const QString& title, std::vector<QWidget*> children,
                        std::vector<QWidget*> actions = {}) {
        // The vectors are moved because they are not needed again, while title is copied, since
        // the props set next carry it a second time.
        auto* section = new UxInspectorSection({.title = title}, std::move(children), std::move(actions), panel);
        section->setObjectName(name);
        // Setting onToggle in a second step lets the callback capture the section. It works on the
        // props held at the time of the click, so a title changed later would survive a toggle.
        section->setSectionProps({.title = title, .onToggle = [section, name, report] {
                                      auto props = section->sectionProps();
                                      props.collapsed = !props.collapsed;
                                      report(name, QStringLiteral("onToggle"), galleryBoolText(props.collapsed));
                                      section->setSectionProps(props);
                                  }});
        // For example, "inspector-fill" gets a toggle named "inspector-fill-toggle", while its
        // events carry the plain section name.
        section->header()->toggle()->setObjectName(name + QStringLiteral("-toggle"));
        // Adding the section here makes the order of the calls the order on screen: position,
        // fill, effects, layers.
        column->addWidget(section);
        return section;
    };

    // Text fields report what is typed and what is submitted.
    auto field = [&](const QString& name, const QString& text, const QString& label) {
        // No value is passed back to a field; its controller, made with the starting text, carries
        // it. The controller's parent is the panel, so it lives until the panel goes, whatever
        // happens to the field.
        auto* f = new UxTextField({.controller = new UxTextController(text, panel),
                                   .semanticLabel = label,
                                   .onChanged = [report, name](const QString& t) {
                                       report(name, QStringLiteral("onChanged"), t);
                                   },
                                   .onSubmitted = [report, name](const QString& t) {
                                       report(name, QStringLiteral("onSubmitted"), t);
                                   }});
        f->setObjectName(name);
        return f;
    };
    // Despite its name this is the whole form row, not a string; it becomes the first child of the
    // section below.
    auto* name = new UxFormRow({.label = QStringLiteral("Name"), .labelWidth = 72},
                               field(QStringLiteral("inspector-name"), QStringLiteral("Rounded rectangle 3"),
                                     QStringLiteral("Name")));
    // The nested rows are built in the order they are listed, which is also the order handed to
    // the section.
    foldable(QStringLiteral("inspector-position"), QStringLiteral("Position and size"),
             {name,
              new UxInspectorRow({.label = QStringLiteral("Position")},
                                 {field(QStringLiteral("inspector-x"), QStringLiteral("2.5 cm"), QStringLiteral("X")),
                                  field(QStringLiteral("inspector-y"), QStringLiteral("4 cm"), QStringLiteral("Y"))}),
              new UxInspectorRow({.label = QStringLiteral("Align")},
                                 {button(QStringLiteral("inspector-align-left"), QStringLiteral("Left")),
                                  button(QStringLiteral("inspector-align-centre"), QStringLiteral("Centre"))}),
              new UxInspectorRow({.label = QStringLiteral("Flip")},
                                 {button(QStringLiteral("inspector-flip-h"), QStringLiteral("Horizontal")),
                                  button(QStringLiteral("inspector-flip-v"), QStringLiteral("Vertical"))})});

    // Made before the radios but added to the section's children after them, so it stands below
    // them.
    auto* lock = new UxCheckbox({.value = false, .label = QStringLiteral("Lock aspect ratio")});
    lock->setObjectName(QStringLiteral("inspector-lock"));
    // A complete new set of props again: the label is repeated because a prop left out falls back
    // to its default.
    lock->setCheckboxProps({.value = false, .onChanged = [lock, report](bool v) {
                                report(QStringLiteral("inspector-lock"), QStringLiteral("onChanged"), galleryBoolText(v));
                                auto next = lock->checkboxProps();
                                next.value = v;
                                lock->setCheckboxProps(next);
                            },
                            .label = QStringLiteral("Lock aspect ratio")});
    // Two lists hold the same radios for different ends: fills keeps the radio type and is shared
    // with the callbacks, while fillChildren fixes the display order and is given to the section.
    auto fills = std::make_shared<std::vector<UxRadio<QString>*>>();
    std::vector<QWidget*> fillChildren;
    for (const char* v : {"none", "solid", "gradient"}) {
        auto* radio = new UxRadio<QString>({.value = QString::fromLatin1(v), .groupValue = QStringLiteral("solid"),
                                            .label = QStringLiteral("Fill: ") + QString::fromLatin1(v)});
        radio->setObjectName(QStringLiteral("inspector-fill-") + QString::fromLatin1(v));
        fills->push_back(radio);
        fillChildren.push_back(radio);
    }
    for (auto* radio : *fills) {
        auto props = radio->radioProps();
        props.onChanged = [fills, report](const QString& chosen) {
            report(QStringLiteral("inspector-fill-") + chosen, QStringLiteral("onChanged"), chosen);
            // As on the rows page, the whole group gets the chosen value, so the previous radio
            // goes off as the new one comes on.
            for (auto* r : *fills) {
                auto next = r->radioProps();
                next.groupValue = chosen;
                r->setRadioProps(next);
            }
        };
        radio->setRadioProps(props);
    }
    fillChildren.push_back(lock);
    // A dropdown the owner holds: the chosen value comes back to it.
    auto* dash = new UxDropdown({.value = QStringLiteral("solid"),
                                 .items = {{QStringLiteral("solid"), QStringLiteral("Solid line")},
                                           {QStringLiteral("dash"), QStringLiteral("Dashed line")},
                                           {QStringLiteral("dot"), QStringLiteral("Dotted line")}},
                                 .semanticLabel = QStringLiteral("Line style")});
    dash->setObjectName(QStringLiteral("inspector-line"));
    // Taking the present props and adding the callback keeps the items, the starting value and the
    // semantic label.
    auto dashProps = dash->dropdownProps();
    dashProps.onChanged = [dash, report](const QVariant& v) {
        // The item's value is reported, not its text: picking "Dashed line" gives "dash".
        report(QStringLiteral("inspector-line"), QStringLiteral("onChanged"), v.toString());
        auto next = dash->dropdownProps();
        next.value = v;
        dash->setDropdownProps(next);
    };
    dash->setDropdownProps(dashProps);
    fillChildren.push_back(new UxInspectorRow({.label = QStringLiteral("Line")}, {dash}));
    // Goes into the section's actions rather than its children. Pressing it reports and does
    // nothing else; the chosen fill stays as it is.
    auto* reset = new UxIconButton({.icon = OxIcons::reset, .tooltip = QStringLiteral("Reset fill"), .onPressed = [report] {
                                        report(QStringLiteral("inspector-fill-reset"), QStringLiteral("onPressed"), QString());
                                    }});
    reset->setObjectName(QStringLiteral("inspector-fill-reset"));
    // fillChildren is given away here and not used afterwards. Its order is none, solid, gradient,
    // lock, line.
    foldable(QStringLiteral("inspector-fill"), QStringLiteral("Fill"), std::move(fillChildren), {reset});

    // Effects still loading: one shimmer over all its bones.
    auto* skeleton = new OxSkeleton(QStringLiteral("Loading effects"));
    skeleton->setObjectName(QStringLiteral("inspector-skeleton"));
    auto* bones = new QVBoxLayout(skeleton);
    bones->setContentsMargins(0, 4, 0, 4);
    bones->setSpacing(8);
    // The factors give three unequal lines: 260 times 0.72 is 187.2, then 130 and 223.6 wide, all
    // 12 high. Left alignment keeps these widths, where the layout could otherwise stretch the
    // bones across the section.
    for (const double width : {0.72, 0.5, 0.86}) {
        bones->addWidget(new OxSkeletonBone(260 * width, 12), 0, Qt::AlignLeft);
    }
    foldable(QStringLiteral("inspector-effects"), QStringLiteral("Effects"), {skeleton});

    auto layers = std::make_shared<std::vector<UxListRow*>>();
    std::vector<QWidget*> layerRows;
    for (const char* name : {"Title", "Picture 2", "Rounded rectangle 3"}) {
        auto* row = new UxListRow({.title = QString::fromLatin1(name), .dense = true}, new OxIcon(OxIcons::layers, 16));
        // Numbered from the list's size before the row is added, so the names run from 1 to 3:
        // with no rows yet, "Title" becomes "inspector-layer-1". Adding the row first would start
        // at 2.
        row->setObjectName(QStringLiteral("inspector-layer-") + QString::number(layers->size() + 1));
        layers->push_back(row);
        layerRows.push_back(row);
    }
    for (auto* row : *layers) {
        auto props = row->rowProps();
        // back() is the last layer only once the list is complete, hence the second pass. "Rounded
        // rectangle 3" starts selected, the same name the name field shows.
        props.selected = row == layers->back();
        props.onTap = [row, layers, report] {
            report(row->objectName(), QStringLiteral("onTap"), row->rowProps().title);
            for (auto* r : *layers) {
                auto next = r->rowProps();
                next.selected = r == row;
                r->setRowProps(next);
            }
        };
        row->setRowProps(props);
    }
    // Made in two steps, like the lock box, because its callback passes the button itself to
    // showUndoToast.
    auto* remove = new UxButton({.label = QStringLiteral("Delete shape"), .kind = UxButtonKind::secondary});
    remove->setObjectName(QStringLiteral("inspector-delete"));
    remove->setButtonProps({.label = QStringLiteral("Delete shape"), .onPressed = [remove, report, showUndoToast] {
                                // Reported before the toast is shown, so the press precedes any
                                // Undo in the events. The layer list itself is not changed.
                                report(QStringLiteral("inspector-delete"), QStringLiteral("onPressed"), QString());
                                showUndoToast(remove);
                            },
                            .kind = UxButtonKind::secondary});
    // Sits under the layer rows in the section but is not in layers, so the selection loop passes
    // it by.
    layerRows.push_back(remove);
    foldable(QStringLiteral("inspector-layers"), QStringLiteral("Layers"), std::move(layerRows));
    // Keeps the sections at the top when the panel is taller than they are.
    column->addStretch(1);
    return page;
}

} // namespace pellavo::bench
