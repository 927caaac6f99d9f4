/*
 * Builds a one-slide deck from a theme's title layout and fills its placeholders with the given
 * title and subtitle. The slide is created first; the merged title rule then tells, by placeholder
 * index, which of the two texts each shape takes. Both edits go through one local DocumentState
 * without being recorded.
 */
#include "core/themes/theme_preview.h"

#include "core/themes/theme_builder.h"
#include "core/themes/theme_library.h"
#include "model/document/document_root.h"
#include "model/document/document_state.h"
#include "model/document/presentation.h"
#include "model/edits/slide_ops.h"
#include "model/entity/ids.h"
#include "model/objects/layout.h"
#include "model/objects/shape_object.h"
#include "model/text/paragraph_attrs.h"
#include "model/text/run_props.h"
#include "model/text/text_body.h"

#include <map>

namespace pellavo::core {

using namespace pellavo::model;

namespace {

// Fixed, so that two previews of one theme get the same slide and object ids.
constexpr uint64_t kPreviewSeed = 12;

} // namespace

std::pair<Presentation, QString> previewPresentation(const ThemeLibrary& library, const LibraryThemeRef& ref,
                                                     const SlideSize& size, const ThemeTexts& texts,
                                                     const QString& subtitle, const QString& title)
{
    DocumentState state(presentationFor(library, ref, size, texts));
    // A new source for each call restarts the id sequence; one shared between calls would give the
    // second preview other ids.
    auto ids = RandomIdSource::seeded(kPreviewSeed);
    const QString layoutId = ref.idPrefix() + QStringLiteral("_layout_") + layoutRoleName(LayoutRole::title);
    const CreatedSlide created = SlideOps::createSlide(state.current(), layoutId, *ids);
    state.apply(created.change, {.record = false});

    std::map<int, PlaceholderTextStyle> styles;
    // Used below without a null test: presentationFor has already thrown for a theme the library
    // lacks, so this lookup must stay after it.
    const ThemeSpec* theme = library.themeById(ref.themeId);
    // An override replaces the title rule whole, so the library's rule alone could give the wrong
    // styles for this theme's indexes.
    const LayoutRules rules = mergeRules(library.layoutRules(), theme->layoutOverrides);
    if (const auto rule = rules.rules.find(LayoutRole::title); rule != rules.rules.end())
        for (const PlaceholderRule& q : rule->second.placeholders)
            styles.emplace(q.index, q.style);

    const Presentation& current = state.current();
    std::vector<EntityOp> ops;
    for (const QString& childId : created.slide->children()) {
        const auto shape = current.find<ShapeObject>(childId);
        if (!shape || !shape->base().placeholder)
            continue;
        const auto style = styles.find(shape->base().placeholder->index);
        if (style == styles.end())
            continue;
        QString text;
        switch (style->second) {
        case PlaceholderTextStyle::title:
        case PlaceholderTextStyle::layoutTitle:
        case PlaceholderTextStyle::smallTitle:
        case PlaceholderTextStyle::section:
            text = title;
            break;
        case PlaceholderTextStyle::subtitle:
        case PlaceholderTextStyle::support:
            text = subtitle;
            break;
        // Other styles leave text empty, and the check below then skips the shape just as it does
        // for an empty title or subtitle.
        default:
            break;
        }
        if (text.isEmpty())
            continue;
        const Ref<TextBody> own = shape->text() ? shape->text() : TextBody::empty();
        auto paragraph = Paragraph::make(ParagraphAttrs::defaults()->copyWith({.key = 1, .level = 0}),
                                         {TextRun::make(text, RunProps::empty())});
        ops.push_back(EntityOp{childId, shape,
                               shape->withText(own->copyWith({.content = TextContent::make({std::move(paragraph)})}))});
    }
    if (!ops.empty())
        state.apply(Change(std::move(ops), ChangeName{EditName::typing}), {.record = false});
    // The slide object predates the text edits, but these replace shapes only, so its id still
    // names the slide in the returned document.
    return {state.current(), created.slide->id()};
}

} // namespace pellavo::core
