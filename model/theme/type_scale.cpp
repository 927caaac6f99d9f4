#include "model/theme/type_scale.h"

#include "model/base/hash.h"
#include "model/base/text_form.h"

namespace pellavo::model {

std::array<int32_t, TypeScale::kSizeCount> TypeScale::toList() const
{
    return {title, layoutTitle, subtitle, body1, body2, body3, caption, display};
}

std::optional<TypeScale> TypeScale::fromList(const std::vector<int32_t>& s)
{
    if (s.size() != size_t(kSizeCount))
        return std::nullopt;
    return TypeScale{s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7]};
}

size_t TypeScale::hash() const
{
    return hashAll(title, layoutTitle, subtitle, body1, body2, body3, caption, display);
}

QString TypeScale::toString() const
{
    QString text = QStringLiteral("TypeScale(");
    const auto sizes = toList();
    for (size_t i = 0; i < sizes.size(); ++i) {
        if (i > 0)
            text += QStringLiteral(", ");
        text += intText(sizes[i]);
    }
    return text + u')';
}

} // namespace pellavo::model
