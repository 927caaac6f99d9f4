// Named styles: a reusable set of appearance and text properties that objects and
// paragraphs refer to by id.
//
// A style may be based on another (parentId); the resolver follows that chain,
// nearest first, and fills only what is still unset. Styles come from ODP files
// (graphic, presentation and paragraph styles) and keep the file's own name beside
// the name shown to users.
#pragma once

#include "model/base/ref.h"
#include "model/entity/entity.h"
#include "model/entity/extras.h"
#include "model/style/appearance_props.h"
#include "model/text/body_props.h"
#include "model/text/paragraph_props.h"
#include "model/text/run_props.h"

#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>

namespace pellavo::model {

// Order fixed.
enum class StyleFamily : uint8_t { graphic, presentation, paragraph };
// "graphic", "presentation", "paragraph"
[[nodiscard]] QString styleFamilyName(StyleFamily family);
[[nodiscard]] std::optional<StyleFamily> styleFamilyFromName(QStringView name);
// "StyleFamily.graphic"
[[nodiscard]] QString toString(StyleFamily family);

class NamedStyle final : public Entity {
public:
    // Null property sets stand for the shared empty ones.
    NamedStyle(QString id, QString name, std::optional<QString> displayName, StyleFamily family,
               std::optional<QString> parentId, Ref<AppearanceProps> appearance, Ref<BodyProps> body,
               Ref<ParagraphProps> paragraph, Ref<RunProps> run, Extras extras = {});

    [[nodiscard]] static bool matches(EntityKind kind) { return kind == EntityKind::namedStyle; }
    // For Presentation::require<NamedStyle>.
    [[nodiscard]] static EntityKind filter() { return EntityKind::namedStyle; }

    // The style's internal name as read from the file.
    [[nodiscard]] const QString& name() const { return m_name; }
    // The name shown to users, when the file gives one.
    [[nodiscard]] const std::optional<QString>& displayName() const { return m_displayName; }
    [[nodiscard]] StyleFamily family() const { return m_family; }
    // The style this one is based on.
    [[nodiscard]] const std::optional<QString>& parentId() const { return m_parentId; }
    [[nodiscard]] const Ref<AppearanceProps>& appearance() const { return m_appearance; } // never null
    [[nodiscard]] const Ref<BodyProps>& body() const { return m_body; }                   // never null
    [[nodiscard]] const Ref<ParagraphProps>& paragraph() const { return m_paragraph; }    // never null
    [[nodiscard]] const Ref<RunProps>& run() const { return m_run; }                      // never null
    // Kept as given, but never compared: the extras facet is always empty.
    [[nodiscard]] const Extras& extras() const { return m_extras; }

    // A copy with appearance, paragraph and run replaced, and the body when one is
    // given (kept when null); id, names, family and parent are kept and the extras
    // are the empty Extras. Always a new style.
    [[nodiscard]] Ref<NamedStyle> copyWith(Ref<AppearanceProps> appearance, Ref<ParagraphProps> paragraph,
                                           Ref<RunProps> run, Ref<BodyProps> body = nullptr) const;

    [[nodiscard]] EntityKind kind() const override { return EntityKind::namedStyle; }
    // appearance: appearance; text: body, paragraph, run; naming: name, display name,
    // family; links: parent id. Every other facet, extras included, compares equal.
    [[nodiscard]] bool facetEquals(Facet facet, const Entity& other) const override;
    // The parent (style) when set, then the media ids of the appearance, fill first,
    // then the line's fill (media).
    void forEachRef(const RefVisitor& visit) const override;
    // "NamedStyle(st1 \"Título\")"
    [[nodiscard]] QString toString() const override;

private:
    QString m_name;
    std::optional<QString> m_displayName;
    StyleFamily m_family;
    std::optional<QString> m_parentId;
    Ref<AppearanceProps> m_appearance;
    Ref<BodyProps> m_body;
    Ref<ParagraphProps> m_paragraph;
    Ref<RunProps> m_run;
    Extras m_extras;
};

} // namespace pellavo::model
