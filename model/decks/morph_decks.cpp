/*
 * Builds a sample presentation whose slides hold the same ten top-level objects with changed
 * places, sizes, colours and geometry. sampleDeck takes the skeleton entities of a reference deck,
 * runs one SlideBuilder per slide and puts the slide ids into a copy of the document root. Within
 * a builder, shape and add collect the objects and the slide's child ids, and build wraps them in
 * a Slide at the end. An object keeps its match key from slide to slide, while its id starts with
 * the slide's own id.
 */
#include "model/decks/morph_decks.h"

#include "model/base/text_form.h"
#include "model/decks/reference_decks.h"
#include "model/document/slide.h"
#include "model/objects/connector_object.h"
#include "model/objects/group_object.h"
#include "model/objects/shape_object.h"
#include "model/shapes/shape_geometry.h"
#include "model/style/appearance_props.h"
#include "model/style/fill.h"
#include "model/style/outer_shadow.h"
#include "model/style/stroke_props.h"
#include "model/text/text_body.h"

#include <cmath>

namespace pellavo::model {

namespace {

constexpr int32_t kPalette[] = {0x2F6FED, 0x1F9D8B, 0xE0A100, 0xD9480F, 0x7B5BD6, 0x5F6B7A, 0xC2185B, 0x00897B};

Ref<Fill> fixedFill(int32_t rgb)
{
    return ColorFill::make(FixedColor::make(rgb, 1.0));
}

Ref<StrokeProps> stroke(Ref<Fill> fill, std::optional<int64_t> width = std::nullopt)
{
    StrokeProps s;
    s.fill = std::move(fill);
    s.width = width;
    return makeRef<StrokeProps>(std::move(s));
}

Ref<AppearanceProps> look(Ref<Fill> fill, Ref<StrokeProps> line)
{
    AppearanceProps a;
    a.fill = std::move(fill);
    a.stroke = std::move(line);
    return makeRef<AppearanceProps>(std::move(a));
}

Ref<AppearanceProps> solid(int32_t rgb, bool line = false, bool shadow = false)
{
    AppearanceProps a;
    a.fill = fixedFill(rgb);
    // Without a line the stroke is still set, with an explicit NoFill, rather than left absent.
    a.stroke = line ? stroke(fixedFill(0x1A1A1A), 38100) : stroke(NoFill::instance());
    if (shadow) {
        auto s = std::make_shared<OuterShadow>();
        s->visible = true;
        s->color = FixedColor::make(0x000000, 0.35);
        s->dx = 50800;
        s->dy = 50800;
        s->blur = 76200;
        a.shadow = s;
    }
    return makeRef<AppearanceProps>(std::move(a));
}

class SlideBuilder {
public:
    SlideBuilder(const SlideSize& size, int b) : m_w(double(size.width)), m_h(double(size.height)), m_b(b)
    {
        m_slideId = QStringLiteral("mf_s") + intText(b);
    }

    int64_t px(double f) const { return int64_t(std::round(m_w * f)); }
    int64_t py(double f) const { return int64_t(std::round(m_h * f)); }

    EmuFrame at(int slot, double fw, double fh, double rotation = 0) const
    {
        // Spreads the slots over a grid of five columns and two rows. As 3 and 10 share no factor,
        // slots 0 to 9 of one slide land in ten different cells, and each further slide shifts
        // them by 7 cells. Slot 1 is in cell 3 on slide 0 (x at 0.61 of the width) and in cell 0
        // on slide 1 (x at 0.04). The integer division e / 5 picks the row.
        const int e = (slot * 3 + m_b * 7) % 10;
        return EmuFrame(int64_t(std::round(((e % 5) * 0.19 + 0.04) * m_w)),
                        int64_t(std::round(((e / 5) * 0.44 + 0.1) * m_h)), int64_t(std::round(m_w * fw)),
                        int64_t(std::round(m_h * fh)), rotation);
    }

    // Slide 6 with k = 3 gives index 9 % 8 = 1. Slides therefore start at different palette
    // entries, and k from 0 to 7 yields eight different colours within a slide.
    int32_t colour(int k) const { return kPalette[(m_b % 8 + k) % 8]; }

    ObjectBase base(const QString& parentId, const EmuFrame& frame, const QString& name, const QString& key,
                    Ref<AppearanceProps> appearance) const
    {
        ObjectBase out;
        out.parentId = parentId;
        out.frame = frame;
        out.name = name;
        out.matchKey = key;
        out.appearance = std::move(appearance);
        return out;
    }

    // Without parentSuffix the object hangs directly on the slide and joins its child list. With
    // one, its parent is the object of that suffix, which has to list the child's id itself, as
    // the group in build does.
    void shape(const QString& suffix, const QString& name, const QString& key, Ref<ShapeGeometry> geometry,
               const EmuFrame& frame, Ref<AppearanceProps> appearance, Ref<TextBody> text = nullptr,
               const QString& parentSuffix = {})
    {
        const QString parent = parentSuffix.isEmpty() ? m_slideId : m_slideId + parentSuffix;
        add(makeRef<ShapeObject>(m_slideId + suffix, base(parent, frame, name, key, std::move(appearance)),
                                 std::move(geometry), std::move(text)),
            parentSuffix.isEmpty());
    }

    void add(EntityRef entity, bool topLevel)
    {
        // The id has to be read before the move below empties the reference.
        if (topLevel)
            m_children.push_back(entity->id());
        m_objects.push_back(std::move(entity));
    }

    // Call it once per builder: the lists are not cleared, so a second call would add the same ids
    // and objects again.
    std::vector<EntityRef> build()
    {
        const int b = m_b;
        // A size factor that cycles through 1.0, 1.25 and 1.5; slide 4 gets 1.25.
        const double d = (b % 3) * 0.25 + 1.0;
        const auto preset = [](const char* name, PresetAdjusts adjusts = {}) {
            return PresetGeometry::make(QString::fromLatin1(name), std::move(adjusts));
        };
        shape("_0", QStringLiteral("Cartão"), "k0", preset("roundRect", {{"adj", (b % 4) * 6000 + 8000}}),
              at(0, 0.15, 0.2), look(fixedFill(colour(0)), stroke(NoFill::instance())), TextBody::plain("Um"));
        shape("_1", QStringLiteral("Legenda"), "k1", preset("rect"), at(1, 0.16, 0.1),
              look(NoFill::instance(), stroke(NoFill::instance())), TextBody::plain("Resultados"));
        shape("_2", QStringLiteral("Elipse"), "k2", preset("ellipse"), at(2, 0.1 * d, 0.15 * d),
              look(fixedFill(colour(1)), stroke(fixedFill(0x1A1A1A), 38100)));
        shape("_3", QStringLiteral("Sombra"), "k3", preset("rect"), at(3, 0.14, 0.12 * d, (b % 4) * 15),
              solid(colour(2), false, true));
        // The rotation grows by 36 degrees per slide and is not reduced, so slide 10 passes 360.
        shape("_4", QStringLiteral("Estrela"), "k4", preset("star5"), at(4, 0.12, 0.2, b * 36), solid(colour(3)));
        shape("_5", QStringLiteral("Seta"), "k5", preset("rightArrow", {{"adj2", (b % 3) * 15000 + 30000}}),
              at(5, 0.15 * d, 0.12), solid(colour(4)));
        shape("_6", QStringLiteral("Bloco"), "k6", preset("roundRect", {{"adj", (b % 3) * 12000 + 4000}}),
              at(6, 0.12, 0.14), solid(colour(5), b % 2 == 0));

        // Connectors are not ShapeObjects, so this one goes straight to add. Its look sets a
        // stroke and leaves the fill unset.
        AppearanceProps lineLook;
        lineLook.stroke = stroke(fixedFill(colour(6)), 50800);
        add(makeRef<ConnectorObject>(m_slideId + "_7",
                                     base(m_slideId, at(7, 0.14, 0.1 * d), QStringLiteral("Linha"), "k7",
                                          makeRef<AppearanceProps>(std::move(lineLook))),
                                     ConnectorKind::straight),
            true);

        // The child area has the same size as the group's frame, so the children's coordinates
        // match the slide's scale. The two children, each 0.065 of the slide width, and the 0.01
        // gap between them fill the group's 0.14; change these numbers together.
        add(makeRef<GroupObject>(m_slideId + "_8",
                                 base(m_slideId, at(8, 0.14, 0.16), QStringLiteral("Grupo"), "k8",
                                      AppearanceProps::empty()),
                                 QStringList{m_slideId + "_8a", m_slideId + "_8b"},
                                 EmuRect{0, 0, px(0.14), py(0.16)}),
            true);
        shape("_8a", QString(), "k8a", preset("rect"), EmuFrame(0, 0, px(0.065), py(0.16)), solid(0x1F9D8B), nullptr,
              "_8");
        shape("_8b", QString(), "k8b", preset("ellipse"), EmuFrame(px(0.075), 0, px(0.065), py(0.16)),
              solid(0xE0A100), nullptr, "_8");

        // Same key, different geometry: a triangle on even slides and an ellipse on odd ones.
        shape("_9", QStringLiteral("Muda"), "k9", preset(b % 2 ? "ellipse" : "triangle"), at(9, 0.12, 0.16),
              solid(colour(7)));

        // The first slide gets no transition, as no slide comes before it.
        std::optional<DeckTransition> transition;
        if (b > 0)
            transition = DeckTransition{QStringLiteral("morph"), std::nullopt, 1000, true, std::nullopt, Extras()};
        // The slide is created after its objects because it takes the finished child list, yet it
        // stands before them in the result.
        std::vector<EntityRef> out{makeRef<Slide>(m_slideId, QStringLiteral("mf_layout_blank"), QString(), false,
                                                  nullptr, std::nullopt, true, m_children, nullptr,
                                                  AnimationTimeline::empty(), transition)};
        out.insert(out.end(), m_objects.begin(), m_objects.end());
        return out;
    }

    const QString& slideId() const { return m_slideId; }

private:
    double m_w;
    double m_h;
    int m_b;
    QString m_slideId;
    QStringList m_children;
    std::vector<EntityRef> m_objects;
};

} // namespace

Presentation MorphDecks::sampleDeck(int n)
{
    const ReferenceDeck deck(QStringLiteral("mf"));
    std::vector<EntityRef> entities = deck.skeletonEntities();
    // Relies on the skeleton ending with the document root, since the static cast checks nothing.
    // The root is taken out here and a copy with the slide order is appended after the slides, so
    // the list holds a single root. With n at 0 or below, that order is empty.
    const auto root = std::static_pointer_cast<const DocumentRoot>(entities.back());
    entities.pop_back();
    QStringList order;
    for (int b = 0; b < n; ++b) {
        SlideBuilder slide(deck.size(), b);
        const auto built = slide.build();
        entities.insert(entities.end(), built.begin(), built.end());
        order.push_back(slide.slideId());
    }
    entities.push_back(root->copyWith({.slideIds = order}));
    return Presentation::fromEntities(entities);
}

} // namespace pellavo::model
