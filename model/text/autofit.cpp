/*
 * Hashes the same three fields that the defaulted equality compares, so equal values hash alike,
 * and builds the text form.
 */
#include "model/text/autofit.h"

#include "model/base/hash.h"
#include "model/base/text_form.h"

namespace pellavo::model {

size_t Autofit::hash() const { return hashAll(mode, fontScale, lineSpacingReduction); }

QString Autofit::toString() const
{
    QString s = QStringLiteral("Autofit(") + valueName(mode);
    if (fontScale)
        s += QStringLiteral(", ") + intText(*fontScale);
    // The minus exists only in the text: a stored 20000 prints as -20000.
    if (lineSpacingReduction)
        s += QStringLiteral(", -") + intText(*lineSpacingReduction);
    return s + u')';
}

} // namespace pellavo::model
