// A proof run: `pellavo --proof DIR [--bench] [FILES]`. Only such a run reads the
// developer settings of the environment, installs the stand-ins that drive the
// program without dialogs, and answers commands on its local socket.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace pellavo::ox {
enum class OxTargetPlatform;
}

namespace pellavo::desktop {

struct ProofConfig {
    QString folder; // absolute, created

    [[nodiscard]] QString openFolder() const { return folder + QStringLiteral("/abrir"); }
    [[nodiscard]] QString saveFolder() const { return folder + QStringLiteral("/salvar"); }
    [[nodiscard]] QString printFolder() const { return folder + QStringLiteral("/exportados"); }
    // The smoke route's files to open, when the folder exists.
    [[nodiscard]] std::optional<QString> walkFolder() const;
};

struct ProofRun {
    std::optional<ProofConfig> config;
    // "--bench", honoured only beside "--proof".
    bool bench = false;

    [[nodiscard]] bool active() const { return config.has_value(); }

    // Reads "--proof DIR" and "--bench"; makes DIR absolute and creates it with
    // its fixed sub-folders. A "--proof" without a folder is no proof run.
    [[nodiscard]] static ProofRun fromArguments(const QStringList& arguments);
};

// The platform a proof run's views take instead of the host's ("PELLAVO_PLATFORM"):
// "macos", "windows" or "linux" in any case; anything else is none.
[[nodiscard]] std::optional<ox::OxTargetPlatform> proofTargetPlatform(const QString& setting);

// Whether this process is a proof run; set once at start-up.
[[nodiscard]] bool proofRunActive();
void setProofRunActive(bool on);

} // namespace pellavo::desktop
