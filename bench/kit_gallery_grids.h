// The kit gallery's pages of grids and long tasks: a data table ("table"), a
// reorderable list ("lists"), the progress dialog's starter on the "progress" page,
// the settings window ("settings") and a drop zone ("drop"). Every callback goes to
// the gallery's report function.
#pragma once

#include "model/base/future.h"
#include "ox_kit/base/overlay_host.h"
#include "ox_kit/theme/ox_theme_palette.h"
#include "ux_kit/buttons/ux_button.h"
#include "ux_kit/dialogs/ux_progress_dialog.h"
#include "ux_kit/drop/ux_drop_zone.h"
#include "ux_kit/grid/ux_data_table.h"
#include "ux_kit/l10n/generated/desktop_ox_localizations.h"
#include "ux_kit/lists/ux_reorderable_list.h"
#include "ux_kit/settings/ux_settings_form_controller.h"
#include "ux_kit/settings/ux_settings_layout.h"
#include "ux_kit/toasts/ux_toast.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

#include <functional>
#include <map>
#include <memory>
#include <stdexcept>

namespace pellavo::bench {

using GalleryReport = std::function<void(const QString& control, const QString& callback, const QString& value)>;

// Gives the row and column as the code holds them, counted from zero: the cell in the fifth row
// and third column becomes "4,2". The table's reports use this form, and so does the editor's
// semantic label.
inline QString cellText(const ux::UxCellPosition& p)
{
    return QStringLiteral("%1,%2").arg(p.row).arg(p.column);
}

// `rows` rows of 20 columns c0..c19 of 36 px, the first pinned; each cell shows
// row x 100 + column until the user edits it.
inline QWidget* galleryTablePage(int rows, GalleryReport report)
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("page-table-body"));
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(24, 24, 24, 24);
    auto controller = std::make_shared<ux::UxDataTableController>();
    // Holds the edited cells alone, keyed by position; the other values are computed on demand, so
    // the row count costs no memory here.
    auto edits = std::make_shared<std::map<ux::UxCellPosition, QString>>();
    ux::UxDataTable::Props p;
    for (int i = 0; i < 20; ++i) {
        p.columns.push_back({QStringLiteral("c%1").arg(i), i == 0 ? QStringLiteral("Row") : QStringLiteral("Series %1").arg(i),
                             i == 0 ? 96.0 : 120.0, 80, 800});
    }
    p.rowCount = rows;
    // The props take a bare pointer, so something else must own the controller. The activation
    // callback holds one reference, and the connection to the table's destroyed signal holds
    // another. That signal comes from the QObject base destructor, after the table's own
    // destructor has run, so the controller is still there while the table tears down.
    p.controller = controller.get();
    p.pinnedColumnCount = 1;
    p.rowHeight = 36;
    p.semanticLabel = QStringLiteral("Data");
    p.cellBuilder = [edits, report](const QWidget&, ux::UxCellPosition pos, ux::UxDataCellState state) {
        // An edit wins over the computed value in every column, the first included. An edit to
        // empty text is also found in the map, so the cell stays blank and does not fall back to
        // its number. Without an edit, column 0 shows the row counted from one and the others show
        // the formula: row 4 gives "5" in column 0 and "403" in column 3. The product is widened
        // to 64 bits because an int would overflow past row 21,474,836.
        const auto it = edits->find(pos);
        const QString value = it != edits->end() ? it->second
                              : pos.column == 0 ? QString::number(pos.row + 1)
                                                : QString::number(qint64(pos.row) * 100 + pos.column);
        ux::UxDataCellContent c;
        if (state.editing) {
            ux::UxDataCellTextEditor::Props e;
            e.text = value;
            e.textAlign = Qt::AlignRight;
            e.maxLength = 255;
            e.semanticLabel = QStringLiteral("Cell %1").arg(cellText(pos));
            // The position is captured by value, as the submit comes long after the builder has
            // returned. The text is stored exactly as typed, with no check that it is a number,
            // and the next build of this cell finds it in the map.
            e.onSubmit = [edits, report, pos](const QString& text, ux::UxCellExit exit) {
                report(QStringLiteral("table"), QStringLiteral("onSubmit"),
                       cellText(pos) + QLatin1Char('\t') + text + QLatin1Char('\t') + ux::toString(exit));
                (*edits)[pos] = text;
                return true;
            };
            c.widget = new ux::UxDataCellTextEditor(std::move(e));
        } else {
            c.text = value;
            c.alignment = Qt::AlignRight | Qt::AlignVCenter;
        }
        return c;
    };
    p.onCellActivated = [controller, report](ux::UxCellPosition pos, ux::UxCellActivation kind, QRect rect) {
        report(QStringLiteral("table"), QStringLiteral("onCellActivated"),
               cellText(pos) + QLatin1Char('\t') + ux::toString(kind) + QLatin1Char('\t') +
                   QStringLiteral("%1,%2,%3,%4").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height()));
        // A click is reported and goes no further; any other kind of activation also opens the
        // editor. The report comes first, so the log shows the activation ahead of whatever the
        // edit triggers.
        if (kind != ux::UxCellActivation::click) {
            controller->beginEdit(pos);
        }
    };
    p.onSelectionChanged = [report](std::optional<ux::UxCellPosition> pos) {
        // An empty optional means that no cell is selected and is reported as "none", which cannot
        // be mistaken for a "row,column" pair.
        report(QStringLiteral("table"), QStringLiteral("onSelectionChanged"), pos ? cellText(*pos) : QStringLiteral("none"));
    };
    auto* table = new ux::UxDataTable(std::move(p), page);
    table->setObjectName(QStringLiteral("table"));
    // The controller lives as long as the table that uses it.
    QObject::connect(table, &QObject::destroyed, [controller] {});
    column->addWidget(table, 1);
    return page;
}

inline QWidget* galleryListsPage(GalleryReport report)
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("page-lists-body"));
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(24, 24, 24, 24);
    // The one copy of the list's data. The callbacks change it and then run the rebuild function,
    // which hands the list new props made from it.
    auto items = std::make_shared<QStringList>(QStringList{"Title", "Subtitle", "Picture", "Chart", "Footer"});
    // Starts with empty props because the callbacks need the rebuild function, and that function
    // needs the list's pointer. The first call of the function, below, fills the list in.
    auto* list = new ux::UxReorderableList({}, page);
    list->setObjectName(QStringLiteral("list"));
    // The function sits behind a shared pointer so that its own lambda can capture it and pass it
    // on to the callbacks. That makes it hold a reference to itself, a cycle that would never be
    // freed; the handler on the list's destroyed signal breaks it by emptying the function.
    auto rebuild = std::make_shared<std::function<void()>>();
    *rebuild = [list, items, report, rebuild] {
        ux::UxReorderableList::Props p;
        // The count is a snapshot, unlike the label and builder callbacks, which read the shared
        // items when called. This is why a deletion has to be followed by a rebuild.
        p.itemCount = static_cast<int>(items->size());
        p.itemExtent = 40;
        p.semanticLabel = QStringLiteral("Objects");
        // QStringList::value returns an empty string for an index out of range, so a late request
        // for a row that has just been deleted does not fail here.
        p.itemLabel = [items](int i) { return items->value(i); };
        p.itemBuilder = [items](QWidget&, int i, ux::UxReorderableItemState) {
            auto* label = new QLabel(items->value(i));
            // The name follows the position and not the item: once "Title" has been moved down,
            // "row-0" is the label of whichever item is now first.
            label->setObjectName(QStringLiteral("row-%1").arg(i));
            label->setContentsMargins(12, 0, 12, 0);
            return label;
        };
        // The callbacks stored in the list's props hold the rebuild function weakly, so they do
        // not keep it alive. If it is gone, the items still change but no new props are set.
        std::weak_ptr<std::function<void()>> again = rebuild;
        p.onReorder = [items, report, again](int from, int to) {
            report(QStringLiteral("list"), QStringLiteral("onReorder"), QStringLiteral("%1,%2").arg(from).arg(to));
            // The target index is the item's final position, as QStringList::move defines it.
            // Moving 0 to 2 turns Title, Subtitle, Picture, Chart, Footer into Subtitle, Picture,
            // Title, Chart, Footer.
            items->move(from, to);
            if (auto r = again.lock()) {
                (*r)();
            }
        };
        p.onActivate = [items, report](int i) {
            // The item's text is put in last, so a "%1" inside it would not be taken for a
            // placeholder.
            report(QStringLiteral("list"), QStringLiteral("onActivate"), QStringLiteral("%1\t%2").arg(i).arg(items->value(i)));
        };
        p.onDelete = [items, report, again](int i) {
            // The report must come before the removal: afterwards the same index names the next
            // item, or none if the last one was deleted.
            report(QStringLiteral("list"), QStringLiteral("onDelete"), QStringLiteral("%1\t%2").arg(i).arg(items->value(i)));
            items->removeAt(i);
            if (auto r = again.lock()) {
                (*r)();
            }
        };
        list->setProps(std::move(p));
    };
    (*rebuild)();
    // The rebuild function lives with the list.
    QObject::connect(list, &QObject::destroyed, [rebuild] { *rebuild = nullptr; });
    list->setFixedSize(320, 240);
    column->addWidget(list, 0, Qt::AlignLeft | Qt::AlignTop);
    column->addStretch(1);
    return page;
}

// "start": a progress dialog at 1.7 (shown as the full hundred per cent) whose
// cancel is reported; "progress-close" on the dialog's behalf closes it.
inline QWidget* galleryProgressStarter(QWidget* page, GalleryReport report)
{
    // The row is a child of the page but is not added to any layout here; placing it is up to the
    // caller.
    auto* row = new QWidget(page);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    // A slot shared by all copies of the press handler. The outer pointer is needed because a
    // lambda that is not mutable cannot assign to its own captures, yet each press has to replace
    // the controller kept here. The slot is also held by the connection on the row, so the latest
    // controller is kept until the row is destroyed or the button is pressed again.
    auto current = std::make_shared<std::shared_ptr<ux::UxProgressController>>();
    auto* start = new ux::UxButton({.label = QStringLiteral("Start export…"),
                                    .onPressed =
                                        [page, report, current] {
                                            report(QStringLiteral("start"), QStringLiteral("onPressed"), {});
                                            // Cancelling is only reported; the callback itself
                                            // neither closes the dialog nor touches the
                                            // controller.
                                            auto c = ux::showUxProgressDialog(
                                                page, [report] { report(QStringLiteral("progress-dialog"), QStringLiteral("onCancel"), {}); },
                                                QStringLiteral("Exporting PDF"), std::nullopt,
                                                QStringLiteral("Writing slide 3 of 12"));
                                            c->update(1.7);
                                            *current = c;
                                        },
                                    .kind = ux::UxButtonKind::secondary},
                                   row);
    start->setObjectName(QStringLiteral("start"));
    layout->addWidget(start);
    layout->addStretch(1);
    QObject::connect(row, &QObject::destroyed, [current] {});
    return row;
}

// The settings window the gallery's "open-settings" shows: three forms (the first
// with the field "setting-name") and a section without one; --fail-save makes every
// save fail.
class GallerySettingsWindow : public QWidget {
public:
    GallerySettingsWindow(QString title, bool failSave, GalleryReport report, ux::UxToastService* toasts)
        : m_title(std::move(title)), m_report(std::move(report)), m_toasts(toasts)
    {
        setObjectName(QStringLiteral("settings-window"));
        // Values in the order of the forms: entry 0 belongs to "appearance", 1 to "files" and 2 to
        // "presentation". The id list in formIndex and the field names in props follow the same
        // order, so the three must be changed together.
        const QStringList initial = {QStringLiteral("Ana"), QStringLiteral("~/Presentations"), QStringLiteral("1")};
        for (int i = 0; i < 3; ++i) {
            // Stands in for a settings store, one string for each form. Load and save share it,
            // and a refused save leaves it untouched, so a later load would still give the old
            // value.
            auto stored = std::make_shared<QString>(initial[i]);
            m_forms.push_back(std::make_unique<ux::UxSettingsFormController<QString>>(
                [stored] { return model::Future<QString>::ready(*stored); },
                [stored, failSave](const QString&, const QString& next) {
                    if (failSave) {
                        return model::Future<void>::failed(
                            std::make_exception_ptr(std::runtime_error("settings store refused")));
                    }
                    *stored = next;
                    return model::Future<void>::ready();
                }));
            // Added before the load, so a notification from the load is not missed. It may arrive
            // while the layout, field and button do not exist yet; refresh copes because those
            // pointers start out null and are tested before use.
            m_forms.back()->addListener([this] { refresh(); });
            (void)m_forms.back()->load();
        }
        auto* fill = new QVBoxLayout(this);
        fill->setContentsMargins(0, 0, 0, 0);
        // Must come after the loop, because props reads the form of the selected section from
        // m_forms.
        m_layout = new ux::UxSettingsLayout(props(), this);
        fill->addWidget(m_layout);
    }
    ~GallerySettingsWindow() override
    {
        // The destructor's body runs before any member is destroyed, so the forms are disposed
        // while the window their listeners point to still has all its members.
        for (auto& f : m_forms) {
            f->dispose();
        }
    }

    // Must be called once the window has been given its parent: the dialog is looked up from this
    // widget, and during construction there is no parent to find it through. The guard allows a
    // pop while no form has unsaved changes; the second callback leads to closeStep, which deals
    // with those changes first.
    void attached()
    {
        if (auto* dialog = ux::UxSettingsDialog::of(this)) {
            dialog->setPopGuard([this] { return !anyDirty(); }, [this] { closeStep(); });
        }
    }

private:
    [[nodiscard]] bool anyDirty() const
    {
        return std::any_of(m_forms.begin(), m_forms.end(), [](const auto& f) { return f->isDirty(); });
    }
    // The pointers are borrowed from m_forms, which does not change after construction, so they
    // are valid as long as the window. Every form is included, not just the selected one.
    std::vector<ux::UxSettingsFormControllerBase*> all() const
    {
        std::vector<ux::UxSettingsFormControllerBase*> out;
        for (const auto& f : m_forms) {
            out.push_back(f.get());
        }
        return out;
    }
    // Returns -1 for a section without a form, such as "about". Callers must test for that before
    // they index m_forms.
    [[nodiscard]] int formIndex() const
    {
        static const QStringList ids = {QStringLiteral("appearance"), QStringLiteral("files"),
                                        QStringLiteral("presentation")};
        return static_cast<int>(ids.indexOf(m_selected));
    }

    // Builds new content on each call and points m_field and m_save at the new widgets, so it is
    // not a plain getter. It is called once by the constructor and then by rebuild. For "about"
    // the two pointers are left as they were, which does no harm because refresh returns before it
    // uses them.
    ux::UxSettingsLayout::Props props()
    {
        ux::UxSettingsLayout::Props p;
        p.title = m_title;
        p.sections = {{QStringLiteral("appearance"), QStringLiteral("Appearance"), ox::OxIcons::settings2},
                      {QStringLiteral("files"), QStringLiteral("Files"), ox::OxIcons::folder},
                      {QStringLiteral("presentation"), QStringLiteral("Presentation"), ox::OxIcons::notes},
                      {QStringLiteral("about"), QStringLiteral("About"), ox::OxIcons::info}};
        p.selectedId = m_selected;
        p.onSelect = [this](const QString& id) { selectStep(id); };
        p.onClose = [this] { closeStep(); };
        const int form = formIndex();
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 0);  // the layout gives the content its margins
        if (form >= 0) {
            static const char* const names[] = {"setting-name", "setting-folder", "setting-speed"};
            auto* field = new QLineEdit(content);
            field->setObjectName(QLatin1String(names[form]));
            // An empty optional means there is no edited value to show yet; the field then starts
            // blank and refresh fills it in when the value arrives.
            field->setText(m_forms[size_t(form)]->editedValue().value_or(QString()));
            ux::UxSettingsFormController<QString>* controller = m_forms[size_t(form)].get();
            // Qt emits textEdited for the user's typing but not for setText, so the text that
            // refresh writes into the field does not come back as an edit. With the field as
            // context, the connection ends when the field is deleted.
            QObject::connect(field, &QLineEdit::textEdited, field, [controller](const QString& text) {
                controller->update([text](const QString&) { return text; });
            });
            column->addWidget(field);
            m_field = field;
            auto* button = new ux::UxButton(saveProps());
            button->setObjectName(QStringLiteral("settings-update"));
            m_save = button;
            p.footer = button;
        } else {
            column->addWidget(new QLabel(QStringLiteral("Pellavo kit gallery")));
        }
        column->addStretch(1);
        p.content = content;
        return p;
    }

    // Used both to create the button and to update it from refresh, so the two cannot drift apart.
    // The press handler is set only when there is something to save and no save is running; a
    // clean form or one being saved gets a button without a handler.
    [[nodiscard]] ux::UxButton::Props saveProps()
    {
        ux::UxButton::Props save;
        const int form = formIndex();
        if (form < 0) {
            return save;
        }
        const auto& controller = *m_forms[size_t(form)];
        save.label = controller.status() == ux::UxSettingsFormStatus::saving ? QStringLiteral("Saving…")
                                                                             : QStringLiteral("Update");
        if (controller.isDirty() && controller.status() != ux::UxSettingsFormStatus::saving) {
            save.onPressed = [this] { saveStep(); };
        }
        return save;
    }

    // A form changed: the footer follows, and a loaded value reaches its field.
    void refresh()
    {
        // Any form's change leads here, but only the selected section is on screen, so the state
        // is read from that form whichever one changed.
        const int form = formIndex();
        if (form < 0) {
            return;
        }
        if (m_save) {
            m_save->setButtonProps(saveProps());
        }
        const auto& controller = *m_forms[size_t(form)];
        // A form with unsaved changes is left alone so that the user's typing is not overwritten.
        // The text is compared first because setText moves the cursor to the end even when nothing
        // differs. A blank field whose form has loaded "Ana" is filled in; one where the user has
        // typed "Anna" is skipped.
        if (m_field && !controller.isDirty() && m_field->text() != controller.editedValue().value_or(QString())) {
            m_field->setText(controller.editedValue().value_or(QString()));
        }
    }

    void rebuild()
    {
        if (m_layout) {
            m_layout->setProps(props());
        }
    }

    // The section changes only after discardChanges has answered true. If it answers false or
    // gives no value, the selection, the content and the log stay as they were. Choosing the
    // current section again returns at once, without asking or reporting.
    void selectStep(const QString& id)
    {
        if (id == m_selected) {
            return;
        }
        // The answer may come after the window has been deleted, so the callback goes through a
        // guarded pointer. The id is captured by value because the reference passed in may no
        // longer be valid by then.
        QPointer<GallerySettingsWindow> self = this;
        ux::UxSettingsFormControllerBase::discardChanges(this, all()).whenDone(this, [self, id](const model::Future<bool>& f) {
            if (self && f.value().value_or(false)) {
                self->m_report(QStringLiteral("settings"), QStringLiteral("onSelect"), id);
                // Has to be set before the rebuild, since props takes both the highlighted section
                // and its form from it.
                self->m_selected = id;
                self->rebuild();
            }
        });
    }

    void saveStep()
    {
        const int form = formIndex();
        if (form < 0) {
            return;
        }
        QPointer<GallerySettingsWindow> self = this;
        m_forms[size_t(form)]->save().whenDone(this, [self](const model::Future<ux::UxSettingsFormStatus>& f) {
            if (!self) {
                return;
            }
            // A future without a value counts as a failed save, so an error takes the same path as
            // a form that reports failure.
            const auto status = f.value().value_or(ux::UxSettingsFormStatus::failed);
            // Indexed by the numeric value of the status, so the names must stay in the enum's
            // order and a new status needs an entry here.
            static const char* const names[] = {"ready", "saving", "saved", "failed"};
            self->m_report(QStringLiteral("settings-update"), QStringLiteral("save"),
                           QLatin1String(names[static_cast<int>(status)]));
            if (status == ux::UxSettingsFormStatus::failed && self->m_toasts) {
                self->m_toasts->show(self, ux::UxToastKind::error,
                                     QStringLiteral("The settings could not be saved. Try again"));
            }
        });
    }

    // Reached from the layout's close button and from the dialog's pop guard. A refusal or a
    // missing answer leaves the dialog open with its edits.
    void closeStep()
    {
        QPointer<GallerySettingsWindow> self = this;
        ux::UxSettingsFormControllerBase::discardChanges(this, all()).whenDone(this, [self](const model::Future<bool>& f) {
            if (self && f.value().value_or(false)) {
                // The guard goes first, so that the pop below is not put to it again and sent back
                // to closeStep.
                self->setPopGuardOff();
                if (auto* dialog = ux::UxSettingsDialog::of(self)) {
                    ux::uxPopRoute(dialog, std::nullopt);
                }
            }
        });
    }
    void setPopGuardOff()
    {
        if (auto* dialog = ux::UxSettingsDialog::of(this)) {
            dialog->setPopGuard({});
        }
    }

    QString m_title;
    GalleryReport m_report;
    // Not owned and may be null, in which case a failed save is reported without a toast.
    ux::UxToastService* m_toasts;
    std::vector<std::unique_ptr<ux::UxSettingsFormController<QString>>> m_forms;
    // Guarded pointers, here and for the field and button below: these widgets belong to Qt
    // parents and can be deleted independently of this class, after which the pointers read as
    // null.
    QPointer<ux::UxSettingsLayout> m_layout;
    QPointer<QLineEdit> m_field;
    QPointer<ux::UxButton> m_save;
    // The id of the section on show. It has its value before the constructor's body runs, so a
    // refresh during loading already finds form 0.
    QString m_selected = QStringLiteral("appearance");
};

inline QWidget* gallerySettingsPage(bool failSave, GalleryReport report, ux::UxToastService* toasts)
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("page-settings-body"));
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(24, 24, 24, 24);
    auto* open = new ux::UxButton(
        {.label = QStringLiteral("Settings…"),
         .onPressed =
             [page, failSave, report, toasts] {
                 report(QStringLiteral("open-settings"), QStringLiteral("onPressed"), {});
                 ux::showUxSettingsDialog(
                     page,
                     [failSave, report, toasts](QWidget& dialog) {
                         auto* window = new GallerySettingsWindow(ux::desktopOxLocalizationsOf(&dialog)->settings(),
                                                                  failSave, report, toasts);
                         // The parent has to be set before attached is called, or the lookup of
                         // the dialog has nothing to start from.
                         window->setParent(&dialog);
                         window->attached();
                         return window;
                     },
                     ux::desktopOxLocalizationsOf(page)->settings())
                     .whenDone(page, [report](const model::Future<ox::RouteResult>& f) {
                         const auto result = f.value();
                         // Two layers can be empty: the future may have no value, and the route
                         // may have closed without a result. Both are reported as "none".
                         report(QStringLiteral("settings"), QStringLiteral("closed"),
                                result && *result ? result->value().toString() : QStringLiteral("none"));
                     });
             },
         .kind = ux::UxButtonKind::secondary},
        page);
    open->setObjectName(QStringLiteral("open-settings"));
    column->addWidget(open, 0, Qt::AlignLeft);
    column->addStretch(1);
    return page;
}

inline QWidget* galleryDropPage(GalleryReport report)
{
    auto* hint = new QLabel(QStringLiteral("Drag presentations or folders from the file manager onto this page."));
    hint->setAlignment(Qt::AlignCenter);
    hint->setWordWrap(true);
    ux::UxDropZone::Props p;
    p.child = hint;
    p.dropHint = QStringLiteral("Drop to open");
    p.onDrop = [report](const std::vector<ux::UxDroppedFile>& files, QPointF at) {
        // A drop of several files gives one report for each, all with the same position; an empty
        // drop reports nothing. A folder dropped at 12.5, 30 gives its path, "true" and "12.5,30",
        // separated by tabs.
        for (const auto& f : files) {
            report(QStringLiteral("drop"), QStringLiteral("onDrop"),
                   f.path + QLatin1Char('\t') + (f.isDirectory ? QStringLiteral("true") : QStringLiteral("false")) +
                       QLatin1Char('\t') + QStringLiteral("%1,%2").arg(at.x()).arg(at.y()));
        }
    };
    auto* zone = new ux::UxDropZone(std::move(p));
    zone->setObjectName(QStringLiteral("drop"));
    return zone;
}

} // namespace pellavo::bench
