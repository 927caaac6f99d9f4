// The limits of importing a PDF's pages as slides. The problem messages write
// some of them as fixed numbers; the catalogue's tests hold the two in step.
#pragma once

#include <cstdint>

namespace pellavo::core {

// A PDF of more pages is refused (tooManyPages).
inline constexpr int kPdfImportMaxPages = 500;
// A file of more bytes is refused before it is read (tooLarge), and page
// pictures of more bytes together stop the import (tooMuchImageData).
inline constexpr int64_t kPdfImportMaxBytes = 1073741824;
inline constexpr int64_t kPdfImportMaxImageBytes = 1073741824;
// Drawing one page for longer stops the import (pageTooSlow).
inline constexpr int kPdfImportPageSeconds = 20;

} // namespace pellavo::core
