/*
 * Ties the link hooks of a text editor and the busy query of a document session to dialogs and
 * slide navigation. The constructor registers callbacks that capture the object and the destructor
 * clears them, so they are valid just as long as it lives. An activated link is first tried as a
 * slide link; slide kinds end there, and other links go on to openLink, which checks the address,
 * asks the user and only then calls the launcher. A link request takes a separate path, into the
 * link dialog.
 */
#include "desktop/features/text_edit/text_editing_binding.h"

#include "core/documents/document_session.h"
#include "desktop/features/text_edit/text_link_dialog.h"
#include "desktop/l10n/generated/app_localizations.h"
#include "desktop/shared/app_texts.h"
#include "desktop/shared/desktop_adapters.h"
#include "desktop/shared/safe_links.h"
#include "engine/editor/editor_controller.h"
#include "engine/text_edit/slide_text_editing.h"
#include "engine/text_edit/text_edit_session.h"
#include "model/document/document_state.h"
#include "model/document/document_root.h"
#include "ux_kit/dialogs/ux_dialog.h"
#include "ux_kit/l10n/generated/desktop_ox_localizations.h"

#include <QLabel>
#include <QPointer>

namespace pellavo::desktop {

namespace {

// The text stays selectable by mouse and keyboard so that the user can copy an address that is not
// opened for them.
QLabel* selectable(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QStringLiteral("link-address"));
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    label->setWordWrap(true);
    return label;
}

// Shows a message with a single OK button and, if given, a text in a selectable label. The future
// completes once the dialog has ended; the route result is dropped because there is nothing to
// choose.
model::Future<void> inform(QWidget* context, const QString& message, const std::optional<QString>& shown)
{
    const auto t = appTextsOf(context);
    auto* content = shown ? selectable(*shown, context) : nullptr;
    // OK is pressed later, when the widget may be gone. The QPointer is null by then and the pop
    // is skipped.
    auto holder = std::make_shared<QPointer<QWidget>>(context);
    std::vector<ux::UxDialogAction> actions{{ux::desktopOxLocalizationsOf(context)->ok(),
                                             [holder] {
                                                 if (*holder)
                                                     ux::uxPopRoute(*holder, std::nullopt);
                                             },
                                             ux::UxButtonKind::primary, true}};
    return ux::showUxDialog(context, t->link(), std::move(actions), message, content, ux::UxDialogSize::small)
        .then(context, [](const ox::RouteResult&) {});
}

} // namespace

TextEditingBinding::TextEditingBinding(ContextOf contextOf, engine::EditorController& controller, GoTo goTo,
                                       LinkLauncher* launcher, engine::Notifier<bool>* notesComposing,
                                       core::DocumentSession* session, CurrentSlide currentSlide)
    : m_contextOf(std::move(contextOf)), m_controller(controller), m_text(engine::SlideTextEditing::of(controller)),
      m_goTo(std::move(goTo)), m_launcher(launcher), m_notesComposing(notesComposing), m_session(session),
      m_currentSlide(std::move(currentSlide))
{
    if (m_session)
        m_session->setBusy([this] { return isBusy(); });
    // The context is asked for at each request instead of being stored, so a request that arrives
    // while there is no widget to show a dialog on is dropped.
    m_text.onLinkRequest = [this](const engine::TextLinkRequest& request) {
        QWidget* context = m_contextOf ? m_contextOf() : nullptr;
        if (!context)
            return;
        (void)showTextLinkDialog(context, {request.link, request.text, request.apply});
    };
    m_text.onOpenLink = [this](const model::LinkAction& action) { onLinkActivated(action); };
}

// Resets the callbacks that capture this, which would otherwise be left pointing at a destroyed
// object. The session and the text editing must therefore still be alive here.
TextEditingBinding::~TextEditingBinding()
{
    if (m_session)
        m_session->setBusy(nullptr);
    m_text.onLinkRequest = nullptr;
    m_text.onOpenLink = nullptr;
}

bool TextEditingBinding::isBusy() const
{
    if (!m_controller.gestureIdle())
        return true;
    // A null session counts as not composing, and so does a null notes notifier below.
    if (const auto& session = m_text.session().value(); session && session->composing())
        return true;
    return m_notesComposing && m_notesComposing->value();
}

// Works on the deck's slide order alone. With slides a, b, c and b as the current one, next gives
// c and previous gives a; from c, next gives none, as the order does not wrap round. An explicit
// slide link whose id is no longer in the order gives none too.
std::optional<QString> TextEditingBinding::resolveSlideLink(const model::Presentation& deck,
                                                            const std::optional<QString>& current,
                                                            const model::LinkAction& action)
{
    const QStringList order = deck.require<model::DocumentRoot>(model::DocumentRoot::rootId())->slideIds();
    // front() and back() below need a list that is not empty.
    if (order.isEmpty())
        return std::nullopt;
    if (const auto* slide = action.find<model::SlideLink>())
        return order.contains(slide->slideId) ? std::optional(slide->slideId) : std::nullopt;
    const auto* relative = action.find<model::RelativeSlideLink>();
    if (!relative)
        return std::nullopt;
    // An unknown current slide gives -1, the same as having none. First and last still resolve
    // then, but next and previous do not: without the at >= 0 test, -1 + 1 would make next lead to
    // index 0.
    const int at = current ? int(order.indexOf(*current)) : -1;
    switch (relative->target) {
    case model::RelativeSlide::first: return order.front();
    case model::RelativeSlide::last: return order.back();
    case model::RelativeSlide::next:
        return at >= 0 && at + 1 < order.size() ? std::optional(order[at + 1]) : std::nullopt;
    case model::RelativeSlide::previous: return at > 0 ? std::optional(order[at - 1]) : std::nullopt;
    }
    return std::nullopt;
}

// The URL is built from the result of the safe-link parser, not from the stored address, so what
// gets opened is the text that passed the check.
std::optional<QUrl> TextEditingBinding::webUriOf(const model::LinkAction& action)
{
    const auto* url = action.find<model::UrlLink>();
    if (!url)
        return std::nullopt;
    const auto link = SafeLinks::parseWebLink(url->url);
    if (!link)
        return std::nullopt;
    // Strict mode makes QUrl refuse a malformed address, where its default mode would try to
    // repair it.
    const QUrl uri(link->url, QUrl::StrictMode);
    return uri.isValid() ? std::optional(uri) : std::nullopt;
}

void TextEditingBinding::onLinkActivated(const model::LinkAction& action)
{
    const model::Presentation& deck = m_controller.document().current();
    // The callback, when set, takes precedence over the controller's own slide id.
    const std::optional<QString> current = m_currentSlide ? m_currentSlide() : m_controller.slideId().value();
    if (const auto slide = resolveSlideLink(deck, current, action)) {
        if (m_goTo)
            m_goTo(*slide);
        return;
    }
    // Without this stop, openLink would report such a link as a kind that is not followed.
    if (action.is<model::SlideLink>() || action.is<model::RelativeSlideLink>())
        return; // an unresolved slide link does nothing
    if (QWidget* context = m_contextOf ? m_contextOf() : nullptr)
        (void)openLink(context, action, m_launcher);
}

// The launcher is kept as a raw pointer until the dialog ends, so it must live that long. A null
// launcher gives false.
model::Future<bool> TextEditingBinding::openLink(QWidget* context, const model::LinkAction& action,
                                                 LinkLauncher* launcher)
{
    const auto t = appTextsOf(context);
    const auto uri = webUriOf(action);
    if (!uri) {
        // A refused web address is shown as it was written; a link of another kind has no address
        // to show.
        const auto* url = action.find<model::UrlLink>();
        return inform(context, t->linkKindNotFollowed(), url ? std::optional(url->url) : std::nullopt)
            .then(context, [] { return false; });
    }
    // This is the readable form for the dialog, while the launcher gets the fully encoded one:
    // a%20b in a path appears here with a plain space.
    const QString shown = uri->toString();
    auto* content = selectable(shown, context);
    QPointer<QWidget> holder = content;
    // Shared by the open button and the continuation below. It stays false when the dialog ends in
    // any other way, so the route result need not be looked at.
    auto confirmed = std::make_shared<bool>(false);
    std::vector<ux::UxDialogAction> actions{
        ux::uxCancelAction(context, holder),
        {t->linkOpen(),
         [holder, confirmed] {
             *confirmed = true;
             if (holder)
                 ux::uxPopRoute(holder, std::nullopt);
         },
         ux::UxButtonKind::primary, true},
    };
    QPointer<QWidget> mounted = context;
    const QUrl target = *uri;
    return ux::showUxDialog(context, t->openThisLink(), std::move(actions), t->linkOpensOutside(), content,
                            ux::UxDialogSize::small)
        .then(context, [confirmed, launcher, target, mounted](const ox::RouteResult&) {
            if (!*confirmed || !launcher)
                return false;
            const bool opened = launcher->open(target.toString(QUrl::FullyEncoded));
            // The failure message is started but not waited for, and it is skipped if the context
            // has been destroyed in the meantime.
            if (!opened && mounted)
                (void)inform(mounted, appTextsOf(mounted)->couldNotOpenLink(), std::nullopt);
            return opened;
        });
}

} // namespace pellavo::desktop
