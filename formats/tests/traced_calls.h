// The system calls of a process run under `strace -f -o LOG`, read back from
// its log in the order they ended. Threads interleave: a call cut by another
// thread's line ("<unfinished ...>", then "<... name resumed>") is joined, and
// starts on its first line and ends on its last. strace pads a short line so
// that its result stands in one column; the padding is taken out, so every
// call reads "name(arguments) = result" however it was cut.
#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QRegularExpression>
#include <QString>

#include <vector>

namespace pellavo::testing {

struct TracedCall {
    QString thread;
    QString text; // "fsync(5) = 0"
    qsizetype start = 0; // the log's line it began on
    qsizetype end = 0;   // and the one it ended on
};

inline std::vector<TracedCall> tracedCallsOf(const QByteArray& log)
{
    static const QRegularExpression line(QStringLiteral("^(\\d+) +(.*)$"));
    static const QRegularExpression resumed(QStringLiteral("^<\\.\\.\\. \\w+ resumed>(.*)$"));
    static const QRegularExpression padding(QStringLiteral("\\) +="));
    static const QLatin1StringView unfinished(" <unfinished ...>");
    QMap<QString, TracedCall> pending; // by thread
    std::vector<TracedCall> calls;
    const QList<QByteArray> lines = log.split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const auto m = line.match(QString::fromUtf8(lines[i]));
        if (!m.hasMatch())
            continue;
        const QString thread = m.captured(1);
        const QString body = m.captured(2);
        TracedCall call{thread, body, i, i};
        if (body.endsWith(unfinished)) {
            pending[thread] = TracedCall{thread, body.chopped(unfinished.size()), i, i};
            continue;
        }
        if (const auto r = resumed.match(body); r.hasMatch() && pending.contains(thread)) {
            call = pending.take(thread);
            call.text += r.captured(1);
            call.end = i;
        }
        call.text.replace(padding, QStringLiteral(") ="));
        calls.push_back(std::move(call));
    }
    return calls;
}

} // namespace pellavo::testing
