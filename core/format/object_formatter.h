// The service behind the property panels and the object context toolbar: what the
// selection of one editor looks like, and every format edit on it.
//
// The state is read from the editor's current scene, whose objects already carry
// their resolved look, frame and transform; nothing is resolved here. Every edit
// maps the edit targets to new objects, keeps only those that really changed and
// commits them as one labelled change through a gesture transaction, so each edit
// is one undo step, and everything between begin and end is one step together.
// Interface thread only.
#pragma once

#include "engine/editor/gesture_transaction.h"
#include "engine/editor/scene_object.h"
#include "model/base/ref.h"
#include "model/document/change.h"
#include "model/geometry/object_frame.h"
#include "model/objects/slide_object.h"
#include "model/shapes/connector_kind.h"
#include "model/style/appearance_props.h"
#include "model/style/arrow_head.h"
#include "model/style/color.h"
#include "model/style/dash.h"
#include "model/style/fill.h"
#include "model/style/image_crop.h"
#include "model/style/outer_shadow.h"
#include "model/style/stroke_props.h"
#include "model/text/text_enums.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace pellavo::model {
class MediaItem;
struct RunProps;
} // namespace pellavo::model

namespace pellavo::engine {
class EditorController;
}

namespace pellavo::core {

enum class FillKind : uint8_t { none, solid, gradient, picture };
[[nodiscard]] QString toString(FillKind kind); // "FillKind.solid"

// Where an object keeps its corner radius: in its appearance, or as the adjust
// value of its "roundRect" geometry.
enum class CornerMode : uint8_t { radius, adjust };

// Text-frame insets in EMU.
struct TextInsets {
    int64_t left = 0;
    int64_t top = 0;
    int64_t right = 0;
    int64_t bottom = 0;
    bool operator==(const TextInsets&) const = default;
};

// What the panels show of a selection. A none field is mixed, inapplicable or
// unset alike; the flags tell whether a control applies at all. Colours, the
// gradient and the shadow are null for none and compare by value.
struct ObjectFormatState {
    QStringList ids; // the edit targets, in target order
    std::set<model::ObjectType> types; // as selected, locked ones included
    bool canFill = false;
    bool canStroke = false;
    bool allConnectors = false;
    bool allImages = false;
    bool hasText = false;
    std::optional<FillKind> fillKind;
    model::Ref<model::FixedColor> fillColor;
    model::Ref<model::ColorValue> fillValue; // as declared: a theme colour stays one
    model::Ref<model::GradientFill> gradient;
    std::optional<bool> lineOn;
    model::Ref<model::FixedColor> strokeColor;
    model::Ref<model::ColorValue> strokeValue;
    std::optional<int64_t> strokeWidth;
    std::optional<model::DashPreset> dash;
    std::optional<model::ArrowType> startArrow;
    std::optional<model::ArrowType> endArrow;
    std::optional<model::ConnectorKind> connectorKind;
    std::optional<bool> shadowOn;
    model::Ref<model::OuterShadow> shadow;
    std::optional<double> opacity;
    bool canRound = false;
    std::optional<int64_t> cornerRadius;
    bool canReset = false;
    std::optional<model::ObjectFrame> frame; // slide space
    bool isPicture = false;
    std::optional<QString> preset;
    std::optional<model::ImageCrop> crop;
    std::optional<model::TextAnchor> anchor;
    std::optional<TextInsets> insets;
    std::optional<model::AutofitMode> autofit;
    std::optional<int> columns;
    std::optional<int64_t> columnSpacing;
    std::optional<model::TextVertical> vertical;
    std::optional<QString> name;
    std::optional<QString> altText;
    std::optional<bool> decorative;
    std::optional<bool> hidden;
    std::optional<bool> locked;

    // Nothing selected: no ids or types, every flag false, every field none.
    [[nodiscard]] static const ObjectFormatState& empty();
    bool operator==(const ObjectFormatState& other) const;
};

// What the format painter picked up: the appearance to paste and, for text, the
// run properties the caller applies separately.
struct FormatSample {
    model::Ref<model::AppearanceProps> appearance = model::AppearanceProps::empty();
    std::shared_ptr<const model::RunProps> runProps;
};

// The text-frame properties setBody changes; an absent one is kept.
struct BodyChanges {
    std::optional<model::TextAnchor> anchor = std::nullopt;
    std::optional<model::AutofitMode> autofit = std::nullopt;
    std::optional<int64_t> columnSpacing = std::nullopt;
    std::optional<int> columns = std::nullopt;
    std::optional<int64_t> insetLeft = std::nullopt;
    std::optional<int64_t> insetTop = std::nullopt;
    std::optional<int64_t> insetRight = std::nullopt;
    std::optional<int64_t> insetBottom = std::nullopt;
    std::optional<model::TextVertical> vertical = std::nullopt;
};

// Object id to the new entity, in insertion order.
using EditMap = engine::EntityEdits;

class ObjectFormatter {
public:
    using SceneObjectRef = model::Ref<engine::SceneObject>;
    using Edit = std::function<model::Ref<model::SlideObject>(const engine::SceneObject&)>;
    using AppearanceEdit =
        std::function<model::Ref<model::AppearanceProps>(const model::Ref<model::AppearanceProps>& own,
                                                         const engine::SceneObject& object)>;

    explicit ObjectFormatter(engine::EditorController& controller);
    ~ObjectFormatter();
    ObjectFormatter(const ObjectFormatter&) = delete;
    ObjectFormatter& operator=(const ObjectFormatter&) = delete;

    [[nodiscard]] engine::EditorController& controller() const { return m_controller; }

    // --- State -------------------------------------------------------------------
    [[nodiscard]] ObjectFormatState state() const;
    // The objects every selection edit changes: the unlocked leaves of the unlocked
    // selected objects, diagram members left out, in selection then child order.
    [[nodiscard]] std::vector<SceneObjectRef> targets() const;

    // The first value when every value equals it, else none; none for no values.
    template <class T>
    [[nodiscard]] static std::optional<T> common(const std::vector<std::optional<T>>& values)
    {
        if (values.empty())
            return std::nullopt;
        for (size_t i = 1; i < values.size(); ++i)
            if (!(values[i] == values[0]))
                return std::nullopt;
        return values[0];
    }
    // The same for shared values compared by content; null is absent.
    template <class T>
    [[nodiscard]] static model::Ref<T> common(const std::vector<model::Ref<T>>& values)
    {
        if (values.empty())
            return nullptr;
        for (size_t i = 1; i < values.size(); ++i)
            if (!model::refEquals(values[i], values[0]))
                return nullptr;
        return values[0];
    }

    [[nodiscard]] static std::optional<CornerMode> cornerMode(const model::SlideObject& object);
    [[nodiscard]] static int64_t cornerRadiusOf(const engine::SceneObject& object);
    // The declared fill colour: the own fill's, else the nearest placeholder's that
    // sets a fill, else the resolved colour.
    [[nodiscard]] static model::Ref<model::ColorValue> fillValueOf(const engine::SceneObject& object);

    // --- Commit ------------------------------------------------------------------
    // Opens a transaction when none is open: every commit until end is one step.
    void begin();
    // Closes the open transaction, if any, and settles the editor.
    void end();
    [[nodiscard]] bool inTransaction() const { return m_transaction != nullptr; }
    // Applies edits as one change named label with count (the number of edits when
    // absent). False when empty or refused.
    bool commit(const EditMap& edits, model::EditName label, std::optional<int> count = std::nullopt);
    // Every target edit changes (an answer of null or equal to the object is left).
    bool editEach(model::EditName label, const Edit& edit);

    // --- Appearance edits ----------------------------------------------------------
    // Replaces the own appearance of every target but charts (and those only refuses).
    bool applyAppearance(const AppearanceEdit& edit,
                         const std::function<bool(const engine::SceneObject&)>& only = nullptr);
    bool setFill(const model::Ref<model::Fill>& fill);
    // The given fields over the current own stroke.
    bool setStroke(const model::Ref<model::StrokeProps>& stroke);
    // An absent end keeps its head; ArrowType::none removes it.
    bool setArrows(std::optional<model::ArrowType> start, std::optional<model::ArrowType> end);
    // Null removes the own shadow, so the inherited one applies.
    bool setShadow(const model::Ref<model::OuterShadow>& shadow);
    bool setOpacity(double opacity);
    // r in EMU: the appearance's radius, or the "roundRect" adjust (at most half the
    // short side).
    bool setCornerRadius(int64_t radius);
    bool setBody(const BodyChanges& changes);
    bool resetAppearance();
    bool changeShape(const QString& preset);
    bool setConnectorKind(model::ConnectorKind kind);

    // --- Format painter ------------------------------------------------------------
    [[nodiscard]] std::optional<FormatSample> sampleFormat(std::shared_ptr<const model::RunProps> runProps = nullptr) const;
    bool pasteFormat(const FormatSample& sample);

    // --- Frame, picture, order, lock, visibility and name ----------------------------
    struct FrameChanges {
        std::optional<double> x = std::nullopt; // slide space, EMU
        std::optional<double> y = std::nullopt;
        std::optional<double> width = std::nullopt;
        std::optional<double> height = std::nullopt;
        std::optional<double> rotation = std::nullopt; // degrees
        bool keepRatio = false;
    };
    // Places the unlocked selected objects against the selection's frame: one object
    // takes the new frame, several scale and move within it.
    bool setFrame(const FrameChanges& changes);
    // The picture targets show media, kept at their width and vertical centre with
    // its aspect; the item joins the change when the document lacks it.
    bool replaceImage(const model::Ref<model::MediaItem>& media);
    // The picture targets uncropped, the visible part staying where it was.
    bool resetImage();
    // The frame showing the whole picture of a crop inside frame.
    [[nodiscard]] static model::ObjectFrame fullImageFrame(const model::ObjectFrame& frame, const model::ImageCrop& crop);

    // These work on any object of the document, selected or not, locked or not.
    // index counts from the back among the siblings.
    bool reorder(const QString& id, int index);
    bool setLocked(const QStringList& ids, bool locked);
    bool setHidden(const QStringList& ids, bool hidden);
    // The text as a one-line field, trimmed; at most 255 code units.
    bool rename(const QString& id, const QString& text);
    static constexpr int kMaxAltText = 5000;
    // The text as a multi-line field, trimmed; at most kMaxAltText code units. The
    // caller passes an empty text for a decorative object.
    bool setAltText(const QString& id, const QString& text, bool decorative);

    // Bound operations for the panels.
    [[nodiscard]] std::function<bool(const model::Ref<model::Fill>&)> setFillAction();
    [[nodiscard]] std::function<bool(double)> setOpacityAction();
    [[nodiscard]] std::function<bool()> resetAppearanceAction();
    [[nodiscard]] std::function<bool()> resetImageAction();
    [[nodiscard]] std::function<void()> beginAction();
    [[nodiscard]] std::function<void()> endAction();

private:
    [[nodiscard]] model::Ref<model::SlideObject> objectById(const QString& id) const;
    bool setFlag(const QStringList& ids, bool value, bool model::ObjectBase::*flag, model::EditName label);

    engine::EditorController& m_controller;
    std::unique_ptr<engine::GestureTransaction> m_transaction;
};

} // namespace pellavo::core
