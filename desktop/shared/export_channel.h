// The library's side of the runner's "pellavo/export": printing a finished PDF
// (through the print dialog, or in proof runs into a file without one) and showing
// an exported file in its folder. No failure of the channel escapes the ports.
#pragma once

#include "core/export/export_options.h"
#include "model/base/future.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace pellavo::ox {
class BinaryMessenger;
}

namespace pellavo::desktop {

class ExportChannel {
public:
    explicit ExportChannel(ox::BinaryMessenger* runner) : m_runner(runner) {}

    // A map reply as it came; any other reply r is {"ok": r is true}. Fails with the
    // channel's failures.
    [[nodiscard]] model::Future<QVariantMap> printPdf(const QByteArray& pdf, const QString& jobName, double width,
                                                      double height, const std::optional<QString>& toFile = {});
    // A missing reply counts as false; fails with the channel's failures.
    [[nodiscard]] model::Future<bool> reveal(const QString& path);

private:
    ox::BinaryMessenger* m_runner;
    QObject m_context;
};

// Prints through the runner's print dialog.
class MacPrintPort final : public core::PrintPort {
public:
    explicit MacPrintPort(ExportChannel& channel) : m_channel(channel) {}
    [[nodiscard]] core::PrintRoute route() const override { return core::PrintRoute::systemDialog; }
    [[nodiscard]] model::Future<core::PrintResult> print(const QByteArray& pdf, const QString& jobName, double pageWidthPt,
                                                         double pageHeightPt) override;

private:
    ExportChannel& m_channel;
    QObject m_context;
};

// Proof runs print into "impresso-<milliseconds>.pdf" in their output folder and
// keep what the runner answered.
class ProofPrintPort final : public core::PrintPort {
public:
    ProofPrintPort(QString folder, ExportChannel& channel) : m_folder(std::move(folder)), m_channel(channel) {}
    [[nodiscard]] core::PrintRoute route() const override { return core::PrintRoute::toFile; }
    [[nodiscard]] model::Future<core::PrintResult> print(const QByteArray& pdf, const QString& jobName, double pageWidthPt,
                                                         double pageHeightPt) override;
    // The reply with "path" and "pdfBytes", or {"ok": false, "error"}; none before the first print.
    [[nodiscard]] const std::optional<QVariantMap>& last() const { return m_last; }

private:
    QString m_folder;
    ExportChannel& m_channel;
    std::optional<QVariantMap> m_last;
    QObject m_context;
};

class FileRevealer {
public:
    virtual ~FileRevealer() = default;
    // Never fails: a failure answers false.
    [[nodiscard]] virtual model::Future<bool> reveal(const QString& path) = 0;
};

class SystemFileRevealer final : public FileRevealer {
public:
    explicit SystemFileRevealer(ExportChannel& channel) : m_channel(channel) {}
    [[nodiscard]] model::Future<bool> reveal(const QString& path) override;

private:
    ExportChannel& m_channel;
    QObject m_context;
};

} // namespace pellavo::desktop
