// What a proof run adds to the running editor: the command table with its
// groups in their fixed order, the local socket and the address file. Nothing of
// it exists in an ordinary run.
#pragma once

#include "desktop/app/dev/dev_commands.h"
#include "desktop/app/dev/dev_registry.h"
#include "desktop/app/dev/proof_config.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace pellavo::desktop {

// Where each command group stands in the command table; the core group is first
// and registers itself. Groups are registered in this order whatever order they
// were added in, so a listing of the commands reads the same in every run.
enum class DevGroup {
    editorBench = 2,
    slidePanel,
    objects,
    charts,
    diagrams,
    shapesImages,
    themes,
    fonts,
    tables,
    transitions,
    morph,
    accessibility,
    masters,
    media,
    pdfImport,
    presenter,
    animations,
    animationBench,
    presenterWindows,
    perf,
};

class DevMode {
public:
    DevMode(const ProofConfig& config, DevCommands::Services services);
    ~DevMode();

    // Registers the groups, listens and writes "vmservice.txt"; a socket that does
    // not open is printed and the run goes on without it.
    void start();
    // A further command group, registered in start() at its place in the table.
    void addGroup(DevGroup group, std::function<bool(DevRegistry&)> registerInto);

    [[nodiscard]] DevRegistry& registry() { return m_registry; }
    [[nodiscard]] DevCommands& commands() { return *m_commands; }
    [[nodiscard]] DevServer& server() { return *m_server; }

private:
    ProofConfig m_config;
    DevRegistry m_registry;
    std::unique_ptr<DevCommands> m_commands;
    std::unique_ptr<DevServer> m_server;
    std::vector<std::pair<DevGroup, std::function<bool(DevRegistry&)>>> m_groups;
};

// Whether this build measures: the benches that write reports refuse without it.
[[nodiscard]] bool devBuildMeasures();

// How a second launch of a bench run ended, appended as one line to the proof
// folder's "segunda-instancia.txt".
enum class SmokeSecondInstance { delivered, noAnswer, tookTheLock };
[[nodiscard]] QString nameOf(SmokeSecondInstance outcome);
// The exit status of each outcome: 0, 3 and 4.
[[nodiscard]] int exitCodeOf(SmokeSecondInstance outcome);
// "entregue à principal; saindo", "a principal não respondeu em 3 s", "a segunda instância pegou a trava".
[[nodiscard]] QString reportTextOf(SmokeSecondInstance outcome);
void reportSecondInstance(const ProofConfig& config, SmokeSecondInstance outcome);

} // namespace pellavo::desktop
