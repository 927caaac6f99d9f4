/*
 * Asks the value source once each for number, date and footer, then keeps the answers as a joined
 * key and as a lookup that needs neither document nor slide afterwards.
 */
#include "render/build/slide_fields.h"

#include "model/document/document_root.h"
#include "model/document/presentation.h"
#include "model/document/slide.h"

namespace pellavo::render {

SlideFields SlideFields::of(const model::Presentation& document, const model::Slide& slide, const FieldValues& values)
{
    const auto root = document.require<model::DocumentRoot>(QStringLiteral("doc"));
    const qsizetype index = root->slideIds().indexOf(slide.id());
    const int first = root->firstSlideNumber();
    SlideFields fields;
    fields.slideId = slide.id();
    // With first number 5, the slide at position 2 gets 7; indexOf gives -1 for a slide outside
    // the order.
    fields.context = model::FieldContext{index < 0 ? first : first + int(index), slide.footer()};
    const FieldValues value = values ? values : FieldValues(&model::FieldContext::plain);
    const QString number = value(model::FieldKind::slideNumber, fields.context);
    const QString date = value(model::FieldKind::dateTime, fields.context);
    const QString footer = value(model::FieldKind::footer, fields.context);
    // The separators keep the texts apart: without them "1" then "12" and "11" then "2" would give
    // the same key.
    fields.key = number + QChar(0) + date + QChar(0) + footer;
    fields.lookup = [number, date, footer](model::FieldKind kind) {
        switch (kind) {
        case model::FieldKind::slideNumber: return number;
        case model::FieldKind::dateTime: return date;
        case model::FieldKind::footer: break;
        }
        return footer;
    };
    return fields;
}

} // namespace pellavo::render
