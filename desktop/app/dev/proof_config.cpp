/*
 * Turns the command line into a proof run's settings and holds the process-wide flag that says
 * such a run is on. Parsing does not raise the flag: until setProofRunActive is called,
 * proofRunActive answers false.
 */
#include "desktop/app/dev/proof_config.h"

#include "ox_kit/theme/ox_theme.h"

#include <QDir>
#include <QFileInfo>

#include <atomic>

namespace pellavo::desktop {

namespace {
std::atomic<bool> g_proofRun{false};
}

bool proofRunActive()
{
    return g_proofRun.load();
}

void setProofRunActive(bool on)
{
    g_proofRun.store(on);
}

std::optional<QString> ProofConfig::walkFolder() const
{
    const QString walk = folder + QStringLiteral("/passeio");
    return QFileInfo(walk).isDir() ? std::optional<QString>(walk) : std::nullopt;
}

std::optional<ox::OxTargetPlatform> proofTargetPlatform(const QString& setting)
{
    const QString name = setting.toLower();
    if (name == u"macos")
        return ox::OxTargetPlatform::macOS;
    if (name == u"windows")
        return ox::OxTargetPlatform::windows;
    if (name == u"linux")
        return ox::OxTargetPlatform::linuxDesktop;
    return std::nullopt;
}

ProofRun ProofRun::fromArguments(const QStringList& arguments)
{
    ProofRun run;
    bool bench = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == u"--bench")
            bench = true;
        // A next word that starts with a dash is an option and not the folder, so "--proof
        // --bench" gives no proof run. The first folder found wins over a later "--proof".
        if (arguments[i] == u"--proof" && i + 1 < arguments.size() && !arguments[i + 1].startsWith(u'-')
            && !run.config) {
            const QString folder = QDir::cleanPath(QFileInfo(arguments[i + 1]).absoluteFilePath());
            run.config = ProofConfig{folder};
        }
    }
    // Without a folder nothing is created on disk, and a "--bench" that was seen is dropped.
    if (!run.config)
        return run;
    QDir dir;
    const ProofConfig& config = *run.config;
    for (const QString& path : {config.folder, config.openFolder(), config.saveFolder(), config.printFolder()})
        dir.mkpath(path);
    run.bench = bench;
    return run;
}

} // namespace pellavo::desktop
