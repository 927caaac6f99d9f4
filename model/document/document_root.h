// The document root: the document-wide settings of a deck, stored under the id "doc".
//
// The root holds the slide size, the metadata, the order of the slides and of the
// masters, the document defaults that objects and text inherit, the format defaults
// of the file-format flavour the document follows, the declared fonts, the first
// slide number and the ruler guides. The slide and master orders here are the only
// orders of slides and masters the model knows: the entity store has none.
//
// Two sets of defaults sit at the bottom of every property cascade: the document's
// own DocumentDefaults (read from the file, scaled with the slide size), then the
// FormatDefaults, one of exactly two shared constants (ODF or OOXML flavour) that
// state what a file format assumes when nothing sets a property. Text layout picks
// its line-height rule by asking whether a root's format defaults equal the ODF
// flavour, so never build a third value for a document.
#pragma once

#include "model/base/ref.h"
#include "model/document/slide.h"
#include "model/entity/entity.h"
#include "model/entity/extras.h"
#include "model/geometry/box.h"
#include "model/style/appearance_props.h"
#include "model/text/body_props.h"
#include "model/text/paragraph_props.h"
#include "model/text/run_props.h"
#include "model/text/text_levels.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstdint>
#include <optional>
#include <vector>

namespace pellavo::model {

// Title, author and so on as the file stated them.
struct DocumentMetadata {
    QString title{};    // empty when the file gives none
    QString author{};
    QString subject{};
    QString keywords{};
    std::optional<QString> created{};  // the file's creation stamp, as written
    std::optional<QString> modified{}; // the file's modification stamp, as written

    // The given fields replaced (author, subject, keywords when given; the title
    // always); the stamps are carried over.
    struct Changes {
        std::optional<QString> author{};
        std::optional<QString> keywords{};
        std::optional<QString> subject{};
    };
    [[nodiscard]] DocumentMetadata copyWith(QString title, const Changes& changes) const;
    [[nodiscard]] DocumentMetadata copyWith(QString title) const;

    bool operator==(const DocumentMetadata&) const = default;
    [[nodiscard]] size_t hash() const;
    // "DocumentMetadata(\"Relatório\")": the title only.
    [[nodiscard]] QString toString() const;
};

// The document-wide defaults of object appearance, text-frame properties and text
// level styles. The default value holds the three shared empty sets.
struct DocumentDefaults {
    Ref<AppearanceProps> appearance = AppearanceProps::empty(); // never null
    Ref<BodyProps> body = BodyProps::empty();                   // never null
    Ref<TextLevels> levels = TextLevels::empty();               // never null

    // The defaults of a new document: no fill, a line with no fill 9525 EMU wide,
    // the explicit "no shadow", opacity 1, corner radius 0; top-anchored wrapping
    // bodies with the 91440/45720 insets and no autofit; a default text level that
    // is left aligned with no spacing, single line spacing, zero margin and indent,
    // no bullet, in the theme's body font at 18 pt, not bold or italic, colour text 1
    // and kerning 0. One shared value.
    [[nodiscard]] static const DocumentDefaults& forNewDocument();

    // The three sets by value.
    [[nodiscard]] bool operator==(const DocumentDefaults& other) const;
    [[nodiscard]] size_t hash() const;
    // "DocumentDefaults(" + appearance text + ", " + body text + ", " + levels text + ")"
    [[nodiscard]] QString toString() const;
};

// What a property is when nothing in the document sets it, in the conventions of one
// file format. Only the two shared constants odf() and ooxml() are ever used; both
// hold the same paragraph properties.
struct FormatDefaults {
    Ref<AppearanceProps> appearance = AppearanceProps::empty(); // never null
    Ref<BodyProps> body = BodyProps::empty();                   // never null
    Ref<ParagraphProps> paragraph = ParagraphProps::empty();    // never null
    Ref<RunProps> run = RunProps::empty();                      // never null

    // The flavour of new documents and of documents read from ODP.
    [[nodiscard]] static const Ref<FormatDefaults>& odf();
    // The flavour of documents read from PPTX and of the built-in reference decks.
    [[nodiscard]] static const Ref<FormatDefaults>& ooxml();

    // Value equality with the ODF flavour (text layout then measures line heights
    // from font metrics).
    [[nodiscard]] bool isOdf() const;

    // The four sets by value.
    [[nodiscard]] bool operator==(const FormatDefaults& other) const;
    // Appearance, body, the paragraph set both flavours share, run.
    [[nodiscard]] size_t hash() const;
    // "FormatDefaults.odf", "FormatDefaults.ooxml", or "FormatDefaults(...)" with the
    // four sets for any other value.
    [[nodiscard]] QString toString() const;
};

// A font face declared by an ODP file.
struct FontDeclaration {
    QString name{};
    QString family{};

    bool operator==(const FontDeclaration&) const = default;
    // Name, family and two further fields the model never sets (hashed as absent).
    [[nodiscard]] size_t hash() const;
    // "FontDeclaration(name, family)"
    [[nodiscard]] QString toString() const;
};

// The presets of the slide-size dialogs (order fixed).
enum class SlideSizePreset : uint8_t { widescreen, standard, custom };
// "widescreen", "standard", "custom"
[[nodiscard]] QString slideSizePresetName(SlideSizePreset preset);
[[nodiscard]] std::optional<SlideSizePreset> slideSizePresetFromName(QStringView name);
// "16:9", "4:3"; empty for custom (the interface shows its own localized label).
[[nodiscard]] QString slideSizePresetLabel(SlideSizePreset preset);
// "SlideSizePreset.widescreen"
[[nodiscard]] QString toString(SlideSizePreset preset);

// The size of every slide, EMU.
struct SlideSize {
    int64_t width = 0;
    int64_t height = 0;

    // The size of a preset: 12192000 × 6858000 or 9144000 × 6858000; absent for custom.
    [[nodiscard]] static std::optional<SlideSize> ofPreset(SlideSizePreset preset);

    // widescreen or standard only when both sides match exactly; otherwise custom.
    [[nodiscard]] SlideSizePreset preset() const;

    // The slide rectangle in points: (0, 0, width / 12700, height / 12700).
    [[nodiscard]] Box pointBox() const;

    bool operator==(const SlideSize&) const = default;
    [[nodiscard]] size_t hash() const;
    // "SlideSize(12192000 × 6858000 EMU)"
    [[nodiscard]] QString toString() const;
};

class DocumentRoot final : public Entity {
public:
    // Built under the fixed id "doc". A null formatDefaults stands for the ODF flavour.
    DocumentRoot(SlideSize slideSize, DocumentMetadata metadata, QStringList slideIds, QStringList masterIds,
                 DocumentDefaults defaults, Ref<FormatDefaults> formatDefaults,
                 std::vector<FontDeclaration> fontDeclarations = {}, int firstSlideNumber = 1,
                 std::vector<SlideGuide> guides = {});

    // "doc": the id every document root is stored under.
    [[nodiscard]] static const QString& rootId();

    [[nodiscard]] static bool matches(EntityKind kind) { return kind == EntityKind::documentRoot; }
    // For Presentation::require<DocumentRoot>.
    [[nodiscard]] static EntityKind filter() { return EntityKind::documentRoot; }

    // The root of a new document: the given size, empty metadata, no slides, the one
    // master, the defaults of DocumentDefaults::forNewDocument, the ODF format
    // defaults, no font declarations, first slide number 1, no guides.
    [[nodiscard]] static Ref<DocumentRoot> forNewDocument(SlideSize slideSize, const QString& masterId);

    [[nodiscard]] const SlideSize& slideSize() const { return m_slideSize; }
    [[nodiscard]] const DocumentMetadata& metadata() const { return m_metadata; }
    [[nodiscard]] const QStringList& slideIds() const { return m_slideIds; }   // deck order
    [[nodiscard]] const QStringList& masterIds() const { return m_masterIds; } // master order
    [[nodiscard]] const DocumentDefaults& defaults() const { return m_defaults; }
    [[nodiscard]] const Ref<FormatDefaults>& formatDefaults() const { return m_formatDefaults; } // never null
    [[nodiscard]] const std::vector<FontDeclaration>& fontDeclarations() const { return m_fontDeclarations; }
    // The number shown on the first slide.
    [[nodiscard]] int firstSlideNumber() const { return m_firstSlideNumber; }
    [[nodiscard]] const std::vector<SlideGuide>& guides() const { return m_guides; }
    // Always the empty Extras.
    [[nodiscard]] const Extras& extras() const { return Extras::none(); }

    // The fields to replace; an unset member keeps the root's value. Format
    // defaults, font declarations and the first slide number are always carried over.
    // Alphabetical, for designated initialisers.
    struct Changes {
        std::optional<DocumentDefaults> defaults{};
        std::optional<std::vector<SlideGuide>> guides{};
        std::optional<QStringList> masterIds{};
        std::optional<DocumentMetadata> metadata{};
        std::optional<QStringList> slideIds{};
        std::optional<SlideSize> slideSize{};
    };
    // Always a new root (still "doc").
    [[nodiscard]] Ref<DocumentRoot> copyWith(const Changes& changes) const;

    [[nodiscard]] EntityKind kind() const override { return EntityKind::documentRoot; }
    // geometry: slide size; appearance: the appearance of the defaults and of the
    // format defaults; text: the defaults' body and levels, the format defaults'
    // body, paragraph and run; naming: metadata; children: slide and master orders;
    // content: font declarations; behavior: first slide number and guides. The other
    // facets, extras included, always compare equal.
    [[nodiscard]] bool facetEquals(Facet facet, const Entity& other) const override;
    // Each slide id (slide), each master id (masterOfRoot), then the media ids of the
    // defaults' appearance, fill first, then the line's fill (media).
    void forEachRef(const RefVisitor& visit) const override;
    // "DocumentRoot(2 slides, 1 mestres)"
    [[nodiscard]] QString toString() const override;

private:
    SlideSize m_slideSize;
    DocumentMetadata m_metadata;
    QStringList m_slideIds;
    QStringList m_masterIds;
    DocumentDefaults m_defaults;
    Ref<FormatDefaults> m_formatDefaults;
    std::vector<FontDeclaration> m_fontDeclarations;
    int m_firstSlideNumber;
    std::vector<SlideGuide> m_guides;
};

} // namespace pellavo::model
