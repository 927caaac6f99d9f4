// The list a font family is picked from: an optional automatic entry, the
// built-in families, then the families installed on the computer, filtered by a
// search field, each drawn in its own face once that face is loaded.
//
// What the list holds is a pure function of the search text, the catalogue and the
// service's state (`FontPickerList`), so the keyboard rules (wrapping, skipping
// headings) are tested without a window. Previews of installed families are read
// by the font service in the background; a row shows the interface font until its
// preview arrives and drops an answer that comes after it is gone.
#pragma once

#include "render/fonts/font_family.h"
#include "render/fonts/system_font_scanner.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QScrollArea;
class QVBoxLayout;

namespace pellavo::render {
class SystemFonts;
}

namespace pellavo::ux {
class UxTextController;
class UxTextField;
} // namespace pellavo::ux

namespace pellavo::desktop {

class AppLocalizations;

// The process's installed-font service; none in processes without one.
[[nodiscard]] render::SystemFonts* processSystemFonts();
void setProcessSystemFonts(render::SystemFonts* fonts);

struct FontPickerEntry {
    enum class Kind : uint8_t { font, header, status };
    Kind kind = Kind::font;
    // A font's family (the automatic label for the automatic entry), a heading's or
    // a status row's text.
    QString text;
    render::FontFamilyHandle builtIn{};
    std::optional<render::SystemFontFamily> system{};
    bool automatic = false;
    bool busy = false;

    [[nodiscard]] bool isFont() const { return kind == Kind::font; }
};

class FontPickerList {
public:
    static constexpr int kRowHeight = 32;

    struct Inputs {
        QString search{};
        std::optional<QString> automaticLabel{};
        bool hasService = false;
        const render::SystemFontCatalog* catalog = nullptr; // none while scanning
        bool failed = false;
    };
    [[nodiscard]] static std::vector<FontPickerEntry> entries(const Inputs& inputs, const AppLocalizations& texts);
    // The current family's first font row (built-in before installed) for an empty
    // search, else the first font row; -1 without one.
    [[nodiscard]] static int defaultIndex(const std::vector<FontPickerEntry>& entries, const QString& search,
                                          const std::optional<QString>& current);
    // The next font row delta steps away, wrapping; h unchanged without one.
    [[nodiscard]] static int move(const std::vector<FontPickerEntry>& entries, int h, int delta);
    // Whether the row is ticked as the family in use.
    [[nodiscard]] static bool isCurrent(const FontPickerEntry& entry, const std::optional<QString>& current);
    // The scroll offset that shows the row, from the offset and the viewport height.
    [[nodiscard]] static int revealOffset(int index, int offset, int viewport);
};

class FontRow;

class FontPickerPanel : public QWidget {
    Q_OBJECT
public:
    struct Props {
        std::optional<QString> current{};
        std::optional<QString> automaticLabel{};
        render::SystemFonts* fonts = nullptr;
        // At most once: the family, or the empty text for the automatic entry.
        std::function<void(const QString&)> onSelected{};
    };

    explicit FontPickerPanel(Props props, QWidget* parent = nullptr);
    ~FontPickerPanel() override;

    [[nodiscard]] const std::vector<FontPickerEntry>& entries() const { return m_entries; }
    [[nodiscard]] int highlighted() const { return m_highlighted; }
    [[nodiscard]] ux::UxTextField* searchField() const { return m_field; }
    [[nodiscard]] QScrollArea* list() const { return m_scroll; }
    // The view of an entry's row, made now if it was not in view yet.
    [[nodiscard]] QWidget* row(int index);
    // The rows made so far (null where none was in view), in entry order.
    [[nodiscard]] const std::vector<QWidget*>& rows() const { return m_rows; }
    void setSearch(const QString& text);
    void moveHighlight(int delta);
    void chooseHighlighted();
    void choose(const FontPickerEntry& entry);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuild(bool resetHighlight);
    [[nodiscard]] QWidget* makeRow(size_t index);
    void ensureVisibleRows();
    void reveal(int index);
    void catalogArrived();

    Props m_props;
    ux::UxTextController* m_search;
    ux::UxTextField* m_field;
    QScrollArea* m_scroll;
    QWidget* m_content;
    std::vector<QWidget*> m_rows;
    std::vector<FontPickerEntry> m_entries;
    std::optional<render::SystemFontCatalog> m_catalog;
    int m_highlighted = -1;
    bool m_chosen = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

// One font row: a tick for the family in use, the name in its own face once known,
// and a picture marker for installed families a PDF cannot embed.
class FontRow : public QWidget {
    Q_OBJECT
public:
    FontRow(const FontPickerEntry& entry, bool highlighted, bool current, render::SystemFonts* fonts,
            std::function<void()> onTap, QWidget* parent = nullptr);

    [[nodiscard]] const std::optional<QString>& previewFamily() const { return m_preview; }
    [[nodiscard]] bool current() const { return m_current; }
    [[nodiscard]] bool highlighted() const { return m_highlighted; }
    [[nodiscard]] bool marked() const { return m_marked; }
    [[nodiscard]] QSize sizeHint() const override { return {260, FontPickerList::kRowHeight}; }
    // Asks the font service for the family's preview once; painting asks too.
    void requestPreview();

protected:
    void paintEvent(QPaintEvent* event) override;
    // Taken here, so a press never reaches the popover under the row.
    void mousePressEvent(class QMouseEvent* event) override;
    void mouseReleaseEvent(class QMouseEvent* event) override;
    void enterEvent(class QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QString m_family;
    bool m_highlighted;
    bool m_current;
    bool m_marked = false;
    bool m_hover = false;
    std::optional<QString> m_preview;
    std::function<void()> m_onTap;
    render::SystemFonts* m_fonts = nullptr;
    std::optional<render::SystemFontFamily> m_system;
    bool m_asked = false;
    bool m_retrying = false;
};

} // namespace pellavo::desktop
