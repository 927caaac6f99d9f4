// Masters: the theme reference, colour map, background, text styles and objects
// shared by every slide of their layouts.
//
// A master is an Entity and an ObjectContainer; it lists its layouts in order.
// Masters keep no extension content: their extras are always empty.
#pragma once

#include "model/base/ref.h"
#include "model/entity/entity.h"
#include "model/entity/extras.h"
#include "model/objects/object_container.h"
#include "model/objects/placeholder.h"
#include "model/style/color_map.h"
#include "model/style/fill.h"
#include "model/text/text_levels.h"

#include <QString>
#include <QStringList>

#include <map>
#include <optional>

namespace pellavo::model {

// Master text styles by role; a role may be missing.
using MasterTextStyles = std::map<TextStyleRole, Ref<TextLevels>>;

class Master final : public Entity, public ObjectContainer {
public:
    Master(QString id, QString name, QString themeId, ColorMap colorMap = {}, Ref<Fill> background = nullptr,
           QStringList children = {}, QStringList layoutIds = {}, MasterTextStyles textStyles = {});

    [[nodiscard]] static bool matches(EntityKind kind) { return kind == EntityKind::master; }

    [[nodiscard]] const QString& name() const { return m_name; }
    [[nodiscard]] const QString& themeId() const { return m_themeId; }
    [[nodiscard]] const ColorMap& colorMap() const { return m_colorMap; }
    // Null: no background of its own.
    [[nodiscard]] const Ref<Fill>& background() const { return m_background; }
    [[nodiscard]] const QStringList& children() const override { return m_children; }
    [[nodiscard]] const QStringList& layoutIds() const { return m_layoutIds; }
    [[nodiscard]] const MasterTextStyles& textStyles() const { return m_textStyles; }
    // Always the empty Extras.
    [[nodiscard]] const Extras& extras() const { return Extras::none(); }

    // The text styles of a role; a missing subtitle falls back to body; otherwise
    // the shared empty TextLevels. Never null.
    [[nodiscard]] Ref<TextLevels> textStylesFor(TextStyleRole role) const;

    // Absent members keep the field; id, name and background are always kept.
    struct Changes {
        std::optional<QStringList> children = std::nullopt;
        std::optional<ColorMap> colorMap = std::nullopt;
        std::optional<QStringList> layoutIds = std::nullopt;
        std::optional<MasterTextStyles> textStyles = std::nullopt;
        std::optional<QString> themeId = std::nullopt;
    };
    // Always a new master (with empty extras).
    [[nodiscard]] Ref<Master> copyWith(const Changes& changes) const;
    [[nodiscard]] Ref<Master> withChildren(QStringList children) const;

    [[nodiscard]] EntityKind kind() const override { return EntityKind::master; }
    // appearance: background and colour map; text: the text styles by content;
    // naming: name; children: children and layout ids; links: theme id. Extras are
    // always empty and every other facet compares equal.
    [[nodiscard]] bool facetEquals(Facet facet, const Entity& other) const override;
    // Theme (theme), children (child), layouts (layoutOfMaster), the background's
    // picture (media).
    void forEachRef(const RefVisitor& visit) const override;
    // "Master(m_1 \"Papel\")"
    [[nodiscard]] QString toString() const override;

protected:
    [[nodiscard]] EntityRef entityWithChildren(QStringList children) const override
    {
        return withChildren(std::move(children));
    }

private:
    QString m_name;
    QString m_themeId;
    ColorMap m_colorMap;
    Ref<Fill> m_background;
    QStringList m_children;
    QStringList m_layoutIds;
    MasterTextStyles m_textStyles;
};

// Entry by entry, the levels by content.
[[nodiscard]] bool masterTextStylesEqual(const MasterTextStyles& a, const MasterTextStyles& b);

} // namespace pellavo::model
