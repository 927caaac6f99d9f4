// The one owner of a tab's current slide and slide selection, and the entry point
// of every slide edit of that tab. It never builds a change: SlideUseCases commits
// and answers which slide becomes current and which are selected; undo, redo and
// edits made elsewhere reach it through the document's events.
#pragma once

#include "core/slides/slide_use_cases.h"
#include "model/document/document_state.h"
#include "ux_kit/grid/ux_grid_selection.h"
#include "ux_kit/interactive/ux_change_notifier.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace pellavo::model {
class RandomIdSource;
struct SlideSize;
} // namespace pellavo::model

namespace pellavo::desktop {

// Why a slide edit was refused: a model limit, a slide side out of range, or a
// state error (missing media and the like).
enum class SlideRejection { limit, size, media };

// The current slide; tells its listeners only when it changes.
class CurrentSlide : public ux::UxChangeNotifier {
public:
    [[nodiscard]] const std::optional<QString>& value() const { return m_value; }
    void set(const std::optional<QString>& value)
    {
        if (value == m_value)
            return;
        m_value = value;
        notifyListeners();
    }

private:
    std::optional<QString> m_value;
};

class SlidePanelController : public ux::UxChangeNotifier {
public:
    struct Hooks {
        core::MediaReader mediaBytes;
        core::MediaReceiver addPendingMedia;
        // Keeps the document alive in fragments copied from it.
        std::shared_ptr<const void> owner;
    };

    SlidePanelController(core::SlideClipboard& clipboard, model::DocumentState& document,
                         core::FooterShapeOf footerShape, model::RandomIdSource& ids,
                         std::function<void(SlideRejection)> onRejected, Hooks hooks = {});
    ~SlidePanelController() override;
    SlidePanelController(const SlidePanelController&) = delete;
    SlidePanelController& operator=(const SlidePanelController&) = delete;

    [[nodiscard]] model::DocumentState& document() const { return m_document; }
    [[nodiscard]] core::SlideUseCases& useCases() { return m_useCases; }
    [[nodiscard]] core::SlideClipboard& clipboard() const { return m_clipboard; }
    [[nodiscard]] CurrentSlide& current() { return m_current; }
    [[nodiscard]] const std::optional<QString>& currentSlideId() const { return m_current.value(); }
    [[nodiscard]] ux::UxGridSelection<QString>& selection() { return m_selection; }
    [[nodiscard]] const ux::UxGridSelection<QString>& selection() const { return m_selection; }

    [[nodiscard]] QStringList slideIds() const;
    // The selected slides in deck order, else the current slide, else none.
    [[nodiscard]] QStringList targetSlideIds() const;
    // 1-based; 0 for an id that is no slide of the deck.
    [[nodiscard]] int slideNumberOf(const QString& slideId) const;
    [[nodiscard]] bool hasTargets() const { return !targetSlideIds().isEmpty(); }
    [[nodiscard]] bool canDelete() const;
    [[nodiscard]] bool canMove(int delta) const;
    [[nodiscard]] std::optional<QString> commonLayoutId() const;
    // Whether the toggle would show the targets: only when every one of them is hidden.
    [[nodiscard]] bool allHidden() const;

    void goTo(const QString& slideId);
    void step(int delta);
    void goToNumber(int number);
    void select(const QString& slideId, bool extend = false, bool toggle = false);
    void selectIndex(int index, bool extend);
    // A right click on a selected slide keeps the whole selection.
    void selectForMenu(const QString& slideId);
    void selectAll();

    void newSlide(const std::optional<QString>& layoutId = std::nullopt);
    void duplicate();
    void deleteSlides();
    void toggleHidden();
    void copy();
    void cut();
    void paste();
    void moveBy(int delta);
    // gap counts positions between thumbnails, the moving slides included.
    void moveToGap(const QStringList& slideIds, int gap);
    void changeLayout(const QString& layoutId);
    // True when a change was committed; selection and current slide stay.
    bool setSlideSize(const model::SlideSize& size, bool scaleContent);

    void dispose();
    [[nodiscard]] bool disposed() const { return m_disposed; }

private:
    void setCurrent(const std::optional<QString>& slideId);
    void applyEdit(const std::optional<core::SlideEdit>& edit);
    template <class Operation>
    auto guardEdit(Operation&& operation) -> decltype(operation());
    void onDocument(const model::DocumentEvent& event);
    void setItems(const QStringList& order);

    bool m_disposed = false;
    ux::UxGridSelection<QString> m_selection;
    model::DocumentState& m_document;
    core::SlideClipboard& m_clipboard;
    std::function<void(SlideRejection)> m_onRejected;
    core::SlideUseCases m_useCases;
    CurrentSlide m_current;
    model::ListenerId m_documentListener = 0;
};

} // namespace pellavo::desktop
