/*
 * Turns a diagram's kind, items and options into compact JSON text and back. Encoding writes
 * whatever the diagram holds, while parsing treats the text as untrusted: size, nesting and counts
 * are bounded, and the kind and items must pass the model's own checks. A fault in the kind or
 * items rejects the whole annotation, whereas an unusable option is merely dropped.
 */
#include "formats/codec/diagram_annotation.h"

#include "model/diagram/diagram_kinds.h"
#include "model/diagram/diagram_limits.h"
#include "model/entity/model_limits.h"
#include "model/objects/diagram_object.h"

#include <nlohmann/json.hpp>

#include <string>
#include <utility>

namespace pellavo::formats {

namespace {

using AnnotationJson = nlohmann::ordered_json;

// The outermost list is level 1, so a list at level 6 is refused. This also bounds the recursion
// of parseAnnotationItems.
constexpr int kMaxAnnotationItemLevels = 5;
constexpr size_t kMaxAnnotationArrayItems = 100;
constexpr qsizetype kMaxAnnotationOptionName = 64;
constexpr qsizetype kMaxAnnotationOptionValue = 256;
constexpr size_t kMaxAnnotationOptions = 32;

// The value must be a string, otherwise get_ref throws; callers test is_string first.
QString annotationText(const AnnotationJson& value)
{
    return QString::fromStdString(value.get_ref<const std::string&>());
}

// An item is either a string or a pair of text and child list. ["A", ["B", ["C", "D"]]] gives A
// without children and B with the children C and D. One malformed element at any depth makes the
// whole result empty.
std::optional<model::DiagramItems> parseAnnotationItems(const AnnotationJson& value, int level)
{
    if (!value.is_array() || level > kMaxAnnotationItemLevels || value.size() > kMaxAnnotationArrayItems)
        return std::nullopt;
    model::DiagramItems items;
    items.reserve(value.size());
    for (const AnnotationJson& element : value) {
        if (element.is_string()) {
            items.push_back(model::DiagramItem{annotationText(element), {}});
            continue;
        }
        if (!element.is_array() || element.size() != 2 || !element[0].is_string())
            return std::nullopt;
        auto children = parseAnnotationItems(element[1], level + 1);
        if (!children)
            return std::nullopt;
        items.push_back(model::DiagramItem{annotationText(element[0]), std::move(*children)});
    }
    return items;
}

model::DiagramOptions parseAnnotationOptions(const AnnotationJson& value)
{
    model::DiagramOptions options;
    if (!value.is_object())
        return options;
    size_t kept = 0;
    // Counts the options kept, not those seen, so skipped entries do not use up the limit.
    for (auto option = value.begin(); option != value.end() && kept < kMaxAnnotationOptions; ++option) {
        if (!option.value().is_string())
            continue;
        QString name = QString::fromStdString(option.key());
        QString text = annotationText(option.value());
        if (name.size() > kMaxAnnotationOptionName || text.size() > kMaxAnnotationOptionValue)
            continue;
        options.insert_or_assign(std::move(name), std::move(text));
        ++kept;
    }
    return options;
}

} // namespace

DiagramAnnotation DiagramAnnotation::fromDiagram(const model::DiagramObject& diagram)
{
    return DiagramAnnotation{diagram.diagramKind(), diagram.items(), diagram.options()};
}

std::optional<DiagramAnnotation> DiagramAnnotation::tryParse(const std::optional<QString>& text)
{
    // Checked before parsing, so the length of the text bounds the work of the JSON parser.
    if (!text || text->isEmpty() || text->size() > kMaxTextLength)
        return std::nullopt;
    // With exceptions turned off, malformed JSON comes back as a discarded value, tested next.
    const AnnotationJson root = AnnotationJson::parse(text->toStdString(), nullptr, false);
    if (root.is_discarded() || !root.is_object())
        return std::nullopt;
    const auto kind = root.find("kind");
    if (kind == root.end() || !kind->is_string())
        return std::nullopt;
    DiagramAnnotation annotation;
    annotation.kind = annotationText(*kind);
    if (!model::DiagramKinds::isKnown(annotation.kind))
        return std::nullopt;
    const auto items = root.find("items");
    if (items == root.end())
        return std::nullopt;
    auto parsed = parseAnnotationItems(*items, 1);
    if (!parsed)
        return std::nullopt;
    try {
        // The limits above only bound the shape of the JSON; the model has its own, and their
        // exception becomes an empty result here.
        model::DiagramLimits::check(*parsed);
    } catch (const model::ModelLimitException&) {
        return std::nullopt;
    }
    annotation.items = std::move(*parsed);
    if (const auto options = root.find("options"); options != root.end())
        annotation.options = parseAnnotationOptions(*options);
    return annotation;
}

// The inverse of parseAnnotationItems: a childless item is written as a bare string, not as a pair
// with an empty list.
AnnotationJson DiagramAnnotation::encodeItems(const model::DiagramItems& items)
{
    AnnotationJson list = AnnotationJson::array();
    for (const model::DiagramItem& item : items) {
        if (item.children.empty())
            list.push_back(item.text.toStdString());
        else
            list.push_back(AnnotationJson::array({item.text.toStdString(), encodeItems(item.children)}));
    }
    return list;
}

QString DiagramAnnotation::encode(const DiagramAnnotation& annotation)
{
    AnnotationJson root = AnnotationJson::object();
    root["v"] = 1;
    root["kind"] = annotation.kind.toStdString();
    root["items"] = encodeItems(annotation.items);
    // Left out when empty; tryParse then leaves the options at their default.
    if (!annotation.options.empty()) {
        AnnotationJson options = AnnotationJson::object();
        for (const auto& [name, value] : annotation.options)
            options[name.toStdString()] = value.toStdString();
        root["options"] = std::move(options);
    }
    return QString::fromStdString(root.dump());
}

} // namespace pellavo::formats
