// DrawingML text attribute values and the model values they stand for, one
// table each, shared by the reader and the writer so both sides spell a value
// alike. Where several names read as one value, the first one listed is the
// one written.
#pragma once

#include "model/text/text_enums.h"

#include <QStringView>

#include <array>
#include <cstddef>
#include <optional>
#include <utility>

namespace pellavo::formats {

template <class T>
struct PptxNamedValue {
    QStringView name;
    T value;
};

// "vert" of a:bodyPr.
inline constexpr std::array<PptxNamedValue<model::TextVertical>, 7> kPptxTextVertical{{
    {u"horz", model::TextVertical::horizontal},
    {u"vert", model::TextVertical::rotated90},
    {u"vert270", model::TextVertical::rotated270},
    {u"eaVert", model::TextVertical::eastAsian},
    {u"mongolianVert", model::TextVertical::eastAsian},
    {u"wordArtVert", model::TextVertical::stacked},
    {u"wordArtVertRtl", model::TextVertical::stacked},
}};

// "anchor" of a:bodyPr.
inline constexpr std::array<PptxNamedValue<model::TextAnchor>, 5> kPptxTextAnchor{{
    {u"t", model::TextAnchor::top},
    {u"ctr", model::TextAnchor::middle},
    {u"b", model::TextAnchor::bottom},
    {u"just", model::TextAnchor::top},
    {u"dist", model::TextAnchor::top},
}};

// "algn" of a:pPr.
inline constexpr std::array<PptxNamedValue<model::ParagraphAlign>, 7> kPptxParagraphAlign{{
    {u"l", model::ParagraphAlign::left},
    {u"ctr", model::ParagraphAlign::center},
    {u"r", model::ParagraphAlign::right},
    {u"just", model::ParagraphAlign::justify},
    {u"justLow", model::ParagraphAlign::justify},
    {u"dist", model::ParagraphAlign::justify},
    {u"thaiDist", model::ParagraphAlign::justify},
}};

using PptxNumberStyle = std::pair<model::ListNumberFormat, model::ListNumberDecoration>;

// "type" of a:buAutoNum. Only arabic numbers have a plain form.
inline constexpr std::array<PptxNamedValue<PptxNumberStyle>, 16> kPptxAutoNumbers{{
    {u"arabicPeriod", {model::ListNumberFormat::arabic, model::ListNumberDecoration::period}},
    {u"arabicParenR", {model::ListNumberFormat::arabic, model::ListNumberDecoration::parenRight}},
    {u"arabicParenBoth", {model::ListNumberFormat::arabic, model::ListNumberDecoration::parenBoth}},
    {u"arabicPlain", {model::ListNumberFormat::arabic, model::ListNumberDecoration::plain}},
    {u"alphaLcPeriod", {model::ListNumberFormat::alphaLower, model::ListNumberDecoration::period}},
    {u"alphaLcParenR", {model::ListNumberFormat::alphaLower, model::ListNumberDecoration::parenRight}},
    {u"alphaLcParenBoth", {model::ListNumberFormat::alphaLower, model::ListNumberDecoration::parenBoth}},
    {u"alphaUcPeriod", {model::ListNumberFormat::alphaUpper, model::ListNumberDecoration::period}},
    {u"alphaUcParenR", {model::ListNumberFormat::alphaUpper, model::ListNumberDecoration::parenRight}},
    {u"alphaUcParenBoth", {model::ListNumberFormat::alphaUpper, model::ListNumberDecoration::parenBoth}},
    {u"romanLcPeriod", {model::ListNumberFormat::romanLower, model::ListNumberDecoration::period}},
    {u"romanLcParenR", {model::ListNumberFormat::romanLower, model::ListNumberDecoration::parenRight}},
    {u"romanLcParenBoth", {model::ListNumberFormat::romanLower, model::ListNumberDecoration::parenBoth}},
    {u"romanUcPeriod", {model::ListNumberFormat::romanUpper, model::ListNumberDecoration::period}},
    {u"romanUcParenR", {model::ListNumberFormat::romanUpper, model::ListNumberDecoration::parenRight}},
    {u"romanUcParenBoth", {model::ListNumberFormat::romanUpper, model::ListNumberDecoration::parenBoth}},
}};

// The value a name stands for; none for a name the table lacks.
template <class T, size_t N>
[[nodiscard]] std::optional<T> pptxValueNamed(const std::array<PptxNamedValue<T>, N>& table,
                                                        QStringView name)
{
    for (const auto& entry : table)
        if (entry.name == name)
            return entry.value;
    return std::nullopt;
}

// The name written for a value: the first listed; none for a value the table lacks.
template <class T, size_t N>
[[nodiscard]] std::optional<QStringView> pptxNameOf(const std::array<PptxNamedValue<T>, N>& table,
                                                              const T& value)
{
    for (const auto& entry : table)
        if (entry.value == value)
            return entry.name;
    return std::nullopt;
}

} // namespace pellavo::formats
