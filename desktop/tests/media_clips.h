// Media files for the player tests: a tone written here, and the corpus's video
// clip taken out of its deck.
#pragma once

#include <QByteArray>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QString>

namespace pellavo::desktop::apptest {

// A tone of `ms` milliseconds as 16-bit mono PCM.
inline QString writeTone(const QString& path, int ms)
{
    const int rate = 8000, samples = rate * ms / 1000;
    QByteArray pcm;
    QDataStream pcmOut(&pcm, QIODevice::WriteOnly);
    pcmOut.setByteOrder(QDataStream::LittleEndian);
    for (int i = 0; i < samples; ++i)
        pcmOut << qint16((i / 8) % 2 ? 8000 : -8000);
    QFile file(path);
    (void)file.open(QIODevice::WriteOnly);
    QDataStream out(&file);
    out.setByteOrder(QDataStream::LittleEndian);
    out.writeRawData("RIFF", 4);
    out << quint32(36 + pcm.size());
    out.writeRawData("WAVEfmt ", 8);
    out << quint32(16) << quint16(1) << quint16(1) << quint32(rate) << quint32(rate * 2) << quint16(2) << quint16(16);
    out.writeRawData("data", 4);
    out << quint32(pcm.size());
    out.writeRawData(pcm.constData(), int(pcm.size()));
    return path;
}

// The corpus deck's MP4 clip written into `folder`; empty when the corpus or unzip is absent.
inline QString corpusClip(const QString& folder)
{
    const QString deck = QStringLiteral(PELLAVO_SHARED_DATA "/pptx-corpus/features__steps__test_files__shp-movie-props.pptx");
    const QString unzip = QStandardPaths::findExecutable(QStringLiteral("unzip"));
    if (!QFileInfo::exists(deck) || unzip.isEmpty())
        return {};
    QProcess extract;
    extract.start(unzip, {QStringLiteral("-p"), deck, QStringLiteral("ppt/media/media1.mp4")});
    if (!extract.waitForFinished(30000))
        return {};
    const QString clip = QDir(folder).filePath(QStringLiteral("clip.mp4"));
    QFile out(clip);
    if (!out.open(QIODevice::WriteOnly))
        return {};
    out.write(extract.readAllStandardOutput());
    return clip;
}

} // namespace pellavo::desktop::apptest
