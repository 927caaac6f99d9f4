// What every tab of the properties pane shares: a scrolling column rebuilt from
// the model whenever what it shows changes, and the bracket that makes one
// continuous edit (a slider drag, a scrub, a colour picker open to close) one undo
// step.
//
// A rebuild replaces the whole column. The old column is hidden at once and
// deleted later, so a control may cause a rebuild from inside its own handler.
// While a continuous edit runs nothing is rebuilt (that would take the control
// from under the pointer); the edit's end rebuilds once.
#pragma once

#include "model/style/color.h"

#include <QWidget>

#include <functional>
#include <vector>

class QScrollArea;
class QVBoxLayout;

namespace pellavo::desktop {

class ObjectActions;

// What a section of a tab is built with: the tab's object commands, the palette
// of its colour buttons and the tab's bracket of continuous edits.
struct SectionContext {
    ObjectActions& actions;
    std::vector<model::ThemeSwatch> palette;
    std::function<void()> begin;
    std::function<void()> end;
};

// The frameless vertical scroll area a panel's column stands in, with `holder` as
// its widget; the column's controls come and go inside the holder, which stays.
QScrollArea* panelScrollArea(QWidget* parent, QWidget* holder);

class PanelBody : public QWidget {
    Q_OBJECT
public:
    static constexpr int kEndSpace = 12;

    explicit PanelBody(QWidget* parent = nullptr);
    ~PanelBody() override;

    // Builds the column now (or once the running edit ends).
    void rebuild();
    [[nodiscard]] int rebuilds() const { return m_rebuilds; }
    [[nodiscard]] QWidget* column() const { return m_column; }
    [[nodiscard]] bool inGesture() const { return m_gesture; }

protected:
    // Fills the new column's layout; widgets are made with column as their parent.
    virtual void build(QWidget& column, QVBoxLayout& layout) = 0;
    // Brackets of a continuous edit: start opens the model's gesture, end closes it.
    [[nodiscard]] std::function<void()> gestureStart(std::function<void()> open);
    [[nodiscard]] std::function<void()> gestureEnd(std::function<void()> close);

private:
    QScrollArea* m_scroll;
    QVBoxLayout* m_holder;
    QWidget* m_column = nullptr;
    bool m_gesture = false;
    bool m_pending = false;
    int m_rebuilds = 0;
};

} // namespace pellavo::desktop
