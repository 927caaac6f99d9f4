// The speaker notes of the current slide, under the editor: a strip whose divider
// is dragged, or stepped with the arrow keys, to change the height the workspace
// keeps; under it the notes editor of the current slide, or nothing without one.
#pragma once

#include "desktop/features/notes/notes_divider.h"
#include "engine/editor/notifier.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace pellavo::core {
class TabFocusNode;
}

namespace pellavo::engine {
class EditorClipboardPort;
class SlideTextBodyEditor;
struct TextBodyEditorStyle;
}

namespace pellavo::model {
class DocumentState;
}

namespace pellavo::render {
class SlideTextLayouter;
}

namespace pellavo::desktop {

class CurrentSlide;

// The 8-pixel strip above the notes. It is focusable and adjustable by spoken
// interfaces (a value of whole pixels, stepped by 16).
class NotesDividerStrip : public QWidget {
    Q_OBJECT
public:
    static constexpr int stripHeight = 8;

    NotesDividerStrip(double height, double maxHeight, std::function<void(double)> onChanged,
                      QWidget* parent = nullptr);

    [[nodiscard]] NotesDivider& rules() { return m_rules; }
    [[nodiscard]] double height() const { return m_rules.height(); }
    // The workspace's new height (clamped like any other).
    void reset(double height, double maxHeight);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    NotesDivider m_rules;
    std::function<void(double)> m_onChanged;
    std::optional<double> m_lastY;
};

class NotesArea : public QWidget {
    Q_OBJECT
public:
    struct Props {
        model::DocumentState* document = nullptr;
        // The tab's current slide (the slide panel controller's).
        CurrentSlide* currentSlide = nullptr;
        core::TabFocusNode* focusNode = nullptr;
        // The wanted height; the area shows it clamped to 56..max(maxHeight, 56).
        double height = 120;
        // The workspace's setNotesHeight.
        std::function<void(double)> onHeightChanged{};
        // 0.6 of the height the editor column has.
        double maxHeight = 300;
        // Kept true while an input method composes in the notes.
        engine::Notifier<bool>* composing = nullptr;
        render::SlideTextLayouter* layouter = nullptr;
        // The window's clipboard, which the notes' cut, copy and paste use.
        std::shared_ptr<engine::EditorClipboardPort> clipboard{};
    };

    explicit NotesArea(Props props, QWidget* parent = nullptr);
    ~NotesArea() override;

    // The workspace's height and limit changed (a new stored height, a resized column).
    void setHeight(double height, double maxHeight);
    [[nodiscard]] NotesDividerStrip* divider() const { return m_divider; }
    // None while there is no current slide.
    [[nodiscard]] engine::SlideTextBodyEditor* editor() const { return m_editor; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void showSlide();
    // The text and selection colours of the palette the area shows now.
    [[nodiscard]] engine::TextBodyEditorStyle colorsNow() const;

    Props m_props;
    NotesDividerStrip* m_divider = nullptr;
    QWidget* m_panel = nullptr;
    engine::SlideTextBodyEditor* m_editor = nullptr;
    std::optional<QString> m_shownSlide;
    uint64_t m_currentListener = 0;
    uint64_t m_sessionListener = 0;
};

} // namespace pellavo::desktop
