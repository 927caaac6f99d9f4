#include "model/text/text_transforms.h"

#include <algorithm>

namespace pellavo::model {

RunPropsTransform TextTransforms::setLink(std::optional<LinkAction> link)
{
    return [link = std::move(link)](const Ref<RunProps>& props) { return RunProps::withLink(props, link); };
}

RunPropsTransform TextTransforms::applyRunFormat(RunProps overrides)
{
    return [overrides = std::move(overrides)](const Ref<RunProps>& props) { return RunProps::merge(props, overrides); };
}

RunPropsTransform TextTransforms::clearRunFormat()
{
    return [](const Ref<RunProps>& props) { return RunProps::clearFormatting(props); };
}

ParagraphAttrsTransform TextTransforms::shiftLevel(int delta)
{
    return [delta](const Ref<ParagraphAttrs>& attrs) -> Ref<ParagraphAttrs> {
        const int level = int(std::clamp<int64_t>(int64_t(attrs->level) + delta, 0, 8));
        if (level == attrs->level)
            return attrs;
        return attrs->copyWith({.level = level});
    };
}

ParagraphAttrsTransform TextTransforms::applyParagraphFormat(ParagraphProps overlay)
{
    auto shared = makeRef<ParagraphProps>(std::move(overlay));
    return [shared](const Ref<ParagraphAttrs>& attrs) -> Ref<ParagraphAttrs> {
        const Ref<ParagraphProps> props = ParagraphProps::inherit(shared, *attrs->props);
        if (*props == *attrs->props)
            return attrs;
        return attrs->copyWith({.props = props});
    };
}

ParagraphAttrsTransform TextTransforms::clearParagraphFormat()
{
    return [](const Ref<ParagraphAttrs>& attrs) -> Ref<ParagraphAttrs> {
        if (attrs->props->isEmpty())
            return attrs;
        return attrs->copyWith({.props = ParagraphProps::empty()});
    };
}

} // namespace pellavo::model
