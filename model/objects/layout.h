// Layouts: one master's arrangements of placeholders (title slide, title and
// content, ...), each with an optional background and colour-map override.
//
// A layout is an Entity and an ObjectContainer. Layouts keep no extension content:
// their extras are always empty.
#pragma once

#include "model/base/ref.h"
#include "model/entity/entity.h"
#include "model/entity/extras.h"
#include "model/objects/object_container.h"
#include "model/style/color_map.h"
#include "model/style/fill.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace pellavo::model {

// What a layout is for. Order fixed.
enum class LayoutRole : uint8_t {
    title,        // title slide
    titleContent, // title and content
    section,      // section header
    twoContent,
    comparison, // two contents with headings
    titleOnly,
    blank,
    pictureCaption,
    statement,
    other,
};

[[nodiscard]] QString layoutRoleName(LayoutRole role); // "titleContent"
[[nodiscard]] QString toString(LayoutRole role);       // "LayoutRole.titleContent"
// The role whose name equals the text exactly; none otherwise.
[[nodiscard]] std::optional<LayoutRole> layoutRoleFromName(QStringView name);

class Layout final : public Entity, public ObjectContainer {
public:
    Layout(QString id, QString masterId, QString name = {}, LayoutRole role = LayoutRole::other,
           Ref<Fill> background = nullptr, std::optional<ColorMap> colorMapOverride = std::nullopt,
           bool showMasterObjects = true, QStringList children = {});

    [[nodiscard]] static bool matches(EntityKind kind) { return kind == EntityKind::layout; }

    [[nodiscard]] const QString& masterId() const { return m_masterId; }
    [[nodiscard]] const QString& name() const { return m_name; }
    [[nodiscard]] LayoutRole role() const { return m_role; }
    // Null: the master's background.
    [[nodiscard]] const Ref<Fill>& background() const { return m_background; }
    // None: the master's colour map.
    [[nodiscard]] const std::optional<ColorMap>& colorMapOverride() const { return m_colorMapOverride; }
    [[nodiscard]] bool showMasterObjects() const { return m_showMasterObjects; }
    [[nodiscard]] const QStringList& children() const override { return m_children; }
    // Always the empty Extras.
    [[nodiscard]] const Extras& extras() const { return Extras::none(); }

    // Absent members keep the field; id, role, background and colour-map override are
    // always kept.
    struct Changes {
        std::optional<QStringList> children = std::nullopt;
        std::optional<QString> masterId = std::nullopt;
        std::optional<QString> name = std::nullopt;
        std::optional<bool> showMasterObjects = std::nullopt;
    };
    // Always a new layout (with empty extras).
    [[nodiscard]] Ref<Layout> copyWith(const Changes& changes) const;
    [[nodiscard]] Ref<Layout> withChildren(QStringList children) const;

    [[nodiscard]] EntityKind kind() const override { return EntityKind::layout; }
    // appearance: background and colour-map override; naming: name and role;
    // children: the list; links: master id; behavior: showMasterObjects. Extras are
    // always empty and every other facet compares equal.
    [[nodiscard]] bool facetEquals(Facet facet, const Entity& other) const override;
    // Master (master), children (child), the background's picture (media).
    void forEachRef(const RefVisitor& visit) const override;
    // "Layout(l_1 \"Título\", title)"
    [[nodiscard]] QString toString() const override;

protected:
    [[nodiscard]] EntityRef entityWithChildren(QStringList children) const override
    {
        return withChildren(std::move(children));
    }

private:
    QString m_masterId;
    QString m_name;
    LayoutRole m_role;
    Ref<Fill> m_background;
    std::optional<ColorMap> m_colorMapOverride;
    bool m_showMasterObjects;
    QStringList m_children;
};

} // namespace pellavo::model
