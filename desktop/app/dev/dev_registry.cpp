/*
 * Keeps the table of named commands and serves it as line-based JSON-RPC on a local socket.
 * listen() prepares the folder and socket, accept() hooks up each client, and readFrom() cuts the
 * incoming bytes into lines for answer(), which looks the command up and encodes its result. A
 * failure inside a command travels through its future and becomes an error reply with a message
 * and a stack trace. The server only refers to the registry, so the registry must outlive it.
 */
#include "desktop/app/dev/dev_registry.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSaveFile>

#include <cxxabi.h>
#include <execinfo.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace pellavo::desktop {

namespace {

std::string registryUtf8(const QString& text)
{
    return text.toStdString();
}

// Rethrows the stored exception to sort it by type. DevError has to be caught before
// std::exception, its base, or its recorded stack would be lost; the other cases can only name the
// command and, where known, the exception type.
QString describe(std::exception_ptr error, const QString& command, QString* trace)
{
    try {
        std::rethrow_exception(error);
    } catch (const DevError& e) {
        *trace = e.trace();
        return QString::fromUtf8(e.what());
    } catch (const std::exception& e) {
        *trace = QStringLiteral("no comando ") + command + QStringLiteral(" (") + QString::fromUtf8(typeid(e).name())
                + QLatin1Char(')');
        return QString::fromUtf8(e.what());
    } catch (...) {
        *trace = QStringLiteral("no comando ") + command;
        return QStringLiteral("falha desconhecida");
    }
}

// Indent -1 keeps the reply on one line, as the protocol needs. The replace handler substitutes
// invalid UTF-8, where the default one would throw.
QByteArray encode(const DevJson& reply)
{
    return QByteArray::fromStdString(reply.dump(-1, ' ', false, DevJson::error_handler_t::replace));
}

DevJson errorReply(const DevJson& id, int code, const QString& message, const std::optional<QString>& details = {})
{
    DevJson error = {{"code", code}, {"message", registryUtf8(message)}};
    if (details)
        error["data"] = {{"details", registryUtf8(*details)}};
    return DevJson{{"jsonrpc", "2.0"}, {"id", id}, {"error", std::move(error)}};
}

} // namespace

QString currentTrace()
{
    void* frames[64];
    const int count = ::backtrace(frames, 64);
    // backtrace_symbols can return null, in which case the loop prints bare hexadecimal addresses.
    // The strings share one allocated block, so a single free releases them.
    char** symbols = ::backtrace_symbols(frames, count);
    QStringList lines;
    // The first frame is this function.
    for (int i = 1; i < count; ++i) {
        QString line = symbols ? QString::fromLocal8Bit(symbols[i]) : QString::number(quintptr(frames[i]), 16);
        // "binary(mangled+0x12) [0x...]": the function's own name reads better.
        const qsizetype open = line.indexOf(QLatin1Char('('));
        const qsizetype plus = line.indexOf(QLatin1Char('+'), open);
        // "app(_Z3foov+0x12)" becomes "app(foo()+0x12)". An entry such as "app(+0x12)" has no name
        // between the signs and stays as it is, as does a name that cannot be demangled.
        if (open >= 0 && plus > open + 1) {
            const QByteArray mangled = line.mid(open + 1, plus - open - 1).toLatin1();
            int status = 0;
            char* plain = abi::__cxa_demangle(mangled.constData(), nullptr, nullptr, &status);
            if (status == 0 && plain)
                line = line.left(open + 1) + QString::fromLatin1(plain) + line.mid(plus);
            std::free(plain);
        }
        lines << QStringLiteral("#%1 %2").arg(i - 1).arg(line);
    }
    std::free(symbols);
    return lines.join(QLatin1Char('\n'));
}

// The stack is captured in the constructor, before unwinding removes the frames that led to the
// throw.
DevError::DevError(const QString& message) : std::runtime_error(message.toStdString()), m_trace(currentTrace()) {}

QString jsonText(const DevJson& value)
{
    return QString::fromStdString(value.dump(-1, ' ', false, DevJson::error_handler_t::replace));
}

// The number 1 becomes "1" but true becomes "true", which matters to readers that compare exact
// text, such as devFlag.
QString paramText(const DevJson& value)
{
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    return jsonText(value);
}

DevJson jsonOf(const QString& text)
{
    return registryUtf8(text);
}

// No text becomes JSON null, so a caller can keep the key in its reply.
DevJson jsonOf(const std::optional<QString>& text)
{
    return text ? DevJson(registryUtf8(*text)) : DevJson(nullptr);
}

bool DevRegistry::add(const QString& name, DevCommand command)
{
    // An empty function is refused as well. The vector keeps registration order for listing and
    // the map serves lookups, so both must change together.
    if (has(name) || !command)
        return false;
    m_names.push_back(name);
    m_commands.emplace(name, std::move(command));
    return true;
}

model::Future<DevJson> DevRegistry::call(const QString& name, const DevParams& params) const
{
    // at() runs outside attempt(), so an unknown name throws straight at the caller instead of
    // failing the future. answer() checks has() first for that reason.
    const DevCommand& command = m_commands.at(name);
    return model::Future<DevJson>::attempt([&] { return command(params); });
}

DevServer::DevServer(const DevRegistry& registry, QObject* parent) : QObject(parent), m_registry(registry) {}

// rmdir only removes an empty folder, so the socket file has to go first. After a failed listen
// the socket path is empty, but the folder is still removed.
DevServer::~DevServer()
{
    if (m_server)
        m_server->close();
    if (!m_socketPath.isEmpty())
        QFile::remove(m_socketPath);
    if (!m_folder.isEmpty())
        QDir().rmdir(m_folder);
}

bool DevServer::listen()
{
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    QString folder;
    if (!runtime.isEmpty() && QDir(QString::fromLocal8Bit(runtime)).exists()) {
        folder = QString::fromLocal8Bit(runtime) + QStringLiteral("/pellavo-dev-")
                + QString::number(QCoreApplication::applicationPid());
        const QByteArray path = QFile::encodeName(folder);
        // An existing folder is reused. mkdir's mode is subject to the umask and does not touch an
        // existing folder, so chmod sets it in both cases; if either call fails, the temporary
        // folder below is tried.
        if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
            folder.clear();
        else if (::chmod(path.constData(), 0700) != 0)
            folder.clear();
    }
    if (folder.isEmpty()) {
        // mkdtemp overwrites the X's in place, hence the writable buffer, and creates the folder
        // with mode 0700.
        QByteArray pattern = QFile::encodeName(QDir::tempPath() + QStringLiteral("/pellavo-dev-XXXXXX"));
        if (char* made = ::mkdtemp(pattern.data()))
            folder = QFile::decodeName(made);
    }
    if (folder.isEmpty()) {
        qWarning().noquote() << QStringLiteral("prova: sem pasta para o soquete");
        return false;
    }
    m_folder = folder;
    m_socketPath = folder + QStringLiteral("/dev.sock");
    // Binding to a path that already exists fails, so a leftover socket file is removed first.
    QFile::remove(m_socketPath);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_socketPath)) {
        qWarning().noquote() << QStringLiteral("prova: o soquete não abriu (") + m_server->errorString()
                + QLatin1Char(')');
        // An empty path makes address() empty and writeAddressFile() refuse, while m_folder stays
        // set for the destructor.
        m_socketPath.clear();
        return false;
    }
    ::chmod(QFile::encodeName(m_socketPath).constData(), 0600);
    connect(m_server, &QLocalServer::newConnection, this, &DevServer::accept);
    return true;
}

QString DevServer::address() const
{
    return m_socketPath.isEmpty() ? QString() : QStringLiteral("unix:") + m_socketPath;
}

bool DevServer::writeAddressFile(const QString& folder) const
{
    if (m_socketPath.isEmpty())
        return false;
    QSaveFile file(folder + QStringLiteral("/vmservice.txt"));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // Permissions are set on the temporary file before the address is written, so the text never
    // sits there under wider ones. A failed write makes commit() return false.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(address().toUtf8());
    return file.commit();
}

void DevServer::accept()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readFrom(socket); });
    }
}

void DevServer::readFrom(QLocalSocket* socket)
{
    // An unfinished line waits in a property of its own socket, so the fragments of different
    // clients never mix.
    QByteArray buffer = socket->property("pellavoBuffer").toByteArray() + socket->readAll();
    qsizetype end = 0;
    while ((end = buffer.indexOf('\n')) >= 0) {
        const QByteArray line = buffer.left(end);
        buffer.remove(0, end + 1);
        if (line.size() > kMaxLine) {
            socket->disconnectFromServer();
            return;
        }
        if (line.trimmed().isEmpty())
            continue;
        // A command may finish after its client has left, so the socket is held weakly and checked
        // before writing. Replies go out in order of completion, not of request; the id tells a
        // client which is which.
        QPointer<QLocalSocket> to(socket);
        answer(line).whenDone(this, [to](const model::Future<QByteArray>& reply) {
            if (to && to->state() == QLocalSocket::ConnectedState && reply.value())
                to->write(*reply.value() + '\n');
        });
    }
    // The loop only measures finished lines; this bounds one that never ends. Exactly 1,048,576
    // bytes still pass.
    if (buffer.size() > kMaxLine) {
        socket->disconnectFromServer();
        return;
    }
    socket->setProperty("pellavoBuffer", buffer);
}

model::Future<QByteArray> DevServer::answer(const QByteArray& line)
{
    const DevJson request = DevJson::parse(line.constData(), line.constData() + line.size(), nullptr, false);
    if (request.is_discarded())
        return model::Future<QByteArray>::ready(encode(errorReply(nullptr, -32700, QStringLiteral("JSON inválido"))));
    if (!request.is_object() || !request.contains("method") || !request["method"].is_string())
        return model::Future<QByteArray>::ready(encode(errorReply(nullptr, -32600, QStringLiteral("pedido inválido"))));
    // A request without an id is still run and answered, with a null id.
    const DevJson id = request.value("id", DevJson(nullptr));
    const QString method = QString::fromStdString(request["method"].get<std::string>());
    if (method == u"listExtensions") {
        DevJson names = DevJson::array();
        for (const QString& name : m_registry.names())
            names.push_back(registryUtf8(QLatin1String(kDevPrefix) + name));
        return model::Future<QByteArray>::ready(
            encode(DevJson{{"jsonrpc", "2.0"}, {"id", id}, {"result", {{"extensions", std::move(names)}}}}));
    }
    // "ext.pellavo.dev.diagrama" gives "diagrama". A method without the prefix leaves the name
    // empty and is reported as unknown, even if a command has that bare name.
    const QString name = method.startsWith(QLatin1String(kDevPrefix)) ? method.mid(qsizetype(strlen(kDevPrefix)))
                                                                       : QString();
    if (name.isEmpty() || !m_registry.has(name))
        return model::Future<QByteArray>::ready(
            encode(errorReply(id, -32601, QStringLiteral("método desconhecido: ") + method)));
    DevParams params;
    // Missing or non-object params are not an error: the command runs with an empty map.
    if (auto it = request.find("params"); it != request.end() && it->is_object()) {
        for (auto p = it->begin(); p != it->end(); ++p)
            params[QString::fromStdString(p.key())] = paramText(p.value());
    }
    model::Promise<QByteArray> reply;
    // Both branches complete the promise with encoded text, so a failed command still gives its
    // client a reply line.
    m_registry.call(name, params).whenDone(this, [reply, id, name](const model::Future<DevJson>& done) mutable {
        if (auto error = done.error()) {
            QString trace;
            const QString text = describe(error, name, &trace);
            reply.complete(encode(errorReply(id, kCommandFailed, text, text + QLatin1Char('\n') + trace)));
            return;
        }
        reply.complete(encode(DevJson{{"jsonrpc", "2.0"}, {"id", id}, {"result", *done.value()}}));
    });
    return reply.future();
}

} // namespace pellavo::desktop
