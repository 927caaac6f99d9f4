// What a proof run adds to the running editor: the command table with its
// groups in their fixed order, the local socket and the address file. Nothing of
// it exists in an ordinary run.
#pragma once

#include "desktop/app/dev/dev_commands.h"
#include "desktop/app/dev/dev_registry.h"
#include "desktop/app/dev/proof_config.h"
#include "model/base/future.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QObject;

namespace pellavo::ox {
class BinaryMessenger;
}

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

// Whether this build measures: it was compiled with PELLAVO_BENCH set to "true",
// as optimised builds are. The measuring commands refuse in any other build, with
// devMeasureRefusal().
[[nodiscard]] bool devBuildMeasures();
// Tests turn measuring off (or on) to see both sides; none gives the build's own.
void overrideDevBuildMeasures(std::optional<bool> measures);
// "este build não mede: falta -DPELLAVO_BENCH=true"
[[nodiscard]] QString devMeasureRefusal();

// Asks the runner to keep this proof process going as an activity ("begin" on
// "pellavo/activity" with "Pellavo: build de prova"), without waiting for it.
// Answers the runner's flag: false without a runner or its channel, and false
// after a refusal, which is printed as "atividade: o runner recusou (CODE)".
model::Future<bool> beginProofActivity(ox::BinaryMessenger* runner, QObject* context);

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
