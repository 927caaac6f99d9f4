// What lies over the slides while a show runs: the badge echoing a typed slide
// number, the slide grid, the help card with the show's keys, the end screen and
// the bar of show buttons. They read the show's state and act only through the
// session and the controller. Interface thread only.
#pragma once

#include "engine/stage/presentation_state.h"
#include "ox_kit/theme/ox_theme.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QImage;
class QPainter;
class QScrollArea;
class QVariantAnimation;

namespace pellavo::ox {
class KitText;
class OxIcon;
struct OxThemePalette;
} // namespace pellavo::ox

namespace pellavo::render {
class SlideThumbnails;
}

namespace pellavo::ux {
class UxIconButton;
}

namespace pellavo::desktop {

class PresenterRun;

// Grid columns at a width: at least two, one per 256 px after the 24 px margin.
[[nodiscard]] int presentationGridColumns(double width);

// Room a grid tile keeps around its slide for the selection ring.
inline constexpr double kGridTileRing = 5;

// One tile's slide picture (the muted surface while it has none) in `slide`,
// faded when the slide is hidden, framed by a thin border; the selected tile
// gets a ring in the accent colour outside it with a line in the colour drawn
// on the accent between the two, so that the ring shows against any slide and
// against the grid's ground.
void paintPresentationGridTile(QPainter& painter, const QRectF& slide, const QImage& picture, bool selected,
                               bool hidden, const ox::OxThemePalette& palette);

// A rounded card on the palette's surface colour at an opacity, with its border.
class PresentationCard : public QWidget {
public:
    explicit PresentationCard(double opacity, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_opacity;
};

class PresentationGoToBadge final : public PresentationCard {
public:
    explicit PresentationGoToBadge(QWidget* parent = nullptr);
    void setState(const engine::PresentationState& state);
    // Empty when nothing is typed or rejected (the badge is then hidden).
    [[nodiscard]] QString text() const;
    [[nodiscard]] bool warns() const;

private:
    ox::OxIcon* m_warning;
    ox::KitText* m_text;
};

class PresentationEndScreen final : public QWidget {
public:
    explicit PresentationEndScreen(QWidget* parent = nullptr);
};

class PresentationHelp final : public QWidget {
public:
    // onTap: a press anywhere over it (it closes the card).
    PresentationHelp(ox::OxTargetPlatform platform, std::function<void()> onTap, QWidget* parent = nullptr);
    // The rows' labels, in order.
    [[nodiscard]] QStringList labels() const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    std::function<void()> m_onTap;
    PresentationCard* m_card;
    QStringList m_labels;
};

class PresentationControlsBar final : public PresentationCard {
public:
    // presenter: the presenter view's form (its swap button shows the audience's view).
    PresentationControlsBar(PresenterRun& run, bool presenter, QWidget* parent = nullptr);
    void setState(const engine::PresentationState& state);
    // By key ("ctl-next"), or null.
    [[nodiscard]] ux::UxIconButton* button(const QString& key) const;
    [[nodiscard]] QString counterText() const;

private:
    PresenterRun& m_run;
    bool m_presenter;
    ox::KitText* m_counter;
    std::vector<ux::UxIconButton*> m_buttons;
};

class PresentationGrid final : public QWidget {
public:
    PresentationGrid(PresenterRun& run, std::function<void(int)> onColumns, QWidget* parent = nullptr);
    ~PresentationGrid() override;
    void setState(const engine::PresentationState& state);

    [[nodiscard]] int columns() const { return m_columns; }
    // By 0-based index, or null.
    [[nodiscard]] QWidget* cell(int index) const;
    [[nodiscard]] render::SlideThumbnails& thumbnails() { return *m_thumbnails; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    class Cell;
    void layoutCells();
    void thumbnailsChanged();

    PresenterRun& m_run;
    std::function<void(int)> m_onColumns;
    std::unique_ptr<render::SlideThumbnails> m_thumbnails;
    int m_thumbnailListener = 0;
    QScrollArea* m_scroll;
    QWidget* m_content;
    std::vector<Cell*> m_cells;
    int m_columns = 0;
    int m_selected = -1;
    double m_ratio = 16.0 / 9.0;
};

// The badge, and the grid or the help card when the state opens them, over the
// whole view. Lets the pointer through while neither is open.
class PresentationOverlayLayer final : public QWidget {
public:
    PresentationOverlayLayer(PresenterRun& run, ox::OxTargetPlatform platform, std::function<void(int)> onColumns,
                             QWidget* parent = nullptr);
    void setState(const engine::PresentationState& state);

    [[nodiscard]] PresentationGoToBadge* badge() const { return m_badge; }
    [[nodiscard]] PresentationGrid* grid() const { return m_grid; }
    [[nodiscard]] PresentationHelp* help() const { return m_help; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void place();

    PresenterRun& m_run;
    ox::OxTargetPlatform m_platform;
    std::function<void(int)> m_onColumns;
    PresentationGoToBadge* m_badge;
    QPointer<PresentationGrid> m_grid;
    QPointer<PresentationHelp> m_help;
};

} // namespace pellavo::desktop
