// The slide-level edits of one open document: new slide, duplicate, delete, hide
// or show, copy, cut and paste. Each builds one change from the current revision
// and commits it with view anchors naming the slide current before and the slide
// to show after, so undo and redo come back to the right slide; the caller applies
// the returned SlideEdit (current slide and selection).
#pragma once

#include "core/master_edit/footer_ops.h"
#include "core/slides/slide_clipboard.h"

#include "model/document/change.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace pellavo::model {
class DocumentState;
class Layout;
struct SlideSize;
class Presentation;
class RandomIdSource;
} // namespace pellavo::model

namespace pellavo::core {

// The footer form of the tab's document; none leaves pasted footers as they came.
using FooterShapeOf = std::function<std::optional<FooterShape>()>;

struct SlideEdit {
    std::optional<QString> currentSlideId;
    QStringList selectedSlideIds;

    bool operator==(const SlideEdit&) const = default;
};

class SlideUseCases {
public:
    // mediaReader and mediaReceiver are the tab's session's (may be empty in a
    // document without a session: no bytes are read or handed over); owner keeps
    // state alive in the fragments copied here; footerShape gives the form that
    // footers of slides pasted from another document are converted to.
    SlideUseCases(model::DocumentState& state, model::RandomIdSource& ids, MediaReader mediaReader = {},
                  MediaReceiver mediaReceiver = {}, std::shared_ptr<const void> owner = {},
                  FooterShapeOf footerShape = {});

    [[nodiscard]] const model::Presentation& presentation() const;
    [[nodiscard]] model::DocumentState& state() const { return m_state; }

    // The ids that name slides of the deck, in deck order, each once.
    [[nodiscard]] QStringList inDeckOrder(const QStringList& ids) const;
    // At least one slide of the deck and fewer than the deck has.
    [[nodiscard]] bool canDelete(const QStringList& ids) const;
    // At least one slide, every one of them hidden.
    [[nodiscard]] bool allHidden(const QStringList& ids) const;
    // At least one slide hidden.
    [[nodiscard]] bool anyHidden(const QStringList& ids) const;
    // The layouts, in order, of the master of the slide's layout; without a slide,
    // of the first master.
    [[nodiscard]] std::vector<model::Ref<model::Layout>> layoutsForSlide(const std::optional<QString>& slideId) const;
    // A given layout of the deck; else the reference slide's layout, a title layout
    // giving way to its master's first titleContent; without a reference slide the
    // first master with layouts gives its first titleContent, else its first.
    [[nodiscard]] std::optional<QString> layoutIdFor(const std::optional<QString>& referenceSlideId,
                                                     const std::optional<QString>& layoutId = std::nullopt) const;

    std::optional<SlideEdit> newSlide(const std::optional<QString>& after,
                                      const std::optional<QString>& layoutId = std::nullopt);
    std::optional<SlideEdit> duplicate(const QStringList& ids, const std::optional<QString>& current);
    // `delete` is taken by the language.
    std::optional<SlideEdit> deleteSlides(const QStringList& ids, const std::optional<QString>& current = std::nullopt);
    std::optional<SlideEdit> toggleHidden(const QStringList& ids, const std::optional<QString>& current);

    // Whether a one-place move up (negative) or down changes the order; a scattered
    // selection always can, as the move gathers it.
    [[nodiscard]] bool canMove(const QStringList& ids, int direction) const;
    // The drop gap (0: before the first slide) as an index among the slides that
    // do not move.
    [[nodiscard]] int restIndex(const QStringList& ids, int gap) const;
    // The slides gathered in deck order and moved delta places among the others.
    std::optional<SlideEdit> moveBy(const QStringList& ids, int delta, const std::optional<QString>& current);
    // The slides as one block at index among the slides that do not move.
    std::optional<SlideEdit> moveTo(const QStringList& ids, int index, const std::optional<QString>& current);
    // One step for all the slides, counted by targets; none when none changes.
    std::optional<SlideEdit> changeLayout(const QStringList& ids, const QString& layoutId,
                                          const std::optional<QString>& current);
    // True when a change was committed. Throws ModelLimitException ("slideSide…")
    // for a side out of range.
    bool setSlideSize(const model::SlideSize& size, const std::optional<QString>& current, bool scaleContent);

    // The given slides that exist, captured with what they refer to; none without any.
    [[nodiscard]] std::shared_ptr<const SlideFragment> copy(const QStringList& ids) const;
    // Only when the slides may be deleted: their fragment and the delete's edit.
    std::optional<std::pair<std::shared_ptr<const SlideFragment>, SlideEdit>> cut(
        const QStringList& ids, const std::optional<QString>& current);
    // The fragment's slides rebuilt after the anchor slide (the end when it is not in
    // the deck) with fresh ids, as one step "pasteSlides"; from another document,
    // together with the conversion of their footers ("editFooter"). Throws
    // ModelLimitException ("slides") past 5000 slides before anything changes.
    std::optional<SlideEdit> paste(const SlideFragment& fragment, const std::optional<QString>& after);

    // Applies the change as a new undo step, anchored on the slide before and after.
    void commit(const model::Change& change, const std::optional<QString>& before,
                const std::optional<QString>& after);

private:
    model::DocumentState& m_state;
    model::RandomIdSource& m_ids;
    MediaReader m_mediaReader;
    MediaReceiver m_mediaReceiver;
    std::shared_ptr<const void> m_owner;
    FooterShapeOf m_footerShape;
};

} // namespace pellavo::core
