// What joins a tab's text editing to the window: the link dialog for a link
// request, following an activated link (slide links move to a slide, web links
// open in the system after a confirmation, only once they pass the safe-link check
// again), and the hold that keeps autosave waiting while the user is mid-input.
#pragma once

#include "engine/editor/notifier.h"
#include "model/base/future.h"
#include "model/entity/link_action.h"

#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class QWidget;

namespace pellavo::core {
class DocumentSession;
}

namespace pellavo::engine {
class EditorController;
class SlideTextEditing;
} // namespace pellavo::engine

namespace pellavo::model {
class Presentation;
}

namespace pellavo::desktop {

class LinkLauncher;

class TextEditingBinding {
public:
    using ContextOf = std::function<QWidget*()>;
    using GoTo = std::function<void(const QString& slideId)>;
    using CurrentSlide = std::function<std::optional<QString>()>;

    // Installs the link-request and link-activation hooks of the editor's text
    // editing and, with a session, its autosave hold. The binding must outlive
    // neither: it lives as long as its tab.
    TextEditingBinding(ContextOf contextOf, engine::EditorController& controller, GoTo goTo, LinkLauncher* launcher,
                       engine::Notifier<bool>* notesComposing, core::DocumentSession* session,
                       CurrentSlide currentSlide);
    ~TextEditingBinding();
    TextEditingBinding(const TextEditingBinding&) = delete;
    TextEditingBinding& operator=(const TextEditingBinding&) = delete;

    // A tool gesture runs, the canvas text has an open composition, or the notes do.
    [[nodiscard]] bool isBusy() const;
    void onLinkActivated(const model::LinkAction& action);

    // The slide a slide link leads to from the current slide, if it is in the deck.
    [[nodiscard]] static std::optional<QString> resolveSlideLink(const model::Presentation& deck,
                                                                 const std::optional<QString>& current,
                                                                 const model::LinkAction& action);
    // The URI of a web link that passes the checks again; none for every other action.
    [[nodiscard]] static std::optional<QUrl> webUriOf(const model::LinkAction& action);
    // Confirms and opens a web link through the launcher; false when refused,
    // cancelled or the launcher failed (which is reported).
    static model::Future<bool> openLink(QWidget* context, const model::LinkAction& action, LinkLauncher* launcher);

private:
    ContextOf m_contextOf;
    engine::EditorController& m_controller;
    engine::SlideTextEditing& m_text;
    GoTo m_goTo;
    LinkLauncher* m_launcher;
    engine::Notifier<bool>* m_notesComposing;
    core::DocumentSession* m_session;
    CurrentSlide m_currentSlide;
};

} // namespace pellavo::desktop
