/*
 * Keeps three things in step: the document's slide order, the selection over it and the current
 * slide. An edit command typically hands its targets to m_useCases and passes the returned
 * SlideEdit to applyEdit, which sets current slide, selection and focus. Document events arrive in
 * onDocument, which gives the selection its new items and finds another current slide if the old
 * one is gone. Navigation touches only the selection and the current slide. Listeners of the
 * controller are told at the end of such a step, while m_current tells its own listeners
 * separately.
 */
#include "desktop/features/slide_panel/slide_panel_controller.h"

#include "model/document/document_root.h"
#include "model/document/presentation.h"
#include "model/edits/slide_ops.h"
#include "model/entity/model_limits.h"

#include <algorithm>
#include <stdexcept>

namespace pellavo::desktop {

using namespace model;

namespace {

// Takes the presentation as an argument because onDocument needs the order before and after an
// event, not just the present one.
QStringList slideOrderOf(const Presentation& presentation)
{
    return presentation.require<DocumentRoot>(DocumentRoot::rootId())->slideIds();
}

std::vector<QString> itemsOf(const QStringList& order)
{
    return {order.begin(), order.end()};
}

} // namespace

SlidePanelController::SlidePanelController(core::SlideClipboard& clipboard, DocumentState& document,
                                           core::FooterShapeOf footerShape, RandomIdSource& ids,
                                           std::function<void(SlideRejection)> onRejected, Hooks hooks)
    : m_document(document),
      m_clipboard(clipboard),
      m_onRejected(std::move(onRejected)),
      m_useCases(document, ids, std::move(hooks.mediaBytes), std::move(hooks.addPendingMedia),
                 std::move(hooks.owner), std::move(footerShape))
{
    // The first slide starts out current and selected; an empty deck leaves both unset. The
    // document listener is added last, so onDocument finds the items and the current slide already
    // in place.
    const QStringList order = slideIds();
    if (!order.isEmpty())
        m_current.set(order.front());
    m_selection.setItems(itemsOf(order));
    if (m_current.value())
        m_selection.select(*m_current.value());
    m_documentListener = m_document.addListener([this](const DocumentEvent& event) { onDocument(event); });
}

SlidePanelController::~SlidePanelController()
{
    // When m_disposed is set, dispose() has already taken the listener off.
    if (!m_disposed)
        m_document.removeListener(m_documentListener);
}

QStringList SlidePanelController::slideIds() const
{
    return slideOrderOf(m_document.current());
}

// Edits and the questions behind enablement (canDelete, canMove, allHidden) share this list, so a
// command acts on the same slides its enablement was judged by.
QStringList SlidePanelController::targetSlideIds() const
{
    const std::vector<QString> selected = m_selection.selectedInOrder();
    if (!selected.empty())
        return m_useCases.inDeckOrder(QStringList(selected.begin(), selected.end()));
    if (m_current.value())
        return m_useCases.inDeckOrder({*m_current.value()});
    return {};
}

int SlidePanelController::slideNumberOf(const QString& slideId) const
{
    // indexOf answers -1 for an unknown id, which the + 1 turns into 0; the third slide has index
    // 2 and number 3.
    return int(slideIds().indexOf(slideId)) + 1;
}

bool SlidePanelController::canDelete() const
{
    return m_useCases.canDelete(targetSlideIds());
}

bool SlidePanelController::canMove(int delta) const
{
    return m_useCases.canMove(targetSlideIds(), delta);
}

std::optional<QString> SlidePanelController::commonLayoutId() const
{
    return SlideOps::commonLayoutId(m_document.current(), targetSlideIds());
}

bool SlidePanelController::allHidden() const
{
    return m_useCases.allHidden(targetSlideIds());
}

// An id the selection does not hold is ignored. A wider selection shrinks to this one slide; as it
// is selected first, setCurrent only has to add the focus.
void SlidePanelController::goTo(const QString& slideId)
{
    if (!m_selection.hasItem(slideId))
        return;
    m_selection.select(slideId);
    setCurrent(slideId);
    notifyListeners();
}

void SlidePanelController::step(int delta)
{
    const QStringList order = slideIds();
    if (order.isEmpty())
        return;
    // With no current slide, at is -1, so a step either way lands on the first slide: -1 - 1 is
    // clamped to 0. At the last of five slides, 4 + 1 is clamped back to 4, equals at, and nothing
    // happens.
    const int at = m_current.value() ? int(order.indexOf(*m_current.value())) : -1;
    const int next = std::clamp(at + delta, 0, int(order.size()) - 1);
    if (next != at)
        goTo(order[next]);
}

// Numbers outside the deck go to the nearest end: in a deck of five, 0 leads to the first slide
// and 99 to the fifth. The check for an empty deck must come first, since clamp needs an upper
// bound no lower than 0.
void SlidePanelController::goToNumber(int number)
{
    const QStringList order = slideIds();
    if (!order.isEmpty())
        goTo(order[std::clamp(number - 1, 0, int(order.size()) - 1)]);
}

void SlidePanelController::select(const QString& slideId, bool extend, bool toggle)
{
    if (!m_selection.hasItem(slideId))
        return;
    // extend takes precedence; toggle is then only passed on to extendTo.
    if (extend) {
        m_selection.extendTo(slideId, toggle);
        m_current.set(slideId);
    } else if (toggle) {
        m_selection.toggle(slideId);
        if (m_selection.isSelected(slideId)) {
            m_current.set(slideId);
        } else if (m_current.value() == slideId) {
            // The current slide was just deselected, so the first slide still selected takes over.
            // If none is left, the current slide stays as it is, and targetSlideIds falls back to
            // it.
            const std::vector<QString> selected = m_selection.selectedInOrder();
            if (!selected.empty())
                m_current.set(selected.front());
        }
    } else {
        m_selection.select(slideId);
        m_current.set(slideId);
    }
    m_selection.setFocus(slideId);
    notifyListeners();
}

void SlidePanelController::selectIndex(int index, bool extend)
{
    const QStringList order = slideIds();
    if (order.isEmpty())
        return;
    const QString slideId = order[std::clamp(index, 0, int(order.size()) - 1)];
    if (extend) {
        m_selection.extendToIndex(index);
        m_current.set(slideId);
    } else {
        m_selection.select(slideId);
        setCurrent(slideId);
    }
    notifyListeners();
}

void SlidePanelController::selectForMenu(const QString& slideId)
{
    if (!m_selection.isSelected(slideId))
        select(slideId);
}

void SlidePanelController::selectAll()
{
    m_selection.selectAll();
    notifyListeners();
}

// Keeps a multiple selection that already contains the slide and replaces it otherwise. Does not
// notify the controller's listeners; the callers do that once they are done. An empty id clears
// only the current slide.
void SlidePanelController::setCurrent(const std::optional<QString>& slideId)
{
    m_current.set(slideId);
    if (!slideId)
        return;
    if (!m_selection.isSelected(*slideId))
        m_selection.select(*slideId);
    m_selection.setFocus(slideId);
}

// Takes over the outcome of a committed edit. Without one, nothing changes and nobody is notified.
void SlidePanelController::applyEdit(const std::optional<core::SlideEdit>& edit)
{
    if (!edit)
        return;
    m_current.set(edit->currentSlideId);
    m_selection.clear(edit->currentSlideId);
    for (const QString& id : edit->selectedSlideIds) {
        // The current slide may already be in from the clear above. An id is an item only once
        // onDocument has passed the new order to the selection, so the document's event has to
        // arrive before this loop or a new slide would be skipped.
        if (m_selection.isSelected(id) || !m_selection.hasItem(id))
            continue;
        // The set is copied, extended and assigned anew, so a set handed out earlier does not
        // change under its holder.
        ux::UxGridSelection<QString>::Set next = *m_selection.selection();
        next.insert(id);
        m_selection.assign(std::make_shared<const ux::UxGridSelection<QString>::Set>(std::move(next)), id, id);
    }
    if (edit->currentSlideId)
        m_selection.setFocus(edit->currentSlideId);
    notifyListeners();
}

// Turns the two kinds of exception into a SlideRejection for m_onRejected and returns a default
// value. For the edits that is an empty optional, which applyEdit ignores. Other exceptions pass
// through.
template <class Operation>
auto SlidePanelController::guardEdit(Operation&& operation) -> decltype(operation())
{
    try {
        return operation();
    } catch (const ModelLimitException& limit) {
        if (m_onRejected)
            m_onRejected(limit.key().startsWith(QLatin1String("slideSide")) ? SlideRejection::size
                                                                             : SlideRejection::limit);
    } catch (const std::logic_error&) {
        if (m_onRejected)
            m_onRejected(SlideRejection::media);
    }
    return {};
}

void SlidePanelController::newSlide(const std::optional<QString>& layoutId)
{
    applyEdit(guardEdit([&] { return m_useCases.newSlide(m_current.value(), layoutId); }));
}

void SlidePanelController::duplicate()
{
    applyEdit(guardEdit([&] { return m_useCases.duplicate(targetSlideIds(), m_current.value()); }));
}

void SlidePanelController::deleteSlides()
{
    applyEdit(m_useCases.deleteSlides(targetSlideIds(), m_current.value()));
}

void SlidePanelController::toggleHidden()
{
    applyEdit(m_useCases.toggleHidden(targetSlideIds(), m_current.value()));
}

void SlidePanelController::copy()
{
    const QStringList targets = targetSlideIds();
    // Without targets the clipboard is given a null fragment, for which paste() does nothing.
    m_clipboard.set(targets.isEmpty() ? nullptr : m_useCases.copy(targets));
    notifyListeners();
}

void SlidePanelController::cut()
{
    // Copy before the delete: the current slide moves with it.
    const std::optional<QString> current = m_current.value();
    auto result = m_useCases.cut(targetSlideIds(), current);
    if (!result)
        return;
    // The clipboard is written only after the cut gave a result; otherwise it keeps its former
    // content.
    m_clipboard.set(std::move(result->first));
    applyEdit(result->second);
}

void SlidePanelController::paste()
{
    const std::shared_ptr<const core::SlideFragment> fragment = m_clipboard.fragment();
    if (!fragment)
        return;
    applyEdit(guardEdit([&] { return m_useCases.paste(*fragment, m_current.value()); }));
}

void SlidePanelController::moveBy(int delta)
{
    applyEdit(m_useCases.moveBy(targetSlideIds(), delta, m_current.value()));
}

void SlidePanelController::moveToGap(const QStringList& slideIds, int gap)
{
    // The gap counts the moving slides too, so restIndex first translates it into the position
    // that moveTo takes.
    applyEdit(m_useCases.moveTo(slideIds, m_useCases.restIndex(slideIds, gap), m_current.value()));
}

void SlidePanelController::changeLayout(const QString& layoutId)
{
    applyEdit(m_useCases.changeLayout(targetSlideIds(), layoutId, m_current.value()));
}

bool SlidePanelController::setSlideSize(const SlideSize& size, bool scaleContent)
{
    // The lambda's declared return type lets a refusal come back as an empty optional, which
    // value_or then reports as no change.
    const std::optional<bool> changed =
        guardEdit([&]() -> std::optional<bool> { return m_useCases.setSlideSize(size, m_current.value(), scaleContent); });
    return changed.value_or(false);
}

void SlidePanelController::onDocument(const DocumentEvent& event)
{
    if (m_disposed)
        return;
    const QStringList before = slideOrderOf(event.before);
    const QStringList after = slideOrderOf(event.after);
    // A save that leaves the order alone affects neither selection nor current slide.
    if (event.kind == DocumentEventKind::saved && before == after)
        return;
    m_selection.setItems(itemsOf(after));
    std::optional<QString> candidate;
    // Undo and redo lead to the slide where the change happened, provided it is still in the deck.
    if ((event.kind == DocumentEventKind::undone || event.kind == DocumentEventKind::redone) && event.anchor &&
        event.anchor->slideId && after.contains(*event.anchor->slideId))
        candidate = event.anchor->slideId;
    if (!candidate) {
        const std::optional<QString>& current = m_current.value();
        if (current && after.contains(*current)) {
            notifyListeners();
            return;
        }
        if (!after.isEmpty()) {
            // The slide now at the old position takes over. If B goes from A, B, C, index 1 gives
            // C; if C goes, index 2 is clamped to 1 and gives B. An empty deck skips this and
            // leaves no current slide.
            const int old = current ? std::max(0, int(before.indexOf(*current))) : 0;
            candidate = after[std::clamp(old, 0, int(after.size()) - 1)];
        }
    }
    setCurrent(candidate);
    notifyListeners();
}

void SlidePanelController::dispose()
{
    if (m_disposed)
        return;
    // Set before the teardown, so an event arriving meanwhile is dropped by onDocument and a
    // second call returns at once.
    m_disposed = true;
    m_document.removeListener(m_documentListener);
    m_selection.dispose();
    m_current.dispose();
    UxChangeNotifier::dispose();
}

} // namespace pellavo::desktop
