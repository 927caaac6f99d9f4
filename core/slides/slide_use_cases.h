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

namespace pellavo::model {
class DocumentState;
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
