/*
 * Turns a platform editing selector into the intent a text session handles. A constant table,
 * built on the first call and shared by later ones, is searched for the exact string. The entry
 * found is returned by value, so the caller may alter its copy. No session is touched here:
 * carrying the intent out is left to the caller.
 */
#include "engine/text_edit/text_intents.h"

#include <QHash>

namespace pellavo::engine {

// Case and the trailing colon count: "moveLeft:" gives extendByCharacter backwards with collapse,
// "moveLeft" gives none. The kinds format, link, pastePlain, exit, lineBreak, level and
// extendToNextParagraphBoundary have no selector here.
std::optional<TextIntent> intentForSelector(const QString& selector)
{
    using K = TextIntentKind;
    // A row gives kind, forward and collapse by position, so it depends on the field order of
    // TextIntent; delta stays 0 and format empty. The kind may change along with collapse: the
    // plain line move is extendToLineBreak, the selecting one expandToLineBreak. The two paragraph
    // rows pass collapse false although their selectors lack "AndModifySelection". Cut and copy
    // differ only in collapse, which is true for cut.
    static const QHash<QString, TextIntent> table{
        {QStringLiteral("moveLeft:"), {K::extendByCharacter, false, true}},
        {QStringLiteral("moveRight:"), {K::extendByCharacter, true, true}},
        {QStringLiteral("moveBackward:"), {K::extendByCharacter, false, true}},
        {QStringLiteral("moveForward:"), {K::extendByCharacter, true, true}},
        {QStringLiteral("moveUp:"), {K::extendVerticallyToAdjacentLine, false, true}},
        {QStringLiteral("moveDown:"), {K::extendVerticallyToAdjacentLine, true, true}},
        {QStringLiteral("moveLeftAndModifySelection:"), {K::extendByCharacter, false, false}},
        {QStringLiteral("moveRightAndModifySelection:"), {K::extendByCharacter, true, false}},
        {QStringLiteral("moveUpAndModifySelection:"), {K::extendVerticallyToAdjacentLine, false, false}},
        {QStringLiteral("moveDownAndModifySelection:"), {K::extendVerticallyToAdjacentLine, true, false}},
        {QStringLiteral("moveWordLeft:"), {K::extendToNextWordBoundary, false, true}},
        {QStringLiteral("moveWordRight:"), {K::extendToNextWordBoundary, true, true}},
        {QStringLiteral("moveWordLeftAndModifySelection:"), {K::extendToNextWordBoundaryOrCaret, false, false}},
        {QStringLiteral("moveWordRightAndModifySelection:"), {K::extendToNextWordBoundaryOrCaret, true, false}},
        {QStringLiteral("moveToBeginningOfLine:"), {K::extendToLineBreak, false, true}},
        {QStringLiteral("moveToEndOfLine:"), {K::extendToLineBreak, true, true}},
        {QStringLiteral("moveToLeftEndOfLine:"), {K::extendToLineBreak, false, true}},
        {QStringLiteral("moveToRightEndOfLine:"), {K::extendToLineBreak, true, true}},
        {QStringLiteral("moveToBeginningOfLineAndModifySelection:"), {K::expandToLineBreak, false, false}},
        {QStringLiteral("moveToEndOfLineAndModifySelection:"), {K::expandToLineBreak, true, false}},
        {QStringLiteral("moveToBeginningOfParagraph:"), {K::extendToNextParagraphBoundaryOrCaret, false, false}},
        {QStringLiteral("moveToEndOfParagraph:"), {K::extendToNextParagraphBoundaryOrCaret, true, false}},
        {QStringLiteral("moveToBeginningOfDocument:"), {K::extendToDocumentBoundary, false, true}},
        {QStringLiteral("moveToEndOfDocument:"), {K::extendToDocumentBoundary, true, true}},
        {QStringLiteral("moveToBeginningOfDocumentAndModifySelection:"), {K::expandToDocumentBoundary, false, false}},
        {QStringLiteral("moveToEndOfDocumentAndModifySelection:"), {K::expandToDocumentBoundary, true, false}},
        {QStringLiteral("pageUp:"), {K::extendVerticallyToAdjacentPage, false, true}},
        {QStringLiteral("pageDown:"), {K::extendVerticallyToAdjacentPage, true, true}},
        {QStringLiteral("deleteBackward:"), {K::deleteCharacter, false, true}},
        {QStringLiteral("deleteForward:"), {K::deleteCharacter, true, true}},
        {QStringLiteral("deleteWordBackward:"), {K::deleteToNextWordBoundary, false, true}},
        {QStringLiteral("deleteWordForward:"), {K::deleteToNextWordBoundary, true, true}},
        {QStringLiteral("deleteToBeginningOfLine:"), {K::deleteToLineBreak, false, true}},
        {QStringLiteral("deleteToEndOfLine:"), {K::deleteToLineBreak, true, true}},
        {QStringLiteral("selectAll:"), {K::selectAll, true, true}},
        {QStringLiteral("cut:"), {K::copySelection, true, true}},
        {QStringLiteral("copy:"), {K::copySelection, true, false}},
        {QStringLiteral("paste:"), {K::paste, true, true}},
        {QStringLiteral("undo:"), {K::undo, true, true}},
        {QStringLiteral("redo:"), {K::redo, true, true}},
    };
    const auto it = table.constFind(selector);
    // An unknown selector is an ordinary answer, not an error, and constFind adds nothing to the
    // table.
    if (it == table.constEnd())
        return std::nullopt;
    return *it;
}

} // namespace pellavo::engine
