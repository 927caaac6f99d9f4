// What saving a document in another format loses.
//
// The losses come from three places: the target generator's own losses, the
// items of the compatibility inventory that the target cannot carry either,
// and, for ODP, what the conversion of PPTX-styled documents drops (stroke
// alignment, table effects). The report lists them once each, ranked by
// slide, and counts them per kind in one group per slide plus a document
// group for losses on no slide (or on a slide no longer in the deck).
#pragma once

#include "formats/codec/codec_loss.h"
#include "formats/codec/document_codec.h"
#include "formats/inventory/compat_inventory.h"

#include <QString>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace pellavo::formats {

struct ConversionGroup {
    std::optional<int> slideNumber; // 1-based; none for the document group
    std::optional<QString> slideId;
    std::vector<std::pair<QString, int>> counts; // kind -> losses, in order of first appearance

    bool operator==(const ConversionGroup&) const = default;
    // "slide 2: strokeAlign 2, effect 1" or "documento: macro 1"
    [[nodiscard]] QString toString() const;
};

class ConversionReport {
public:
    ConversionReport(std::optional<QString> from, QString to, std::vector<CodecLoss> losses,
                     std::vector<ConversionGroup> groups);

    [[nodiscard]] const std::optional<QString>& from() const { return m_from; }
    [[nodiscard]] const QString& to() const { return m_to; }
    [[nodiscard]] const std::vector<CodecLoss>& losses() const { return m_losses; }
    [[nodiscard]] const std::vector<ConversionGroup>& groups() const { return m_groups; }

    bool operator==(const ConversionReport&) const = default;
    // "ConversionReport(pptx → odp, 3 itens)"; "novo" when there is no source.
    [[nodiscard]] QString toString() const;

    // The given losses, then the inventory items the target cannot carry
    // either (none twice), ranked by slide and grouped. Throws what the
    // presentation's slide order throws for a deck without a root.
    [[nodiscard]] static ConversionReport build(const std::optional<QString>& from,
                                                const std::optional<CompatInventory>& inventory,
                                                const std::vector<CodecLoss>& losses,
                                                const model::Presentation& presentation, const QString& to);

    // The report of a finished save in another format: for "odp" the stroke
    // alignment and table effect losses of the presentation are added after
    // the codec's (each unless already there), so the report lists what the
    // preview of that conversion lists.
    [[nodiscard]] static ConversionReport afterConversion(const model::Presentation& presentation, const QString& to,
                                                          const std::optional<QString>& from,
                                                          const std::optional<CompatInventory>& inventory,
                                                          const std::vector<CodecLoss>& codecLosses);

    // The report of a macro-enabled PPTX file ("pptm", "potm", "ppsm") saved
    // to a path ending ".pptx" (any case): one "macro" loss. Otherwise none.
    [[nodiscard]] static std::optional<ConversionReport> macrosDropped(const QString& extension,
                                                                       const std::optional<QString>& format,
                                                                       const QString& destinationPath);

private:
    std::optional<QString> m_from;
    QString m_to;
    std::vector<CodecLoss> m_losses;
    std::vector<ConversionGroup> m_groups;
};

struct ConversionResult {
    ConversionReport report;

    // The generator of a format, unwrapped (the plain ODP codec, not the
    // converting one: the preview adapts by itself); null when there is none.
    using Generators = std::function<DocumentCodec*(const QString& format)>;

    // The report a save in format `to` would give, writing nothing: the
    // package is generated in memory with `standIn` as media function and no
    // thumbnail. A format other than "odp" or "pptx" throws
    // std::invalid_argument "to: não é um formato em que o Pellavo grava".
    [[nodiscard]] static ConversionResult preview(const model::Presentation& presentation, const QString& to,
                                                  const std::optional<QString>& from,
                                                  const std::optional<CompatInventory>& inventory,
                                                  const Generators& generators, const MediaBytes& standIn);
};

} // namespace pellavo::formats
