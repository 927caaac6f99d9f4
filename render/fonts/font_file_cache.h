// Font faces the program made in memory (renamed built-in and system faces), kept
// as files so that every consumer of the system font configuration can open them.
//
// The paragraph engine would take a face straight from memory, but the entry it
// then adds to the font configuration names no real file: the SVG renderer, which
// finds faces through that configuration, would match the family and fail to open
// it, drawing every glyph as a missing-glyph box. A face registered from a file of
// this cache is usable by both.
//
// Files live in the user's cache folder under "pellavo/faces", named by the size and
// the CRC-32 and Adler-32 of their bytes, so a face is written once and found again
// by later runs; a file is
// written to a temporary name and renamed into place, so a crash never leaves a
// partial face under a final name.
#pragma once

#include <QByteArray>
#include <QString>

namespace pellavo::render {

class FontFileCache {
public:
    // The cache in `folder` (created 0700 on first use).
    explicit FontFileCache(QString folder);
    // The cache under the user's cache location.
    [[nodiscard]] static FontFileCache& shared();

    // The path of a file holding exactly `bytes`, written when missing; empty
    // when the folder cannot be written (the caller then loads from memory).
    [[nodiscard]] QString place(const QByteArray& bytes) const;

    [[nodiscard]] const QString& folder() const { return m_folder; }

private:
    QString m_folder;
};

} // namespace pellavo::render
