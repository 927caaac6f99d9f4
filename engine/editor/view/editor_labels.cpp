/*
 * Puts the editor's prompts and spoken descriptions into English words. The texts are made from
 * the arguments of the call alone, so the class holds no state and one shared instance can serve
 * several callers. An object's description starts from a word for its kind, picked by a file-local
 * helper, and gains further parts as the object has them. Being virtual, the methods can be
 * replaced one by one by a set in another language.
 */
#include "engine/editor/view/editor_labels.h"

#include "model/objects/placeholder.h"
#include "model/objects/slide_object.h"

namespace pellavo::engine {

using model::PlaceholderRole;

// The switch lists the roles without a default, so a compiler that warns about unhandled enum
// values can point at a role added later. Roles that break out return an empty string.
QString EditorLabels::placeholderPrompt(PlaceholderRole role) const
{
    switch (role) {
    case PlaceholderRole::title:
    case PlaceholderRole::centeredTitle:
        return QStringLiteral("Click to add a title");
    case PlaceholderRole::subtitle:
        return QStringLiteral("Click to add a subtitle");
    case PlaceholderRole::body:
    case PlaceholderRole::object:
        return QStringLiteral("Click to add text");
    case PlaceholderRole::picture:
        return QStringLiteral("Click to add an image");
    case PlaceholderRole::table:
        return QStringLiteral("Click to add a table");
    case PlaceholderRole::chart:
        return QStringLiteral("Click to add a chart");
    case PlaceholderRole::media:
        return QStringLiteral("Click to add a video or audio");
    case PlaceholderRole::footer:
    case PlaceholderRole::date:
    case PlaceholderRole::slideNumber:
        break;
    }
    return {};
}

QString EditorLabels::canvasLabel(const QString& slideName, int objectCount) const
{
    // The singular is used for exactly 1, so zero reads "0 objects". The two-argument arg below
    // fills both places in one pass, so a slide name that itself contains "%2" stays as typed.
    const QString objects = objectCount == 1 ? QStringLiteral("1 object") : QStringLiteral("%1 objects").arg(objectCount);
    return slideName.isEmpty() ? QStringLiteral("Slide canvas, %1").arg(objects)
                               : QStringLiteral("%1, %2").arg(slideName, objects);
}

namespace {

QString typeWord(const EditorObjectInfo& info)
{
    using model::ObjectType;
    // Tested before the type, because a text box is a shape too and would otherwise be called
    // "Shape".
    if (info.textBox)
        return QStringLiteral("Text box");
    switch (info.type) {
    case ObjectType::shape: return QStringLiteral("Shape");
    case ObjectType::image: return QStringLiteral("Picture");
    case ObjectType::group: return QStringLiteral("Group");
    case ObjectType::connector: return QStringLiteral("Line");
    case ObjectType::table: return QStringLiteral("Table");
    case ObjectType::chart: return QStringLiteral("Chart");
    case ObjectType::media: return QStringLiteral("Media");
    case ObjectType::diagram: return QStringLiteral("Diagram");
    case ObjectType::preserved: break;
    }
    return QStringLiteral("Object");
}

} // namespace

QString EditorLabels::objectDescription(const EditorObjectInfo& info) const
{
    // Empty parts are left out rather than leaving double commas. A locked text box named Box 1
    // with the text Hello, second of five, reads "Text box, Box 1, Hello, locked, 2 of 5".
    QStringList parts{typeWord(info)};
    if (!info.name.isEmpty())
        parts << info.name;
    if (!info.text.isEmpty())
        parts << info.text;
    else if (!info.altText.isEmpty())
        parts << info.altText;
    if (info.locked)
        parts << QStringLiteral("locked");
    parts << QStringLiteral("%1 of %2").arg(info.position).arg(info.count);
    return parts.join(QStringLiteral(", "));
}

std::optional<QString> EditorLabels::tapHint() const
{
    return QStringLiteral("select");
}

std::optional<QString> EditorLabels::longPressHint() const
{
    return QStringLiteral("select and enter");
}

const EditorLabels& EditorLabels::neutral()
{
    // Built on the first call and kept until the program ends, so the returned reference can be
    // held.
    static const EditorLabels labels;
    return labels;
}

} // namespace pellavo::engine
