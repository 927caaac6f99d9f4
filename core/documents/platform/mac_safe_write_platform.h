// Safe replacement through the macOS file manager, reached at run time.
//
// The temporary file goes into an item-replacement folder that the system
// makes for the destination ("NSIRD_..."), and an existing destination is
// replaced by the file manager's replace call, its permission bits restored
// afterwards. The object runtime and Foundation are opened with dlopen and
// messaged through objc_msgSend; no Apple header is needed to build this. On
// systems without them the bridge never loads, writers use the POSIX platform,
// and every operation of this class fails with "a troca do sistema não está
// disponível".
#pragma once

#include "formats/package/safe_write.h"

#include <QString>
#include <QStringList>

namespace pellavo::core {

class MacSafeWritePlatform final : public formats::SafeWritePlatform {
public:
    // "<item-replacement folder>/.~<name>.pellavo-part"
    [[nodiscard]] QString partPathFor(const QString& destination) const override;
    void flush(const QString& path) const override;
    void copyMetadata(const QString& from, const QString& to) const override;
    void replace(const QString& temporary, const QString& destination) const override;
    void replaceUnsynced(const QString& temporary, const QString& destination) const override;
    void syncFolder(const QString& folder) const override;

    static const MacSafeWritePlatform instance;
};

// Whether the Foundation bridge loads in this process (tried once, remembered).
[[nodiscard]] bool foundationBridgeLoads();

// The platform a writer uses: the macOS one when the bridge loaded on the
// interface side (`nativeSafeWrite`), the POSIX one otherwise.
[[nodiscard]] const formats::SafeWritePlatform& safeWritePlatform(bool nativeSafeWrite);

// Whether the last non-empty segment of the path begins with "NSIRD_".
[[nodiscard]] bool isSandboxTemp(const QString& path);
// Removes the temporary's folder when it is an existing item-replacement
// folder; false only when the removal failed.
bool removeSandboxTempOf(const QString& temporary);
// In the macOS sandbox (APP_SANDBOX_CONTAINER_ID set): the item-replacement
// folders left in "<temp>/TemporaryItems". Empty outside the sandbox.
[[nodiscard]] QStringList sandboxLeftovers();
// The folder in which the save journal may remove item-replacement folders:
// "<temp>/TemporaryItems" in the sandbox; empty outside it.
[[nodiscard]] QStringList sandboxReplacementFolders();

} // namespace pellavo::core
