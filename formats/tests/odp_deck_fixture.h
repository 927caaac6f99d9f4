// Small ODP packages made in code for the ODP reader's tests.
#pragma once

#include "formats/tests/package_builder.h"

#include <QByteArray>

namespace pellavo::formats::testing {

// Goes into the root element of every part built below, so fragments passed to the helpers may use
// these prefixes without declaring them. A prefix missing here must be declared in the fragment
// itself. The text has no space at either end; the helpers add the one before it.
inline const QByteArray kOdfNamespaces =
    "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
    "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
    "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
    "xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\" "
    "xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\" "
    "xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
    "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
    "xmlns:meta=\"urn:oasis:names:tc:opendocument:xmlns:meta:1.0\" "
    "xmlns:presentation=\"urn:oasis:names:tc:opendocument:xmlns:presentation:1.0\" "
    "xmlns:svg=\"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0\" "
    "xmlns:script=\"urn:oasis:names:tc:opendocument:xmlns:script:1.0\" "
    "xmlns:anim=\"urn:oasis:names:tc:opendocument:xmlns:animation:1.0\" "
    "xmlns:smil=\"urn:oasis:names:tc:opendocument:xmlns:smil-compatible:1.0\" "
    "xmlns:loext=\"urn:org:documentfoundation:names:experimental:office:xmlns:loext:1.0\" "
    "xmlns:pellavo=\"urn:quorvane:names:pellavo:1.0\"";

// content.xml whose office:presentation holds `pages` (and whatever else is
// given), with optional automatic styles.
inline QByteArray odpContent(const QByteArray& pages, const QByteArray& automaticStyles = {})
{
    // Both arguments are inserted without escaping, so they must be well-formed markup. The
    // automatic-styles element is written even when it is empty.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-content " + kOdfNamespaces
        + "><office:automatic-styles>" + automaticStyles
        + "</office:automatic-styles><office:body><office:presentation>" + pages
        + "</office:presentation></office:body></office:document-content>";
}

// styles.xml with common styles, automatic styles and master pages.
inline QByteArray odpStyles(const QByteArray& masterPages, const QByteArray& styles = {},
                            const QByteArray& automaticStyles = {})
{
    // The parameters are not in the order of the output: master pages come first as an argument
    // but last in the part. All three have the same type, so a mix-up still compiles.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-styles " + kOdfNamespaces
        + "><office:styles>" + styles + "</office:styles><office:automatic-styles>" + automaticStyles
        + "</office:automatic-styles><office:master-styles>" + masterPages
        + "</office:master-styles></office:document-styles>";
}

// Takes the children of office:meta as markup, for example a dc:title element, and wraps them in a
// complete meta.xml.
inline QByteArray odpMeta(const QByteArray& inner)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-meta " + kOdfNamespaces + "><office:meta>"
        + inner + "</office:meta></office:document-meta>";
}

// A package of these parts; styles and meta are left out when empty.
inline FileSpecs odpPackage(const QByteArray& content, const QByteArray& styles = {}, const QByteArray& meta = {},
                            const FileSpecs& more = {})
{
    // ODF wants the mimetype entry to be the first in the package, so nothing may be put before
    // it.
    FileSpecs files{{QStringLiteral("mimetype"), "application/vnd.oasis.opendocument.presentation", false},
                    {QStringLiteral("content.xml"), content}};
    if (!styles.isEmpty())
        files.push_back({QStringLiteral("styles.xml"), styles});
    if (!meta.isEmpty())
        files.push_back({QStringLiteral("meta.xml"), meta});
    // Extra files go in as given, after the standard parts and without a check for names already
    // used.
    files.insert(files.end(), more.begin(), more.end());
    // The manifest is built from the media type alone; the names of the extra files are not passed
    // on to it.
    files.push_back(
        {QStringLiteral("META-INF/manifest.xml"), manifest("application/vnd.oasis.opendocument.presentation")});
    return files;
}

} // namespace pellavo::formats::testing
