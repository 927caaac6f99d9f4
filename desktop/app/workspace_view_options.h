// The options of the document area that outlive a tab: the speaker notes'
// visibility and height, focus mode, and the slide panel through the window
// layout. It is also the workspace's refresh signal: menus and toolbars rebuild
// when it tells `changed`, and the active tab tells it when what they show
// depends on has changed.
#pragma once

#include <QObject>

namespace pellavo::ux {
class UxWindowLayoutController;
class UxWindowPrefs;
} // namespace pellavo::ux

namespace pellavo::desktop {

class WorkspaceViewOptions : public QObject {
    Q_OBJECT
public:
    static constexpr double kDefaultNotesHeight = 120;

    // Starts reading the stored notes settings; `changed` tells when they are in.
    // The controller and the prefs must outlive the options.
    WorkspaceViewOptions(ux::UxWindowLayoutController* layout, ux::UxWindowPrefs* prefs,
                         QObject* parent = nullptr);

    [[nodiscard]] bool notesVisible() const { return m_notesVisible; }
    [[nodiscard]] double notesHeight() const { return m_notesHeight; }
    [[nodiscard]] bool focusMode() const { return m_focusMode; }
    [[nodiscard]] bool slidePanelVisible() const;
    [[nodiscard]] double slidePanelWidth() const;
    // What the tab layout shows: focus mode hides the panel and the notes
    // without touching what is stored for them.
    [[nodiscard]] bool showsSlidePanel() const { return slidePanelVisible() && !m_focusMode; }
    [[nodiscard]] bool showsNotes() const { return m_notesVisible && !m_focusMode; }
    [[nodiscard]] bool loaded() const { return m_loaded; }

    void setNotesHeight(double height);
    void toggleNotes();
    void toggleFocusMode();
    void setSlidePanelVisible(bool visible);
    void setSlidePanelWidth(double width);
    void toggleSlidePanel();
    // The active tab's menu-relevant state changed.
    void refresh() { emit changed(); }

signals:
    void changed();

private:
    void load();

    ux::UxWindowLayoutController* m_layout;
    ux::UxWindowPrefs* m_prefs;
    bool m_notesVisible = true;
    double m_notesHeight = kDefaultNotesHeight;
    bool m_focusMode = false;
    bool m_loaded = false;
};

} // namespace pellavo::desktop
