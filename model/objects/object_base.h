// The properties every slide object shares.
//
// ObjectBase has no equality of its own on purpose: objects compare facet by facet
// (see SlideObject), and each facet takes its own subset of these fields. Copies are
// cheap: strings, the appearance and the extras are shared, never duplicated.
#pragma once

#include "model/base/ref.h"
#include "model/entity/extras.h"
#include "model/entity/link_action.h"
#include "model/geometry/emu_frame.h"
#include "model/objects/placeholder.h"
#include "model/style/appearance_props.h"

#include <QString>

#include <optional>

namespace pellavo::model {

struct ObjectBase {
    QString parentId;              // the slide, layout, master, group or diagram holding it
    std::optional<EmuFrame> frame; // none: inherited from the linked placeholder; no default: say it
    QString name = {};
    QString altText = {};
    bool decorative = false;
    bool locked = false; // clicks on the slide pass through it
    bool hidden = false;
    std::optional<PlaceholderLink> placeholder = std::nullopt;
    std::optional<LinkAction> action = std::nullopt; // click action
    std::optional<QString> matchKey = std::nullopt;  // morph pairing key; none: the object's id
    std::optional<QString> styleId = std::nullopt;   // a NamedStyle
    Ref<AppearanceProps> appearance = AppearanceProps::empty(); // never null
    Extras extras = {};

    // The frame, or the zero frame for readers that need a value.
    [[nodiscard]] EmuFrame frameOrZero() const { return frame.value_or(EmuFrame::zero); }

    // Fields for copyWith; an absent member keeps the field.
    struct Changes {
        std::optional<QString> parentId = std::nullopt;
        std::optional<QString> name = std::nullopt;
        std::optional<QString> altText = std::nullopt;
        std::optional<bool> decorative = std::nullopt;
        std::optional<bool> locked = std::nullopt;
        std::optional<bool> hidden = std::nullopt;
        Ref<AppearanceProps> appearance = nullptr; // null: keep
        std::optional<Extras> extras = std::nullopt;
    };
    [[nodiscard]] ObjectBase copyWith(const Changes& changes) const;

    // The placement fields may be cleared: an outer absent member keeps the field, an
    // inner absent value sets it to none ({.matchKey = std::optional<QString>()}).
    // Every given value is stored as given, the action included.
    struct PlacementChanges {
        std::optional<std::optional<EmuFrame>> frame = std::nullopt;
        std::optional<std::optional<PlaceholderLink>> placeholder = std::nullopt;
        std::optional<std::optional<QString>> styleId = std::nullopt;
        std::optional<std::optional<QString>> matchKey = std::nullopt;
        std::optional<std::optional<LinkAction>> action = std::nullopt;
    };
    [[nodiscard]] ObjectBase copyWithPlacement(const PlacementChanges& changes) const;

    [[nodiscard]] ObjectBase withFrame(std::optional<EmuFrame> frame) const;
    [[nodiscard]] ObjectBase withMatchKey(std::optional<QString> matchKey) const;
    [[nodiscard]] ObjectBase withoutAction() const;
};

} // namespace pellavo::model
