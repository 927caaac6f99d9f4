// The first tab of the properties pane: fill, line (with arrow heads for lines),
// shadow, opacity, picture adjustments, corner radius and, for text, the text box,
// paragraph and more-text sections. Every control edits all format targets at once
// through the tab's formatter; a value the targets do not share shows empty.
// The tab keeps no state: it rebuilds from the published format state.
#pragma once

#include "core/format/object_formatter.h"
#include "desktop/features/properties/panel_body.h"
#include "engine/editor/notifier.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace pellavo::model {
enum class ArrowType : uint8_t;
enum class DashPreset : uint8_t;
} // namespace pellavo::model

namespace pellavo::desktop {

class AppLocalizations;
class ObjectActions;

// One label per dash look, shared with the toolbar: the system and plain forms of
// one pattern read alike.
[[nodiscard]] QString dashLabel(const AppLocalizations& texts, model::DashPreset dash);
[[nodiscard]] QString arrowLabel(const AppLocalizations& texts, model::ArrowType arrow);

class FormatTab : public PanelBody {
    Q_OBJECT
public:
    FormatTab(ObjectActions& actions, QWidget* parent = nullptr);
    ~FormatTab() override;

protected:
    void build(QWidget& column, QVBoxLayout& layout) override;

private:
    // What a build showed: the format state without the frame, and the palette.
    struct Built {
        core::ObjectFormatState state;
        std::vector<model::ThemeSwatch> palette;
    };
    [[nodiscard]] static core::ObjectFormatState shownPart(const core::ObjectFormatState& state);
    [[nodiscard]] bool showsOtherThanBuilt() const;
    void buildFill(SectionContext& context, QWidget& column, QVBoxLayout& layout);
    void buildLine(SectionContext& context, QWidget& column, QVBoxLayout& layout);
    void buildShadow(SectionContext& context, QWidget& column, QVBoxLayout& layout);
    void buildOpacity(SectionContext& context, QWidget& column, QVBoxLayout& layout);
    void buildCorners(SectionContext& context, QWidget& column, QVBoxLayout& layout);

    ObjectActions& m_actions;
    std::optional<Built> m_built;
    engine::NotifierListenerId m_stateListener = 0;
    engine::NotifierListenerId m_textListener = 0;
    engine::NotifierListenerId m_moreListener = 0;
    engine::NotifierListenerId m_cellsListener = 0;
    engine::NotifierListenerId m_revisionListener = 0;
};

} // namespace pellavo::desktop
