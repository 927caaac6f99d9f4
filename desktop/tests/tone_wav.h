// A short sound written in code, for tests that insert audio.
#pragma once

#include <QByteArray>
#include <QDataStream>

namespace pellavo::desktop::apptest {

// A mono 16-bit WAV at 8 kHz: `samples` samples of a square wave.
inline QByteArray toneWav(int samples = 2000)
{
    QByteArray out;
    QDataStream s(&out, QIODevice::WriteOnly);
    s.setByteOrder(QDataStream::LittleEndian);
    s.writeRawData("RIFF", 4);
    s << quint32(36 + samples * 2);
    s.writeRawData("WAVEfmt ", 8);
    s << quint32(16) << quint16(1) << quint16(1) << quint32(8000) << quint32(16000) << quint16(2) << quint16(16);
    s.writeRawData("data", 4);
    s << quint32(samples * 2);
    for (int i = 0; i < samples; ++i)
        s << qint16((i % 40) < 20 ? 6000 : -6000);
    return out;
}

} // namespace pellavo::desktop::apptest
