// startup_handover [RUNS]
//
// A second launch handed over to a running instance: starts `startup_drive hold`
// on a fresh XDG_DATA_HOME, then launches `startup_drive send FILE` RUNS times
// (20 by default) and prints the milliseconds from each launch to its exit on
// the acknowledgement: median, fastest and slowest. The goal is a median under
// 300 ms (the inbox looks every 250 ms).
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));

    QProcess holder;
    holder.setProcessEnvironment(env);
    holder.start(QStringLiteral(PELLAVO_STARTUP_DRIVE), {QStringLiteral("hold"), QStringLiteral("600")});
    if (!holder.waitForReadyRead(10000) || !holder.readLine().startsWith("held")) {
        std::fprintf(stderr, "the holder did not take the lock\n");
        return 1;
    }
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QProcess sender;
        sender.setProcessEnvironment(env);
        QElapsedTimer clock;
        clock.start();
        sender.start(QStringLiteral(PELLAVO_STARTUP_DRIVE),
                     {QStringLiteral("send"), QStringLiteral("/tmp/deck%1.pptx").arg(i)});
        if (!sender.waitForFinished(10000) || !sender.readAllStandardOutput().startsWith("acknowledged")) {
            std::fprintf(stderr, "run %d was not acknowledged\n", i + 1);
            return 1;
        }
        times.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    holder.kill();
    holder.waitForFinished();
    std::vector<double> sorted = times;
    std::sort(sorted.begin(), sorted.end());
    const double median = runs % 2 ? sorted[runs / 2] : (sorted[runs / 2 - 1] + sorted[runs / 2]) / 2;
    std::printf("launch to acknowledgement, %d runs: median %.1f ms, fastest %.1f ms, slowest %.1f ms (goal: median "
                "under 300 ms)\n",
                runs, median, sorted.front(), sorted.back());
    return 0;
}
