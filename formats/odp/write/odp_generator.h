// Writes a whole new ODP package from a document.
//
// A generator is made for one document and built once. Its state spans the
// package: one OdfNames for every part, the element ids of model objects,
// the media entry paths, the names of master pages and named styles, the
// theme context the colours resolve through, and the losses. Each XML part is
// built as an element tree and serialised once; the entries come back in
// package order ("mimetype" first and stored, the manifest last).
#pragma once

#include "formats/codec/document_codec.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>

namespace pellavo::model {
class Master;
enum class PlaceholderRole : uint8_t;
struct SlideGuide;
} // namespace pellavo::model

namespace pellavo::formats {

// The presentation:class of a placeholder role ("title", "outline", "page-number" ...).
[[nodiscard]] QString presentationClassForRole(model::PlaceholderRole role);

class OdpGenerator {
public:
    OdpGenerator(model::Presentation document, MediaBytes mediaBytes, std::optional<QByteArray> thumbnail,
                 std::map<QString, QString> fixedMediaPaths = {});
    ~OdpGenerator();
    OdpGenerator(const OdpGenerator&) = delete;
    OdpGenerator& operator=(const OdpGenerator&) = delete;

    [[nodiscard]] static CodecGenerated generate(const model::Presentation& document, const MediaBytes& mediaBytes,
                                                 const std::optional<QByteArray>& thumbnail = std::nullopt);
    // Runs once; throws the model's lookup errors for an inconsistent document.
    [[nodiscard]] CodecGenerated build();
    // Media id to entry path, filled by build().
    [[nodiscard]] const std::map<QString, QString>& mediaPaths() const;

    // --- Naming rules shared with the patcher ---
    [[nodiscard]] static QString ncNameOf(const QString& text);
    [[nodiscard]] static QString encodeStyleName(const QString& displayName);

    // --- Package pieces ---
    // A one-colour RGB PNG 256 pixels wide, written on zlib.
    [[nodiscard]] static QByteArray solidPng(int height, uint32_t rgb);
    [[nodiscard]] static QByteArray pngChunk(const char type[4], const QByteArray& data);
    // The height of the thumbnail of a slide size (16 ... 1024).
    [[nodiscard]] static int thumbnailHeight(int64_t width, int64_t height);
    // The manifest text for (path, media type, directory) entries in order.
    struct ManifestEntry {
        QString path;
        QString mediaType;
        bool directory = false;
    };
    [[nodiscard]] static QByteArray manifest(const std::vector<ManifestEntry>& entries);
    // The snap-line text of guides ("V2540H1") and the settings part holding it.
    [[nodiscard]] static QString snapLines(const std::vector<model::SlideGuide>& guides);
    [[nodiscard]] static QByteArray settingsXml(const std::vector<model::SlideGuide>& guides);

private:
    struct State;
    std::unique_ptr<State> m;
};

} // namespace pellavo::formats
