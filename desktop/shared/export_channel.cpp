/*
 * Asks the runner to print a PDF or show a file, and turns its loosely typed replies into print
 * results and flags. ExportChannel makes the calls and brings each reply into one shape; the two
 * print ports and the revealer build on it. Each of those returns the future of a promise and
 * completes it from the reply handler, with failed or false when the channel reports an error.
 * They hold the ExportChannel by reference, so it has to outlive them.
 */
#include "desktop/shared/export_channel.h"

#include "engine/stage/presentation_session.h"
#include "ox_kit/channel/method_channel.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFileInfo>

namespace pellavo::desktop {

namespace {
const QString kExport = QStringLiteral("pellavo/export");
}

model::Future<QVariantMap> ExportChannel::printPdf(const QByteArray& pdf, const QString& jobName, double width,
                                                   double height, const std::optional<QString>& toFile)
{
    QVariantMap args{{QStringLiteral("pdf"), pdf},
                     {QStringLiteral("jobName"), jobName},
                     {QStringLiteral("width"), width},
                     {QStringLiteral("height"), height}};
    // Left out when there is no path, so a print through the dialog carries no "toFile" key at
    // all.
    if (toFile)
        args.insert(QStringLiteral("toFile"), *toFile);
    return ox::MethodChannel(kExport, m_runner)
        .invokeMethod(&m_context, QStringLiteral("printPdf"), args)
        .then(&m_context, [](const QVariant& reply) {
            if (reply.typeId() == QMetaType::QVariantMap)
                return reply.toMap();
            // The type is checked first because QVariant converts loosely: the number 1 would pass
            // toBool, yet here it gives {"ok": false}, as a null reply does.
            return QVariantMap{{QStringLiteral("ok"), reply.typeId() == QMetaType::Bool && reply.toBool()}};
        });
}

model::Future<bool> ExportChannel::reveal(const QString& path)
{
    return ox::MethodChannel(kExport, m_runner)
        .invokeMethod(&m_context, QStringLiteral("reveal"), QVariantMap{{QStringLiteral("path"), path}})
        .then(&m_context, [](const QVariant& reply) { return reply.typeId() == QMetaType::Bool && reply.toBool(); });
}

model::Future<core::PrintResult> MacPrintPort::print(const QByteArray& pdf, const QString& jobName, double pageWidthPt,
                                                     double pageHeightPt)
{
    model::Promise<core::PrintResult> out;
    m_channel.printPdf(pdf, jobName, pageWidthPt, pageHeightPt)
        .whenDone(&m_context, [out](const model::Future<QVariantMap>& reply) mutable {
            if (const auto error = reply.error()) {
                qWarning().noquote() << QStringLiteral("imprimir: o canal falhou (") + engine::errorTypeName(error)
                        + QLatin1Char(')');
                out.complete(core::PrintResult::failed);
                return;
            }
            const QVariantMap map = *reply.value(); // value() answers a copy
            const QString result = map.value(QStringLiteral("result")).toString();
            // "result" decides before "ok": {"result": "cancelled", "ok": true} is cancelled. A
            // bare true arrives as {"ok": true} and counts as sent; an empty map is failed.
            if (result == QLatin1String("printed"))
                out.complete(core::PrintResult::sent);
            else if (result == QLatin1String("cancelled"))
                out.complete(core::PrintResult::cancelled);
            else if (map.value(QStringLiteral("ok")) == QVariant(true))
                out.complete(core::PrintResult::sent);
            else
                out.complete(core::PrintResult::failed);
        });
    return out.future();
}

model::Future<core::PrintResult> ProofPrintPort::print(const QByteArray& pdf, const QString& jobName, double pageWidthPt,
                                                       double pageHeightPt)
{
    model::Promise<core::PrintResult> out;
    // A folder that cannot be made, or an exception thrown while the call is set up, ends in the
    // catch below, so the caller still gets a future.
    try {
        if (!QDir().mkpath(m_folder))
            throw std::runtime_error("the output folder could not be made");
        const QString path = m_folder + QStringLiteral("/impresso-")
                + QString::number(QDateTime::currentMSecsSinceEpoch()) + QStringLiteral(".pdf");
        // Taken now so that the handler carries a number and not the document's bytes.
        const qlonglong size = pdf.size();
        m_channel.printPdf(pdf, jobName, pageWidthPt, pageHeightPt, path)
            .whenDone(&m_context, [this, out, path, size](const model::Future<QVariantMap>& reply) mutable {
                if (const auto error = reply.error()) {
                    m_last = QVariantMap{{QStringLiteral("ok"), false},
                                         {QStringLiteral("error"), engine::errorTypeName(error)}};
                    out.complete(core::PrintResult::failed);
                    return;
                }
                QVariantMap last = *reply.value();
                last.insert(QStringLiteral("path"), path);
                last.insert(QStringLiteral("pdfBytes"), size);
                // Stored before the promise completes, so code that reacts to the result finds
                // this print in last().
                m_last = last;
                // The runner's word is not enough: {"ok": true} with no file at the path gives
                // failed, while last() still shows the "ok" it sent.
                const bool ok = last.value(QStringLiteral("ok")) == QVariant(true) && QFileInfo(path).isFile();
                out.complete(ok ? core::PrintResult::sent : core::PrintResult::failed);
            });
    } catch (...) {
        m_last = QVariantMap{{QStringLiteral("ok"), false},
                             {QStringLiteral("error"), engine::errorTypeName(std::current_exception())}};
        out.complete(core::PrintResult::failed);
    }
    return out.future();
}

model::Future<bool> SystemFileRevealer::reveal(const QString& path)
{
    model::Promise<bool> out;
    m_channel.reveal(path).whenDone(&m_context, [out](const model::Future<bool>& reply) mutable {
        if (const auto error = reply.error()) {
            qWarning().noquote() << QStringLiteral("mostrar na pasta: não abriu (") + engine::errorTypeName(error)
                    + QLatin1Char(')');
            out.complete(false);
            return;
        }
        // False here is the runner's own answer; unlike an error it leaves no warning.
        out.complete(*reply.value());
    });
    return out.future();
}

} // namespace pellavo::desktop
