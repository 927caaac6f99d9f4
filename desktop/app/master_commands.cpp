/*
 * Switches the active tab's master view on and off and writes the active document as a template
 * file. Saving is a chain of asynchronous steps: find the path, read the bytes of all media, write
 * the file, then tell the result in a toast. The steps share their data through captured copies
 * and shared pointers, and the continuations hold this object through a QPointer, since it may go
 * while a dialog or a read is still pending.
 */
#include "desktop/app/master_commands.h"

#include "core/app/workspace_tab_parts.h"
#include "core/documents/document_session.h"
#include "core/master_edit/template_files.h"
#include "desktop/app/tab_editor.h"
#include "desktop/app/workspace_view.h"
#include "desktop/l10n/generated/app_localizations.h"
#include "desktop/shared/app_texts.h"
#include "desktop/shared/desktop_adapters.h"
#include "model/document/document_state.h"
#include "model/document/presentation.h"
#include "model/entity/entity.h"
#include "model/media/media_item.h"
#include "ux_kit/toasts/ux_toast.h"

#include <QPointer>
#include <QRegularExpression>

#include <map>
#include <memory>

namespace pellavo::desktop {

QString templateNameFor(const AppLocalizations& texts, const std::optional<QString>& path)
{
    if (!path)
        return texts.customLayout();
    // Keeps the last part of the path: "/decks/Talk.v2.PPTX" gives "Talk.v2.PPTX" here and
    // "Talk.v2" once the extension is removed below.
    QString name = path->section(u'/', -1);
    // Anchored at the end, so one extension goes at most: "a.pptx.odp" becomes "a.pptx", and a
    // name with an ending that is not listed stays whole. Being static, the expression is compiled
    // once.
    static const QRegularExpression extension(QStringLiteral("\\.(odp|otp|pptx|pptm|ppsx|potx)$"),
                                              QRegularExpression::CaseInsensitiveOption);
    name.remove(extension);
    return name;
}

MasterCommands::MasterCommands(WorkspaceView* view, FileDialogs* files, ux::UxToastService* toasts, Context context,
                               QObject* parent)
    : QObject(parent), m_view(view), m_files(files), m_toasts(toasts), m_context(std::move(context))
{
}

bool MasterCommands::toggleMasterView()
{
    TabEditor* tab = m_view ? m_view->activeEditor() : nullptr;
    core::MasterViewController* master = tab ? tab->parts().master() : nullptr;
    if (!master)
        return false;
    // Closing counts as success by itself; opening can be refused, so there the controller's own
    // answer is passed on.
    if (master->active()) {
        master->close();
        return true;
    }
    return master->open();
}

model::Future<std::optional<QString>> MasterCommands::saveAsTemplate(std::optional<QString> path)
{
    using Answer = std::optional<QString>;
    TabEditor* tab = m_view ? m_view->activeEditor() : nullptr;
    if (!tab)
        return model::Future<Answer>::ready(std::nullopt);
    // Shared ownership keeps the document alive through the file dialog and the reads, even if its
    // tab is closed meanwhile.
    std::shared_ptr<core::DocumentSession> session = tab->sharedSession();
    // A path given by the caller becomes a finished future, so both cases run through the same
    // continuation and only the dialog is skipped.
    model::Future<Answer> destination = model::Future<Answer>::ready(path);
    if (!path) {
        QWidget* where = m_context();
        if (!where || !m_files)
            return model::Future<Answer>::ready(std::nullopt);
        destination = m_files->saveFile(where, QStringLiteral("otp"), templateNameFor(*appTextsOf(where), session->path()), {});
    }
    QPointer<MasterCommands> self(this);
    return destination.then(this, [self, session](const Answer& chosen) -> model::Future<Answer> {
        if (!chosen || !self)
            return model::Future<Answer>::ready(std::nullopt);
        // Taken once the path is known, so what was edited up to then is in the template. The
        // media list and the write both use this one copy.
        const model::Presentation presentation = session->state().current();
        // Every media item's bytes; one that cannot be read is left out.
        auto bytes = std::make_shared<formats::MediaMap>();
        std::vector<model::Future<std::optional<QByteArray>>> reads;
        std::vector<QString> ids;
        presentation.store().forEach([&](const QString& id, const model::EntityRef& entity) {
            if (entity && entity->kind() == model::EntityKind::mediaItem) {
                // The id and its read are added together, so the same index means the same item in
                // both lists when the reads are attached below.
                ids.push_back(id);
                reads.push_back(session->mediaBytes(static_cast<const model::MediaItem&>(*entity)));
            }
        });
        model::Promise<Answer> written;
        // Starts at the full number of reads before any callback is attached, so a read that
        // finishes early cannot start the write. With three reads it goes 3, 2, 1, 0, and the one
        // that reaches 0 writes.
        auto pending = std::make_shared<size_t>(reads.size());
        const QString target = *chosen;
        const QString owner = session->id();
        auto write = [self, presentation, bytes, target, owner, written]() mutable {
            core::TemplateFiles::write(presentation, target, *bytes, std::nullopt, owner)
                .whenDone(self.data(), [self, written](const model::Future<core::TemplateWritten>& done) mutable {
                    if (!self) {
                        written.complete(std::nullopt);
                        return;
                    }
                    const auto t = appTextsOf(self->m_context());
                    if (done.error()) {
                        self->toast(t->templateSaveFailed(), true);
                        written.complete(std::nullopt);
                        return;
                    }
                    const core::TemplateWritten result = *done.value();
                    // Losses do not make the save fail: the path is still returned, and the toast
                    // tells how many things were left out.
                    self->toast(result.losses.empty() ? t->templateSaved()
                                                      : t->templateSavedWithOmissions(int(result.losses.size())),
                                false);
                    written.complete(result.path);
                });
        };
        // Without media no callback would ever count down, so the write starts directly; otherwise
        // the returned future would stay open.
        if (reads.empty()) {
            write();
            return written.future();
        }
        for (size_t i = 0; i < reads.size(); ++i) {
            const QString id = ids[i];
            reads[i].whenDone(self.data(), [bytes, id, pending, write](const model::Future<std::optional<QByteArray>>& f) mutable {
                if (!f.error() && f.value() && *f.value())
                    (*bytes)[id] = **f.value();
                // Counted for a failed read as well. Leaving it out of the count would keep the
                // number above zero and the template would never be written.
                if (--*pending == 0)
                    write();
            });
        }
        return written.future();
    });
}

void MasterCommands::toast(const QString& message, bool error)
{
    // The context is asked when the message is due, not when the command began; if it gives no
    // widget by then, the message is dropped.
    QWidget* where = m_context();
    if (where && m_toasts)
        m_toasts->show(where, error ? ux::UxToastKind::error : ux::UxToastKind::success, message);
}

} // namespace pellavo::desktop
