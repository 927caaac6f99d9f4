// SHA-256 digests of media bytes.
//
// Media items name their bytes by digest: two items with equal digests hold the
// same bytes. The system's crypto library computes the digest; a built-in
// implementation of the same algorithm serves whenever that library refuses
// (for example a crypto policy that disables the algorithm at run time), so a
// digest is always produced and is the same either way.
#pragma once

#include <QByteArrayView>
#include <QString>

#include <optional>

namespace pellavo::model {

// The digest of all the bytes as 64 lower-case hexadecimal characters.
// Reads the bytes once; allocates only the result. Never fails.
[[nodiscard]] QString sha256Hex(QByteArrayView bytes);

// The two implementations behind sha256Hex, for tests and benchmarks.
// The system one answers nullopt when the crypto library fails.
[[nodiscard]] std::optional<QString> sha256HexSystem(QByteArrayView bytes);
[[nodiscard]] QString sha256HexBuiltIn(QByteArrayView bytes);

} // namespace pellavo::model
