// A proof run of the program for the drivers under bench/: started on data folders
// of its own, its commands called through the local socket it names.
#pragma once

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <nlohmann/json.hpp>

#include <map>
#include <string>

namespace bench_proof {

using Json = nlohmann::ordered_json;

struct ProofRun {
    QProcess process;
    QLocalSocket socket;
    int id = 0;

    // The program with "--proof proof", its XDG folders inside `home`, and the
    // settings of `extra` unless the environment has them; waits up to 60 s for
    // its socket.
    bool start(const QTemporaryDir& home, const QString& proof, const std::map<QString, QString>& extra = {})
    {
        QDir().mkpath(proof);
        QFile::remove(proof + "/vmservice.txt");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR"})
            env.insert(name, home.filePath(QString::fromLatin1(name)));
        for (const auto& [name, value] : extra) {
            if (!env.contains(name))
                env.insert(name, value);
        }
        QDir().mkpath(home.filePath("XDG_RUNTIME_DIR"));
        QFile::setPermissions(home.filePath("XDG_RUNTIME_DIR"), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                                    | QFileDevice::ExeOwner);
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QStringLiteral(PELLAVO_PROGRAM), {"--proof", proof});
        if (!process.waitForStarted())
            return false;
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 60000) {
            QFile f(proof + "/vmservice.txt");
            if (f.open(QIODevice::ReadOnly)) {
                const QString address = QString::fromUtf8(f.readAll());
                if (address.startsWith("unix:")) {
                    socket.connectToServer(address.mid(5));
                    return socket.waitForConnected(5000);
                }
            }
            QThread::msleep(20);
        }
        return false;
    }
    // The command's result, the error reply as it came, or null once the run is gone.
    Json call(const std::string& name, const Json& params = Json::object())
    {
        const Json request = {{"jsonrpc", "2.0"}, {"id", ++id}, {"method", "ext.pellavo.dev." + name}, {"params", params}};
        socket.write(QByteArray::fromStdString(request.dump()) + "\n");
        socket.flush();
        while (socket.state() == QLocalSocket::ConnectedState) {
            if (!socket.canReadLine()) {
                socket.waitForReadyRead(50);
                continue;
            }
            const Json reply = Json::parse(socket.readLine().toStdString());
            if (reply.value("id", -1) == id)
                return reply.value("result", reply);
        }
        return Json();
    }
    void stop()
    {
        process.kill();
        process.waitForFinished(10000);
    }
};

} // namespace bench_proof
