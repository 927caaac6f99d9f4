// Decks the program builds in code rather than reading from files.
//
// The skeleton (theme and master "Papel", three layouts) is where every new
// presentation starts: blankPresentation adds one title slide to it. The reference
// decks ("an", "tp", "gr", "tx" and the bench default) are synthetic decks of known
// size and content for the developer mode, the benches and the presenter checks.
// Every id derives from the deck's prefix, so each deck is the same on every run;
// only the slide of blankPresentation and of the bench default gets random ids.
#pragma once

#include "model/base/ref.h"
#include "model/document/document_root.h"
#include "model/document/presentation.h"
#include "model/entity/entity.h"
#include "model/text/text_body.h"

#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

namespace pellavo::model {

inline constexpr SlideSize kDefaultSlideSize{12192000, 6858000};

// A deck under construction: an id prefix, a slide size, the entities added so far
// and the slide order. Builders append slides, objects and media items and finish
// with build().
class ReferenceDeck {
public:
    explicit ReferenceDeck(QString prefix, SlideSize size = kDefaultSlideSize);

    [[nodiscard]] const QString& prefix() const { return m_prefix; }
    [[nodiscard]] const SlideSize& size() const { return m_size; }
    [[nodiscard]] const std::vector<EntityRef>& entities() const { return m_entities; }
    [[nodiscard]] const QStringList& slideIds() const { return m_slideIds; }

    void add(EntityRef entity) { m_entities.push_back(std::move(entity)); }
    void addSlide(const QString& slideId) { m_slideIds.push_back(slideId); }

    [[nodiscard]] QString themeId() const { return m_prefix + QStringLiteral("_theme"); }
    [[nodiscard]] QString masterId() const { return m_prefix + QStringLiteral("_master"); }
    // kind: "title", "titleContent" or "blank".
    [[nodiscard]] QString layoutId(const QString& kind) const { return m_prefix + QStringLiteral("_layout_") + kind; }
    // Fractions of the slide width and height, rounded half away from zero.
    [[nodiscard]] int64_t x(double f) const;
    [[nodiscard]] int64_t y(double f) const;

    // Theme, master, three layouts, five master and four layout placeholders, and
    // the document root (last), for this prefix and size.
    [[nodiscard]] std::vector<EntityRef> skeletonEntities() const;
    // The skeleton followed by the deck's entities; the root titled "Baralho " +
    // prefix with the deck's slide order. Throws ChangeIntegrityException for a
    // broken deck (the builders here never make one).
    [[nodiscard]] Presentation build() const;

private:
    QString m_prefix;
    SlideSize m_size;
    std::vector<EntityRef> m_entities;
    QStringList m_slideIds;
};

// The skeleton alone (no slides).
[[nodiscard]] Presentation skeletonPresentation(const QString& prefix = QStringLiteral("sk"),
                                                SlideSize size = kDefaultSlideSize);
// A new document: the "sk" skeleton at that size and one slide on its title layout
// with the layout's title and body placeholders, fresh random ids, no undo step.
[[nodiscard]] Presentation blankPresentation(SlideSize size = kDefaultSlideSize);

// One slide of 30 animated shapes (prefix "an"); three effects per shape.
[[nodiscard]] Presentation animationDeck(ReferenceDeck& deck);
// Slides of title, body, an optional photo and filler shapes; effects on every
// slide that is a multiple of slides / animatedSlides (none when animatedSlides is
// below 1).
[[nodiscard]] Presentation photoDeck(ReferenceDeck& deck, int objectsPerSlide, int photoHeight, int photoWidth,
                                     int photos, int slides, int animatedSlides = 0, int effectsPerSlide = 0);
// One slide of 40 text boxes (prefix "tx").
[[nodiscard]] Presentation textDeck(ReferenceDeck& deck);
// "tipico" → "tp", "trinta" → "gr", "texto" → "tx"; anything else the skeleton with
// one blank slide made with ids seeded by 2. Returns the deck and its first slide.
[[nodiscard]] std::pair<Presentation, QString> benchDeck(const QString& name);

// Words of a fixed list of twenty, word (seed × 13 + i × 7) mod 20 for each i.
[[nodiscard]] QString sampleWords(int count, int seed);
// One paragraph per (text, level), keys 1, 2, ...; body autofit shrinkText.
[[nodiscard]] Ref<TextBody> levelBody(const std::vector<std::pair<QString, int>>& paragraphs);
// One paragraph (key 1) with one run of the given props.
[[nodiscard]] Ref<TextBody> plainBody(const QString& text, Ref<RunProps> run = RunProps::empty());

} // namespace pellavo::model
