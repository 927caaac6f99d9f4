/*
 * Carries file calls between the program and its runner over one named channel, in both
 * directions. An incoming "opened" call becomes the opened signal, while takeOpened asks the
 * runner for paths and completes with an empty list when there is no runner or the call fails. The
 * invoke method instead returns the runner's reply directly and reports a refusal by throwing.
 */
#include "desktop/shared/desktop_files_channel.h"

#include "desktop/shared/runner_call.h"
#include "ox_kit/channel/method_channel.h"
#include "render/pictures/picture_decoder.h"

#include <QDebug>

namespace pellavo::desktop {

namespace {
const QString kFiles = QStringLiteral("pellavo/files");
}

QVariant ChannelFilesMethods::invoke(const QString& method, const QVariantMap& arguments)
{
    try {
        return callRunnerNow(m_runner, kFiles, method, arguments);
    } catch (const ox::ChannelError& refusal) {
        // Code and message are kept, so callers handle the core library's error type without
        // knowing the channel's. Exceptions not derived from ChannelError pass through unchanged.
        throw core::FilesPlatformError(refusal.code, refusal.message);
    }
}

DesktopFilesChannel::DesktopFilesChannel(ox::BinaryMessenger* runner, ox::BinaryMessenger* incoming, QObject* parent)
    : QObject(parent)
    , m_runner(runner)
    , m_incoming(incoming ? incoming : &ox::BinaryMessenger::shared())
{
    // The handler captures this, so the destructor must clear it on the same messenger; otherwise
    // a later call would reach a destroyed object.
    ox::MethodChannel(kFiles, m_incoming).setMethodCallHandler([this](const ox::MethodCall& call) {
        if (call.method == QLatin1String("opened") && call.arguments.typeId() == QMetaType::QVariantList) {
            QStringList paths;
            for (const QVariant& item : call.arguments.toList()) {
                if (item.typeId() == QMetaType::QString)
                    paths << item.toString();
            }
            emit opened(paths);
        }
        // Other methods, and "opened" without a list, also get this empty reply and not an error.
        return model::Future<QVariant>::ready(QVariant());
    });
}

DesktopFilesChannel::~DesktopFilesChannel()
{
    ox::MethodChannel(kFiles, m_incoming).setMethodCallHandler({});
}

model::Future<QStringList> DesktopFilesChannel::takeOpened()
{
    auto print = [](std::exception_ptr error) {
        qWarning().noquote() << QStringLiteral("arquivos: o canal não respondeu (")
                + render::PictureDecoder::errorTypeName(error) + QLatin1Char(')');
    };
    if (!m_runner) {
        // A missing runner is logged in the same form as a failed call.
        print(std::make_exception_ptr(ox::ChannelNotImplemented(QStringLiteral("takeOpened"))));
        return model::Future<QStringList>::ready({});
    }
    model::Promise<QStringList> out;
    ox::MethodChannel(kFiles, m_runner)
        .invokeMethod(this, QStringLiteral("takeOpened"))
        .whenDone(this, [out, print](const model::Future<QVariant>& reply) mutable {
            QStringList paths;
            if (auto error = reply.error()) {
                print(error);
            } else {
                // The value is read only after the error was ruled out; items that are not strings
                // are skipped.
                for (const QVariant& item : reply.value()->toList()) {
                    if (item.typeId() == QMetaType::QString)
                        paths << item.toString();
                }
            }
            out.complete(paths);
        });
    return out.future();
}

} // namespace pellavo::desktop
