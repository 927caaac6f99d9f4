// The kits' single-colour icon set: one value per drawing, in alphabetical order.
// The order carries no meaning; nothing stores an icon's index.
#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace pellavo::ox {

// `template` is spelt template_ (a keyword of C++); its name stays "template".
enum class OxIcons : uint16_t {
    // None of the values has an initialiser, so they run upwards from 0 without gaps:
    // absolutePosition is 0, ai is 6, alarmClock is 8. The alphabetical order ignores case, which
    // is why accessibility stands before accessKey and ai before aIsForAutomatic. Keep to that
    // when adding a drawing, or the next reader will look for it in the wrong place.
    absolutePosition, accessibility, accessKey, addCategory, addChild, addSibling, ai, aIsForAutomatic,
    // A value put in the middle shifts all later ones: a new drawing before album, now 9, makes
    // album 10. Whatever is compiled against this header has to be rebuilt together, or two parts
    // of the program would mean different drawings by the same number.
    alarmClock, album, alien, alignBottom, alignCenterH, alignLeft, alignMiddleV, alignRight, alignTop,
    animation, animationEmphasis, animationEntrance, animationExit, appleLogo, appStore, archive,
    // A rename reaches beyond C++ code: the name, the text form and, outside the three exceptions
    // listed below, the asset file all follow it. Turning archive into another word therefore
    // calls for a file of the new name, and any text that spells the old name stops matching.
    archiveCounters, archiveExtract, arrowDown, arrowLeft, arrowLine, arrowRight, arrowUp, aspectRatio169,
    aspectRatio43, asterisk, at, autoLayoutHorizontal, autoLayoutVertical, autoLayoutWrap, backgroundBlur,
    backlinks, banknote, barChart, barcodeScan, battery, biometry, blendMode, block, bluesky, bookmark,
    bookmarkFilled, booleanExclude, booleanIntersect, booleanSubtract, booleanUnion, borderAll, borderNone,
    borderOuter, borders, bottle, brackets, briefcase, bringForward, bringToFront, bubble, bug, bus, cake,
    // Digits are ordered as characters and not as numbers, so calendarSchedule31 precedes
    // calendarSchedule7 ('3' before '7'). Digits also come before letters, which puts
    // calendarScheduleRefresh after both.
    calendar, calendarDate, calendarList, calendarReturn, calendarSchedule31, calendarSchedule7,
    calendarScheduleRefresh, calendarTearOffPage31, calendarTearOffPage7, calendarTearOffTop, calendarToday,
    callout, calorieUnitKcal, calorieUnitKj, camera, cameraOff, cameraSwitch, can, candy, capsule, car,
    carousel, categories, cellphoneDevice, cellphoneDeviceLight, cellphoneVibrationIntensity1,
    cellphoneVibrationIntensity2, cellphoneVibrationIntensity3, cellReference, chair, chartArea, chartDonut,
    chartLine, chartScatter, chatBubble, checkSquare, chevronDown, chevronLeft, chevronRight, chevronUp,
    chevronUpDown, cigarette, claudeAiIconLogo, clipContent, clock, close, cloudDownload, cloudStorageUpload,
    codeBlock, coffee, coins, collection, colorBlindness, colorDesignProfile, columnDelete, columnInsertLeft,
    columnInsertRight, columnWidth, compact, compactSmall, component, componentSet, conditionalFormat,
    connector, constraintBoth, constraintCenter, constraintEnd, constraintScale, constraintStart, contactCard,
    content, contractProtected, contrastCheck, copy, cornerRadius, cornerRadiusIndependent,
    // Alphabetical order is not numeric order here: Four, One, Three, Two. The number of counters
    // can't be worked out from the value by arithmetic; it takes a switch or a table.
    countersPerRowAdaptive, countersPerRowFour, countersPerRowOne, countersPerRowThree, countersPerRowTwo,
    creditCard, crop, cursorSelect, cut, darkLight, dashboard, dataValidation, datetime, decimalDecrease,
    decimalIncrease, decimalSeparatorComma, decimalSeparatorDot, detachInstance, diagram, dice, disc,
    distributeH, distributeSpacingH, distributeSpacingV, distributeV, divider, dollarSign, doubleCheck, draft,
    // With case ignored, "drops" is the beginning of "dropShadow", and a name that is a prefix of
    // another comes first; hence dropbox, drops, dropShadow.
    dropbox, drops, dropShadow, duplicatePlus, editData, editOff, editPen, editPen2, editText, elapsedTime,
    // The same two rules give expand, expand2, expanded: the prefix first, then the digit before
    // the letter.
    ellipse, emoji, eraser, expand, expand2, expanded, expandedBig, exportData, exportImage, externalDisplay,
    eyeCross, eyedropper, eyeHideDownArrow, eyeOpen, eyeShowUpArrow, facebook, female, file, fileArchive,
    fileInfo, filePdf, filesBox, fileText, fileWarning, fillColor, fillDown, fillSeries, fillSolid, filter,
    findReplace, fitnessRuler, fitScreen, flag, flame, flash, flashAuto, flashlight, flashlightOff, flashOff,
    flatten, flipHorizontal, flipVertical, focusReticle, foldable, folder, folderPlus, fontFamily, fontMissing,
    footnote, forkKnife, formatClear, formatPainter, forward, forward10, frameSection, frameTool, freezePanes,
    // Words such as function, print, list and minus are harmless as values, since a scoped enum
    // keeps them behind OxIcons:: and they can't clash with functions or standard library names.
    function, gamepad, gapHorizontal, gapVertical, gauge, gift, github, glass, globe, googleDrive,
    goToMainComponent, gradientAngular, gradientLinear, gradientRadial, graduationCap, graph, graple, grid,
    gridThirds, groqAiIconLogo, groupBy, groupObjects, groupRows, guides, handDrag, handout, heart,
    heartFilled, helpCircle, hideColumn, hideRow, highlighter, hingeAngle, home, horizontalResize, hourglass,
    image, imageOff, imageReplace, importData, inbox, incognito, indentDecrease, indentIncrease, info,
    innerShadow, inspect, instagram, instance, interaction, juice, jumpingRope, keyboardHide, labelScan,
    labFlask, language, laptop, laser, lasso, layerBlur, layers, layerVector, layoutGrid, leaf, leftHand,
    lengthUnitFt, lengthUnitM, letterSpacing, library, lifebuoy, lightbulb, lineCurved, lineElbow, lineHeight,
    lineStraight, link, linkedin, linkOff, list, listBulleted, listNumbered, loading, lock, lockOpen,
    loseWeight, magicWand, magnet, mail, mailOff, mailOpen, mailUnread, male, mask, mastodon, measure, menu,
    mergeCells, microphone, microphoneOff, milk, mindMap, minus, minusSquare, mistralAiIconLogo,
    // The five moods stand in order of spelling, not from worst to best: moodGreat is smaller than
    // moodOkay. Comparing two of them with < says nothing about the mood.
    mobilePhoneVibrating, modes, moodAwful, moodBad, moodGood, moodGreat, moodOkay, moon, motionPath, move,
    musicNote, myLocation, navigationBar, notes, notifications, numeric, nutritionSummary, opacity,
    openaiAiIconLogo, openExternal, openrouterAiIconLogo, outbox, outlineMode, outlineStroke, outlineTree,
    overlayClose, overlayOpen, packages, paddingAll, paddingSides, pageBreak, pageFooter, pageHeader, pageLink,
    pageMargins, pageNumber, pageOrientation, pages, pageSetup, palette, panelLeft, panelLeftClose, panelRight,
    panelRightClose, paperclip, paragraphMark, paragraphSpacing, paste, pauseAudio, pauseFilled, paw,
    penBezier, penDraw, people, percent, person, personAdd, personStar, phone, pieChart, piggyBank, pin,
    // Close spellings are separate values with drawings of their own: play, playerPlay and
    // playFilled, or playerPause here and pauseFilled above. The compiler accepts any of them, so
    // a mix-up shows up just on the screen.
    pinOnMap, pixelGrid, placeholder, plane, play, playAudio, playerPause, playerPlay, playFilled, playlistAdd,
    playlistMusicSongSound, playNext, playStore, plus, plusSquare, polygon, present, presenterView,
    presentFromCurrent, print, propertyMultiSelect, propertyRelation, propertySelect, propertyStatus,
    propertyText, prototype, qrCode, qrCodeScan, questionBubble, queue, quote, receipt, recover, rectangle,
    reddit, redo, reload, removeCategory, removeDuplicates, reorder, reorderBars, repeat, repeatOne, replay10,
    reply, replyAll, reset, restore, rightHand, rotate90, rowDelete, rowHeight, rowInsertAbove, rowInsertBelow,
    rss, ruler, save, saveAs, scale, scaleTool, screenBlack, scroll, scrollBehavior, sdCard, search,
    searchClose, searchMap, selectHomes, selectMultiple, send, sendBackward, sendMessage, sendToBack,
    // There is no plain settings value beside settings2 and settings3, so OxIcons::settings does
    // not compile.
    sequenceDiagram, settings2, settings3, shapes, share, sheetAdd, shieldCheck, shirt, shoppingBag,
    showFormulas, shrink, shuffle, sideBySide, signal, signDocument, sizeFill, sizeFixed, sizeHug, skipNext,
    skipPrevious, slide, slideAdd, slideHidden, slideMaster, slideNumber, slides, slideSize, slideStrip,
    smartphoneMobilePhone, snooze, sortAlphabeticallyAscending, sortAlphabeticallyDescending,
    sortByDateAscending, sortByDateDescending, sortByTotalAscending, sortByTotalDescending, spam,
    sparklingGlass, speakerNotes, splitCells, sportSneakers, spray, star, starFilled, stickyNote, stop,
    stopAudio, stopwatch, strokeCap, strokeCenter, strokeColor, strokeInside, strokeOutside, strokeStyle,
    strokeWidth, strongArm, styles, subpage, subscribeStar, subtotal, success, sum, sun, sunrise, sunset, swap,
    swapDisplays, swapInstance, syringe, tableHeaderRow, tableOfContents, tablet, tags, takePhotoDashedSquare,
    tapOnMap, target, teaCup, telegram, template_, textAlignBottom, textAlignCenter, textAlignJustify,
    textAlignLeft, textAlignMiddle, textAlignRight, textAlignTop, textAutoHeight, textAutoWidth, textBold,
    // The three headings are neighbours because of their spelling. Don't compute one from another
    // by adding to textHeading1: a textHeading10 would be sorted between textHeading1 and
    // textHeading2 and break the sum.
    textCase, textCode, textColor, textFixedSize, textHeading1, textHeading2, textHeading3, textItalic,
    textRotate, textSize, textStrikethrough, textStyles, textSubscript, textSuperscript, textT, textToColumns,
    textUnderline, theme, thermometer, thousandsSeparator, threads, thunder, thunderDash, tidyUp, tiktok,
    timeFormatFull, timeFormatHalf, timeline, timer, timerReset, toggleList, toggleSwitch, transition,
    trashCan, trendDown, trendUp, triggerClick, triggerDrag, triggerHover, trophy, tube, twoHorizontalLines,
    umbrella, undo, ungroupObjects, usb, vape, variable, variableCollection, versionHistory, verticalEllipses,
    video, videoCamera, viewBoard, viewTable, voiceBalloon, volume, volumeOff, volumeUnitFlOz, volumeUnitMl,
    wallet, warning, waterBottle, weatherBlizzard, weatherClearDay, weatherClearNight, weatherCloudy,
    weatherDrizzle, weatherFog, weatherHaze, weatherHeavyRain, weatherOvercast, weatherPartlyCloudyDay,
    weatherPartlyCloudyNight, weatherRain, weatherSleet, weatherSnow, weatherThunderstorm, weight,
    weightUnitKg, weightUnitLb, whatsapp, wifiOff, wind, windDirection, wineGlass, wordCount, wrapText, wrench,
    // The last value has to be kOxIconCount - 1. A drawing sorted after zoomOut takes over that
    // place.
    xLogo, yogaMat, youtube, zeroOneZeroOne, zoomIn, zoomOut,
};
// Written by hand and not derived from the enum, so it must change with each drawing added or
// removed. Valid numbers are 0 to kOxIconCount - 1; a cast from a larger one compiles, as the enum
// has a fixed underlying type, but yields a value that names no drawing. The count is past the 255
// of an 8-bit type, hence uint16_t.
inline constexpr int kOxIconCount = 662;

// "calendarSchedule31".
[[nodiscard]] QString nameOf(OxIcons icon);
// "OxIcons.calendarSchedule31".
[[nodiscard]] QString textFormOf(OxIcons icon);
// The value's name in snake case with ".svg" ("calendar_schedule_31.svg"), but for
// the three drawings named otherwise (calendarDate, calendarReturn, searchClose).
[[nodiscard]] QString assetFileOf(OxIcons icon);
// The value of a name ("close"), or none.
[[nodiscard]] std::optional<OxIcons> oxIconFromName(const QString& name);

} // namespace pellavo::ox
