// What frames one document tab: the context toolbar across the top and, below it,
// the tab's scaffold (slide panel and editor) with the properties pane at its end,
// beside the editor when the body is wide enough, floating over its edge otherwise.
#pragma once

#include "desktop/features/context_toolbar/context_toolbar.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QPropertyAnimation;

namespace pellavo::desktop {

class ObjectActions;

class EditorChrome : public QWidget {
    Q_OBJECT
public:
    static constexpr int kBesideFrom = 1100;
    static constexpr double kPaneWidth = 288;

    struct Props {
        ObjectActions* actions = nullptr;
        // The tab's slide panel and editor area; the chrome takes it as its own.
        QWidget* scaffold = nullptr;
        // Builds the properties pane for the actions; none leaves the body to the
        // scaffold alone.
        std::function<QWidget*(QWidget* parent)> pane{};
        std::vector<ux::UxToolbarEntry> leading{};
        std::vector<ux::UxToolbarEntry> trailing{};
        std::vector<ux::UxToolbarEntry> idle{};
    };

    // 288 x the text scale held to 1..1.3.
    [[nodiscard]] static double paneWidth(double textScale);
    // Whether a body of that width shows the pane beside the scaffold.
    [[nodiscard]] static bool paneBeside(int bodyWidth) { return bodyWidth >= kBesideFrom; }

    explicit EditorChrome(Props props, QWidget* parent = nullptr);
    ~EditorChrome() override;

    [[nodiscard]] ContextToolbar* toolbar() const { return m_toolbar; }
    [[nodiscard]] QWidget* body() const { return m_body; }
    // The box that holds the pane ("properties-pane"), null while it is hidden.
    [[nodiscard]] QWidget* paneBox() const { return m_pane; }
    [[nodiscard]] bool floating() const { return m_floating; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void placeBody();
    void paneVisibility();

    Props m_props;
    ContextToolbar* m_toolbar;
    QWidget* m_body;
    QPointer<QWidget> m_pane;
    bool m_floating = false;
    QPropertyAnimation* m_slide = nullptr;
    uint64_t m_visibleListener = 0;
};

} // namespace pellavo::desktop
