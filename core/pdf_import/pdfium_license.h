// The licence texts of the PDF library the import draws with, as Debian ships
// them (its copyright file, embedded at build time), for the licences page.
#pragma once

namespace pellavo::ox {
class LicenceRegistry;
}

namespace pellavo::core {

class PdfiumLicense {
public:
    // Adds one source; the text is read when the registry is read. ("register"
    // itself is a reserved word.)
    static void registerInto(ox::LicenceRegistry& registry);
};

} // namespace pellavo::core
