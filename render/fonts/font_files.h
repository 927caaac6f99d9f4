// Font files on disk: the SFNT container (one face, or a collection of up to 512),
// one face rebuilt as a standalone font, and the probe that records what the system
// font scan needs of a face. Only the bytes needed are read: the probe never loads a
// whole file. Runs inside background workers.
#pragma once

#include "render/fonts/font_family.h"
#include "render/fonts/open_type_reader.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <vector>

namespace pellavo::render {

// The file system refused to resolve, open or read a file.
class FontFileError : public std::runtime_error {
public:
    explicit FontFileError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

class FileFontReader {
public:
    // Opens for reading; throws FontFileError when it cannot.
    explicit FileFontReader(const QString& path);

    [[nodiscard]] int64_t length() const { return m_length; }
    // Throws FontFormatError "o pedaço sai do arquivo" for a range outside the file,
    // "o arquivo acabou antes" when the file yields fewer bytes than asked.
    [[nodiscard]] QByteArray read(int64_t offset, int64_t length);

private:
    QFile m_file;
    int64_t m_length = 0;
};

struct SfntTable {
    QString tag;
    uint32_t offset = 0;
    uint32_t length = 0;

    bool operator==(const SfntTable&) const = default;
    [[nodiscard]] QString toString() const; // "SfntTable(head, 44, 54)"
};

struct SfntFace {
    int index = 0;
    uint32_t version = 0;
    std::map<QString, SfntTable> tables;
    bool inCollection = false;
};

class Sfnt {
public:
    [[nodiscard]] static std::vector<SfntFace> faces(FileFontReader& reader);
    [[nodiscard]] static SfntFace face(FileFontReader& reader, int64_t offset, int index, bool inCollection);
    [[nodiscard]] static int64_t faceSize(const SfntFace& face);
    // The whole file for a single face; a collection's face rebuilt with its tables
    // in tag order, each 4-byte aligned, with checksums.
    [[nodiscard]] static QByteArray faceBytes(FileFontReader& reader, const SfntFace& face);
};

struct SystemFontFace {
    QString path;
    int index = 0;
    QString family;
    QString legacyFamily;
    QString style;
    std::optional<QString> fullName;
    std::optional<QString> postScriptName;
    int weight = 400;
    int width = 5;
    bool italic = false;
    bool boldFlag = false;
    bool trueTypeOutlines = false;
    bool cffOutlines = false;
    bool variable = false;
    bool colour = false;
    bool unicodeCmap = false;
    bool symbolCmap = false;
    uint16_t embeddingFlags = 0;
    FontCategory category = FontCategory::sans;
    int64_t size = 0;

    bool operator==(const SystemFontFace&) const = default;
    // "SystemFontFace(Family / Bold, 700 itálico, /path#0)"
    [[nodiscard]] QString toString() const;
};

// Name ids 1, 2, 4, 6, 16 and 17 of a name table, chosen by platform preference.
[[nodiscard]] std::map<int, QString> readNameRecords(const QByteArray& table);

// What the scan records of one face; throws FontFormatError.
[[nodiscard]] SystemFontFace probeFontFace(FileFontReader& reader, const SfntFace& face, const QString& path);

} // namespace pellavo::render
