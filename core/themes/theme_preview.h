// Small sample decks that show a library theme: its title slide with the
// theme's name as title and the variant's as subtitle. Built on demand, never
// saved; the same inputs always give the same ids, so previews can be cached.
#pragma once

#include <QString>

#include <utility>

namespace pellavo::model {
class Presentation;
struct SlideSize;
} // namespace pellavo::model

namespace pellavo::core {

class ThemeLibrary;
struct LibraryThemeRef;
struct ThemeTexts;

// The theme's document with one title slide, and that slide's id. Title-like
// placeholders take `title`, subtitle-like ones `subtitle`; an empty text leaves
// a placeholder as created. Throws ThemeArgumentError for a theme the library
// lacks.
[[nodiscard]] std::pair<model::Presentation, QString> previewPresentation(const ThemeLibrary& library,
                                                                          const LibraryThemeRef& ref,
                                                                          const model::SlideSize& size,
                                                                          const ThemeTexts& texts,
                                                                          const QString& subtitle,
                                                                          const QString& title);

} // namespace pellavo::core
