#include "formats/convert/conversion.h"

#include "formats/convert/odp_adapter.h"
#include "formats/convert/pptx_conversion_losses.h"
#include "model/document/slide.h"
#include "model/objects/layout.h"
#include "model/objects/slide_object.h"

#include <algorithm>
#include <set>
#include <stdexcept>

namespace pellavo::formats {

namespace {

const QString kMacro = QStringLiteral("macro");

// The effects the reader kept on an object ("glow", "patternFill", ...), in order.
QStringList keptEffects(const model::Presentation& presentation, const QString& objectId)
{
    QStringList out;
    const auto entity = presentation.find(model::EntityFilter::slideObject(), objectId);
    if (!entity)
        return out;
    for (const model::ExtraItem& item : static_cast<const model::SlideObject&>(*entity).base().extras.itemsFor(
             QStringLiteral("effect")))
        if (!item.name.isEmpty() && !out.contains(item.name))
            out.append(item.name);
    return out;
}

// What a reader notes inside an object that a copy still writes: the chart's points
// and lines, the colour behind words. A loss of the object's frame or look leaves them unsaid.
bool isInnerDetail(const QString& feature)
{
    return feature == CompatFeatures::chartPointColors || feature == CompatFeatures::chartSmoothLines
        || feature == CompatFeatures::chartMarkers || feature == CompatFeatures::chartShading
        || feature == CompatFeatures::chartAxisOptions || feature == CompatFeatures::chartSeriesLabels
        || feature == CompatFeatures::chartLayout || feature == CompatFeatures::chartLines
        || feature == CompatFeatures::chartCategoryLevels
        || feature == CompatFeatures::textHighlight;
}

void addOnce(std::vector<CodecLoss>& losses, CodecLoss loss)
{
    if (std::find(losses.begin(), losses.end(), loss) == losses.end())
        losses.push_back(std::move(loss));
}

// The slides, in deck order, on which an entity shows: a slide's own objects on it;
// an object of a layout or master on each slide built on it that shows what its
// layout and master hold; the background of a layout or master on each such slide
// that has no background of its own nearer to it. Empty for anything else.
QStringList slidesShowing(const model::Presentation& presentation, const QString& entityId)
{
    const model::EntityRef owner = presentation.ownerOf(entityId);
    if (!owner)
        return {};
    if (owner->kind() == model::EntityKind::slide)
        return {owner->id()};
    const bool background = owner->id() == entityId;
    QStringList out;
    for (const auto& slide : presentation.slides()) {
        const auto layout = presentation.find<model::Layout>(slide->layoutId());
        if (!layout)
            continue;
        bool shows = false;
        if (owner->kind() == model::EntityKind::layout && layout->id() == owner->id())
            shows = background ? !slide->background() : slide->showMasterObjects();
        else if (owner->kind() == model::EntityKind::master && layout->masterId() == owner->id())
            shows = background ? !slide->background() && !layout->background()
                               : slide->showMasterObjects() && layout->showMasterObjects();
        if (shows)
            out.append(slide->id());
    }
    return out;
}

// Losses of what a layout or master holds, named on every slide that shows it; a
// loss that shows on no slide, or is of no object, stays the document's.
std::vector<CodecLoss> bySlide(const std::vector<CodecLoss>& losses, const model::Presentation& presentation)
{
    std::vector<CodecLoss> out;
    for (const CodecLoss& loss : losses) {
        const QStringList slides =
            !loss.slideId && loss.entityId ? slidesShowing(presentation, *loss.entityId) : QStringList();
        if (slides.isEmpty()) {
            addOnce(out, loss);
            continue;
        }
        for (const QString& slide : slides)
            addOnce(out, CodecLoss{loss.kind, slide, loss.entityId});
    }
    return out;
}

} // namespace

QString ConversionGroup::toString() const
{
    QString text = slideNumber ? QStringLiteral("slide ") + QString::number(*slideNumber) : QStringLiteral("documento");
    text += QStringLiteral(": ");
    QStringList parts;
    for (const auto& [kind, count] : counts)
        parts.append(kind + QLatin1Char(' ') + QString::number(count));
    return text + parts.join(QStringLiteral(", "));
}

ConversionReport::ConversionReport(std::optional<QString> from, QString to, std::vector<CodecLoss> losses,
                                   std::vector<ConversionGroup> groups)
    : m_from(std::move(from)), m_to(std::move(to)), m_losses(std::move(losses)), m_groups(std::move(groups))
{
}

QString ConversionReport::toString() const
{
    return QStringLiteral("ConversionReport(") + m_from.value_or(QStringLiteral("novo")) + QStringLiteral(" → ") + m_to
        + QStringLiteral(", ") + QString::number(m_losses.size()) + QStringLiteral(" itens)");
}

ConversionReport ConversionReport::build(const std::optional<QString>& from,
                                         const std::optional<CompatInventory>& inventory,
                                         const std::vector<CodecLoss>& given, const model::Presentation& presentation,
                                         const QString& to)
{
    std::vector<CodecLoss> losses = given;
    std::set<QString> named;
    for (const CodecLoss& loss : given) {
        if (loss.entityId)
            named.insert(*loss.entityId);
    }
    if (inventory) {
        for (const CompatItem& item : inventory->items()) {
            if (item.feature == QLatin1String("slideSizeDiffers") || item.feature == QLatin1String("deepGroup"))
                continue;
            // A loss the target names for an object stands for it, unless the item is a
            // detail inside an object the copy still shows, which that loss does not cover.
            if (item.entityId && named.count(*item.entityId) && !isInnerDetail(item.feature))
                continue;
            // An effect the editor only approximates lives in the object's kept
            // markup, which a copy in another format is not written from: the copy
            // loses it. Each effect is named by its own kind where the reader named it.
            if (item.entityId && item.level == CompatLevel::visible && item.feature == QLatin1String("effect")) {
                bool namedEffect = false;
                for (const QString& effect : keptEffects(presentation, *item.entityId)) {
                    addOnce(losses, CodecLoss{effect, item.slideId, item.entityId});
                    namedEffect = true;
                }
                if (namedEffect)
                    continue;
            }
            addOnce(losses, CodecLoss{item.feature, item.slideId, item.entityId});
        }
    }

    losses = bySlide(losses, presentation);
    QStringList order;
    for (const auto& slide : presentation.slides())
        order.append(slide->id());
    const auto rank = [&](const CodecLoss& loss) -> qsizetype {
        if (!loss.slideId)
            return -1;
        const qsizetype index = order.indexOf(*loss.slideId);
        return index >= 0 ? index : order.size();
    };
    std::stable_sort(losses.begin(), losses.end(),
                     [&](const CodecLoss& a, const CodecLoss& b) { return rank(a) < rank(b); });

    std::vector<ConversionGroup> groups;
    for (const CodecLoss& loss : losses) {
        std::optional<QString> key;
        if (loss.slideId && order.contains(*loss.slideId))
            key = loss.slideId;
        auto group = std::find_if(groups.begin(), groups.end(), [&](const ConversionGroup& g) { return g.slideId == key; });
        if (group == groups.end()) {
            ConversionGroup fresh;
            fresh.slideId = key;
            if (key)
                fresh.slideNumber = int(order.indexOf(*key)) + 1;
            groups.push_back(std::move(fresh));
            group = std::prev(groups.end());
        }
        auto count = std::find_if(group->counts.begin(), group->counts.end(),
                                  [&](const auto& entry) { return entry.first == loss.kind; });
        if (count == group->counts.end())
            group->counts.emplace_back(loss.kind, 1);
        else
            ++count->second;
    }
    return ConversionReport(from, to, std::move(losses), std::move(groups));
}

ConversionReport ConversionReport::afterConversion(const model::Presentation& presentation, const QString& to,
                                                   const std::optional<QString>& from,
                                                   const std::optional<CompatInventory>& inventory,
                                                   const std::vector<CodecLoss>& codecLosses)
{
    std::vector<CodecLoss> losses = codecLosses;
    if (to == QLatin1String("odp")) {
        for (CodecLoss& loss : strokeAlignLosses(presentation))
            addOnce(losses, std::move(loss));
        for (CodecLoss& loss : tableEffectLosses(presentation))
            addOnce(losses, std::move(loss));
    }
    if (to == QLatin1String("pptx"))
        for (CodecLoss& loss : pptxConversionLosses(presentation))
            addOnce(losses, std::move(loss));
    return build(from, inventory, losses, presentation, to);
}

std::optional<ConversionReport> ConversionReport::macrosDropped(const QString& extension,
                                                                const std::optional<QString>& format,
                                                                const QString& destinationPath)
{
    static const QStringList macroExtensions = {QStringLiteral("pptm"), QStringLiteral("potm"), QStringLiteral("ppsm")};
    if (!macroExtensions.contains(extension) || !destinationPath.toLower().endsWith(QLatin1String(".pptx")))
        return std::nullopt;
    ConversionGroup group;
    group.counts.emplace_back(kMacro, 1);
    return ConversionReport(format, QStringLiteral("pptx"), {CodecLoss{kMacro, std::nullopt, std::nullopt}}, {group});
}

ConversionResult ConversionResult::preview(const model::Presentation& presentation, const QString& to,
                                           const std::optional<QString>& from,
                                           const std::optional<CompatInventory>& inventory,
                                           const Generators& generators, const MediaBytes& standIn)
{
    if (to != QLatin1String("odp") && to != QLatin1String("pptx"))
        throw std::invalid_argument("to: não é um formato em que o Pellavo grava");
    DocumentCodec* generator = generators ? generators(to) : nullptr;
    if (!generator)
        throw std::invalid_argument("to: não é um formato em que o Pellavo grava");
    const CancelToken never;
    std::vector<CodecLoss> losses;
    if (to == QLatin1String("odp")) {
        const bool adapt = from ? *from == QLatin1String("pptx") : OdpAdapter::hasPptxDefaults(presentation);
        const model::Presentation written = adapt ? OdpAdapter::adapt(presentation) : presentation;
        losses = generator->generate(written, never, standIn, std::nullopt).losses;
        for (CodecLoss& loss : strokeAlignLosses(presentation))
            losses.push_back(std::move(loss));
        for (CodecLoss& loss : tableEffectLosses(presentation))
            losses.push_back(std::move(loss));
    } else {
        losses = generator->generate(presentation, never, standIn, std::nullopt).losses;
        for (CodecLoss& loss : pptxConversionLosses(presentation))
            addOnce(losses, std::move(loss));
    }
    return ConversionResult{ConversionReport::build(from, inventory, losses, presentation, to)};
}

} // namespace pellavo::formats
