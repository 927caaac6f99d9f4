// Streaming SHA-256 digests of packages, files and media.
//
// Digests are always 64 lower-case hexadecimal characters. newSha256() uses
// the system's crypto library and falls back to the model's built-in
// implementation when that library refuses the algorithm; both give the same
// digest. Whole byte arrays are digested with model::sha256Hex.
#pragma once

#include <QByteArrayView>
#include <QString>

#include <memory>
#include <optional>

namespace pellavo::formats {

// One digest, fed in pieces. A sink is used once: after hexDigest() it is
// closed and add() or hexDigest() throw std::logic_error("fechado").
class Sha256Sink {
public:
    virtual ~Sha256Sink() = default;
    virtual void add(QByteArrayView bytes) = 0;
    [[nodiscard]] virtual QString hexDigest() = 0;
};

// A fresh sink: the crypto library's when it can digest, else the built-in.
[[nodiscard]] std::unique_ptr<Sha256Sink> newSha256();
// A fresh sink on the built-in implementation, whatever the crypto library says.
[[nodiscard]] std::unique_ptr<Sha256Sink> newBuiltInSha256();

// The digest of a file's content, read in 1 MiB pieces through one buffer.
// File errors throw std::system_error.
[[nodiscard]] QString sha256OfFile(const QString& path);
// sha256OfFile, or nothing on any error.
[[nodiscard]] std::optional<QString> digestOrNull(const QString& path);

} // namespace pellavo::formats
