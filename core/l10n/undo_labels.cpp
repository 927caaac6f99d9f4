/*
 * Turns the identifiers of undo steps, transition effects and transition options into texts of a
 * given message instance. An identifier goes through a constant table to a catalogue key, and the
 * key through the catalogue's schema to an index and then to a text. A miss at either stage
 * travels on as nullptr or nullopt, and the public functions choose the fallback: an undo step
 * shows its kind, while an effect or option shows a general message and, if that is missing too,
 * its own identifier.
 */
#include "core/l10n/undo_labels.h"

#include "core/l10n/generated/pellavo_core_localizations.h"
#include "l10n/catalogue.h"
#include "model/document/change.h"

#include <optional>

namespace pellavo::core {

namespace {

// Both members point to string literals, which lets the tables be constexpr and spares building a
// QString for each row.
struct Row {
    const char16_t* value;
    const char16_t* key;
};

// Kind -> message; the messages with a count take the step's count.
constexpr Row kUndoKeys[] = {
    {u"create", u"undoInsertObjects"},
    {u"delete", u"undoDeleteObjects"},
    {u"duplicate", u"undoDuplicateObjects"},
    {u"paste", u"undoPasteObjects"},
    {u"cut", u"undoCutObjects"},
    {u"moveObjects", u"undoMoveObjects"},
    {u"resizeObjects", u"undoResizeObjects"},
    {u"rotateObjects", u"undoRotateObjects"},
    {u"flipObjects", u"undoFlipObjects"},
    {u"alignObjects", u"undoAlignObjects"},
    {u"distributeObjects", u"undoDistributeObjects"},
    {u"reorderObjects", u"undoReorderObjects"},
    {u"group", u"undoGroup"},
    {u"ungroup", u"undoUngroup"},
    {u"lock", u"undoLockObjects"},
    {u"unlock", u"undoUnlockObjects"},
    {u"hideObjects", u"undoHideObjects"},
    {u"showObjects", u"undoShowObjects"},
    {u"renameObject", u"undoRenameObject"},
    {u"editAltText", u"undoEditAltText"},
    {u"formatObjects", u"undoFormatObjects"},
    {u"resetFormat", u"undoResetFormatting"},
    {u"changeShape", u"undoChangeShape"},
    {u"cropImage", u"undoCropImage"},
    {u"replaceImage", u"undoReplaceImage"},
    {u"editConnector", u"undoEditConnector"},
    {u"setAction", u"undoSetClickAction"},
    {u"typing", u"undoTyping"},
    {u"deleteText", u"undoDeleteText"},
    {u"pasteText", u"undoPasteText"},
    {u"formatText", u"undoFormatText"},
    {u"formatParagraphs", u"undoFormatParagraphs"},
    {u"changeListLevel", u"undoChangeListLevel"},
    {u"editLink", u"undoEditLink"},
    {u"editNotes", u"undoEditNotes"},
    {u"createSlide", u"undoNewSlide"},
    {u"duplicateSlides", u"undoDuplicateSlides"},
    {u"deleteSlides", u"undoDeleteSlides"},
    {u"moveSlides", u"undoMoveSlides"},
    {u"hideSlides", u"undoHideSlides"},
    {u"showSlides", u"undoShowSlides"},
    {u"pasteSlides", u"undoPasteSlides"},
    {u"renameSlide", u"undoRenameSlide"},
    {u"changeLayout", u"undoChangeLayout"},
    {u"changeBackground", u"undoChangeBackground"},
    {u"changeSlideSize", u"undoChangeSlideSize"},
    {u"editFooter", u"undoEditFooter"},
    {u"applyTheme", u"undoApplyTheme"},
    {u"editTheme", u"undoEditTheme"},
    {u"editMaster", u"undoEditSlideMaster"},
    {u"editLayout", u"undoEditLayout"},
    {u"createLayout", u"undoNewLayout"},
    {u"deleteLayout", u"undoDeleteLayout"},
    {u"editTable", u"undoEditTable"},
    {u"editChart", u"undoEditChart"},
    {u"editAnimation", u"undoEditAnimation"},
    {u"reorderAnimations", u"undoReorderAnimations"},
    {u"editTransition", u"undoEditTransition"},
    {u"editMedia", u"undoEditMedia"},
    {u"editDiagram", u"undoEditDiagram"},
    {u"editMetadata", u"undoEditProperties"},
    {u"importMedia", u"undoImportMediaFiles"},
    {u"moveGuides", u"undoMoveGuide"},
    {u"adjustShape", u"undoAdjustShape"},
    {u"drawFreeform", u"undoDrawFreeform"},
    {u"editPoints", u"undoEditPoints"},
    {u"adjustImage", u"undoAdjustPictures"},
    {u"maskImage", u"undoCropPicturesToShape"},
    {u"insertIcon", u"undoInsertIcon"},
    {u"convertToShapes", u"undoConvertToShapes"},
};

// An effect without a row is labelled as coming from the file. none therefore needs a row of its
// own, or a slide without a transition would read that way too.
constexpr Row kEffectKeys[] = {
    {u"none", u"transitionEffectNone"},     {u"fade", u"transitionEffectFade"},
    {u"push", u"transitionEffectPush"},     {u"wipe", u"transitionEffectWipe"},
    {u"split", u"transitionEffectSplit"},   {u"reveal", u"transitionEffectReveal"},
    {u"cover", u"transitionEffectCover"},   {u"morph", u"transitionEffectMorph"},
};

// The plain directions say where the movement goes and their keys where it comes from, so each is
// paired with its opposite: leftUp goes with FromBottomRight. Matching the words of the two
// columns instead would turn the labels round.
constexpr Row kOptionKeys[] = {
    {u"left", u"transitionDirectionFromRight"},
    {u"right", u"transitionDirectionFromLeft"},
    {u"up", u"transitionDirectionFromBottom"},
    {u"down", u"transitionDirectionFromTop"},
    {u"leftUp", u"transitionDirectionFromBottomRight"},
    {u"rightUp", u"transitionDirectionFromBottomLeft"},
    {u"leftDown", u"transitionDirectionFromTopRight"},
    {u"rightDown", u"transitionDirectionFromTopLeft"},
    {u"horizontalOut", u"transitionDirectionHorizontalOut"},
    {u"horizontalIn", u"transitionDirectionHorizontalIn"},
    {u"verticalOut", u"transitionDirectionVerticalOut"},
    {u"verticalIn", u"transitionDirectionVerticalIn"},
    {u"black", u"transitionOptionThroughBlack"},
};

// N is deduced from the array, so one function serves tables of different lengths without an end
// marker. The comparison is exact and case-sensitive, and the first match wins. An unlisted value
// gives nullptr, and so does an empty one, as no row has an empty value.
template <size_t N>
const char16_t* keyOf(const Row (&rows)[N], QStringView value)
{
    for (const Row& row : rows) {
        if (QStringView(row.value) == value)
            return row.key;
    }
    return nullptr;
}

// The message of a key, filled with count when it takes a placeholder; nullopt
// when the catalogue has no such key.
std::optional<QString> message(const PellavoCoreLocalizations& texts, const char16_t* key, int count = 1)
{
    // Takes the nullptr of keyOf, so callers can pass its result straight in.
    if (!key)
        return std::nullopt;
    const l10n::CatalogueSchema& schema = PellavoCoreLocalizations::schema();
    const int index = l10n::findCatalogueMessage(schema, QStringView(key));
    if (index < 0)
        return std::nullopt;
    // A message without placeholders is read as it stands and the count is dropped: group with a
    // count of 4 stays "Group".
    if (schema.messages[index].paramCount == 0)
        return l10n::catalogueMessage(texts.texts(), index);
    // The count is the only argument supplied, so a message reached from these tables must not
    // need a second one. For create and 3 the English result is "Insert 3 objects".
    const l10n::MessageArg args[] = {count};
    return l10n::formatCatalogueMessage(schema, texts.texts(), index, args, 1);
}

} // namespace

// Asks the table alone and not the catalogue: a key can come back although the catalogue has no
// message for it. An empty result means that the kind has no row, as for open and save.
QString undoStepKey(const QString& kind)
{
    const char16_t* key = keyOf(kUndoKeys, kind);
    return key ? QString::fromUtf16(key) : QString();
}

QString undoStepLabel(const PellavoCoreLocalizations& texts, const QString& kind, int count)
{
    // The kind is shown in two cases: when it has no row, and when the catalogue lacks the key of
    // its row.
    return message(texts, keyOf(kUndoKeys, kind), count).value_or(kind);
}

QString undoStepLabel(const PellavoCoreLocalizations& texts, const model::ChangeName& step)
{
    // Going through the text of the name lets both overloads share one table and one fallback.
    return undoStepLabel(texts, model::editNameText(step.name), step.count);
}

QString transitionEffectLabel(const PellavoCoreLocalizations& texts, const QString& effect)
{
    if (auto label = message(texts, keyOf(kEffectKeys, effect)))
        return *label;
    // The fallback is itself a catalogue lookup and can miss, and only then does the bare
    // identifier appear.
    return message(texts, u"transitionEffectFromFile").value_or(effect);
}

QString transitionOptionLabel(const PellavoCoreLocalizations& texts, const QString& option)
{
    if (auto label = message(texts, keyOf(kOptionKeys, option)))
        return *label;
    // An empty option ends here as well and reads "Smoothly" in English, the same as an unlisted
    // one such as diagonal.
    return message(texts, u"transitionOptionSmoothly").value_or(option);
}

} // namespace pellavo::core
