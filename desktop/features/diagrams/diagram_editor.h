// The "Edit diagram" dialog's content: kind and colour drop-downs, the items as
// an indented outline in a plain text field, and a live preview. Tab and Shift+Tab
// at the start of a line (or over several lines) change the nesting; elsewhere
// they move the focus on as usual.
#pragma once

#include "model/diagram/diagram_item.h"
#include "model/diagram/diagram_options.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QKeyEvent;
class QVBoxLayout;

namespace pellavo::engine {
class EditorController;
class PreviewFrame;
} // namespace pellavo::engine

namespace pellavo::render {
class SlideRenderer;
}

namespace pellavo::ux {
class UxDropdown;
class UxNoticeBar;
class UxTextController;
class UxTextField;
struct UxTextValue;
} // namespace pellavo::ux

namespace pellavo::desktop {

class AppLocalizations;

// The line rules of the outline field, on a text and its selection.
struct OutlineShift {
    QString text;
    int selectionStart = 0;
    int selectionEnd = 0;
    bool operator==(const OutlineShift&) const = default;

    // Whether Tab (indent) or Shift+Tab acts here: a caret with only white space
    // before it on its line, or a selection over a line feed; outdenting also needs
    // some line that starts with a tab or two spaces.
    [[nodiscard]] bool canShift(bool indent) const;
    // Each touched line gains a tab, or loses one tab or else two spaces; the
    // selection moves with the text, never before the first line's start.
    [[nodiscard]] OutlineShift shifted(bool indent) const;
};

class DiagramEditorState {
public:
    DiagramEditorState(engine::EditorController& editor, QString diagramId,
                       std::shared_ptr<const AppLocalizations> texts);
    ~DiagramEditorState();
    DiagramEditorState(const DiagramEditorState&) = delete;
    DiagramEditorState& operator=(const DiagramEditorState&) = delete;

    // The open editor, for developer automation.
    [[nodiscard]] static DiagramEditorState* current();

    [[nodiscard]] const QString& diagramId() const { return m_id; }
    [[nodiscard]] const QString& kind() const { return m_kind; }
    [[nodiscard]] const model::DiagramItems& items() const { return m_items; }
    [[nodiscard]] const model::DiagramOptions& options() const { return m_options; }
    [[nodiscard]] const std::optional<QString>& error() const { return m_error; }
    [[nodiscard]] ux::UxTextController& text() const { return *m_text; }

    // Reads the outline; a text past the limits keeps the last valid items.
    bool parse(const QString& text);
    void setKind(const QString& kind);
    void setColors(const QString& colors);
    void dismissError();
    // The indent buttons and the Tab keys on the field's text and selection.
    void shiftLines(bool indent);
    // Handled when Tab or Shift+Tab changed the nesting.
    bool onKey(const QKeyEvent& event);
    // Apply: parses the field once more and records the edit; false when the
    // outline is invalid (the dialog stays open) or nothing was recorded.
    [[nodiscard]] bool outlineValid();
    bool apply();

    std::function<void()> onChanged;

private:
    void changed();

    engine::EditorController& m_editor;
    QString m_id;
    std::shared_ptr<const AppLocalizations> m_texts;
    QString m_kind;
    model::DiagramItems m_items;
    model::DiagramOptions m_options;
    std::optional<QString> m_error;
    std::unique_ptr<ux::UxTextController> m_text;
};

class DiagramEditor : public QWidget {
    Q_OBJECT
public:
    DiagramEditor(engine::EditorController& editor, render::SlideRenderer& renderer, const QString& diagramId,
                  QWidget* parent = nullptr);
    ~DiagramEditor() override;

    [[nodiscard]] DiagramEditorState& state() const { return *m_state; }
    [[nodiscard]] ux::UxTextField* field() const { return m_field; }
    [[nodiscard]] engine::PreviewFrame* preview() const { return m_preview; }
    [[nodiscard]] ux::UxNoticeBar* notice() const { return m_notice; }
    void refresh();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refreshPreview();
    void refreshNotice();

    engine::EditorController& m_editor;
    render::SlideRenderer& m_renderer;
    std::unique_ptr<DiagramEditorState> m_state;
    ux::UxDropdown* m_kind = nullptr;
    ux::UxDropdown* m_colors = nullptr;
    ux::UxTextField* m_field = nullptr;
    engine::PreviewFrame* m_preview = nullptr;
    QVBoxLayout* m_column = nullptr;
    ux::UxNoticeBar* m_notice = nullptr;
};

} // namespace pellavo::desktop
