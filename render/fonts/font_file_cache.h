// Font faces the program made in memory (renamed built-in and system faces), kept
// as files so that every consumer of the system font configuration can open them.
//
// The paragraph engine would take a face straight from memory, but the entry it
// then adds to the font configuration names no real file: the SVG renderer, which
// finds faces through that configuration, would match the family and fail to open
// it, drawing every glyph as a missing-glyph box. A face registered from a file of
// this cache is usable by both.
//
// Files live in the user's cache folder under "pellavo/faces", named by the size,
// CRC-32 and Adler-32 of the face they were made from and the CRC-32 of how they
// were made, so a face is made and written once and found again by later runs; a
// file is written to a temporary name and renamed into place, so a crash never
// leaves a partial face under a final name. Beside each face, the font
// configuration's reading of it (FontconfigMatches::queryAhead) is kept, so that a
// later run reads the record instead of the face.
#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

namespace pellavo::render {

class FontFileCache {
public:
    // The cache in `folder` (created 0700 on first use).
    explicit FontFileCache(QString folder);
    // The cache under the user's cache location.
    [[nodiscard]] static FontFileCache& shared();

    // The path of a file holding `make()`, a face made from `source` in a way that
    // `recipe` names (the renamed family and the renaming's version), found by
    // `source` and `recipe` alone, so that a later run neither makes nor writes the
    // face again. `make` runs only when no whole face is there yet. Empty when the
    // folder cannot be written.
    [[nodiscard]] QString placeMade(const QByteArray& source, const QString& recipe,
                                    const std::function<QByteArray()>& make) const;

    [[nodiscard]] const QString& folder() const { return m_folder; }
    // Where the font configuration's reading of the face at `path` is kept.
    [[nodiscard]] static QString queriesOf(const QString& path) { return path + QStringLiteral(".queries"); }

private:
    [[nodiscard]] QString write(const QString& path, const QByteArray& bytes) const;

    QString m_folder;
};

} // namespace pellavo::render
