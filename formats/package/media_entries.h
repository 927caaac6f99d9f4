// Recognising the audio and video entries of a package by their bytes.
//
// probe() streams one entry through a fixed 1 MiB read buffer: its size and
// CRC-32 are checked, its SHA-256 computed, its format recognised from the
// first 4096 bytes, and the top-level boxes of an ISO base media file walked
// for the handler types of its tracks, so that an MPEG-4 file holding sound
// only is told apart from one with pictures whatever its brand says. The
// entry is never held whole; an entry that is not recognised stops being read
// after its first 4096 bytes. formatOf() gives the same answer for bytes
// already in memory.
#pragma once

#include "model/media/media_entry_probe.h"
#include "model/media/media_format.h"

#include <QByteArrayView>
#include <QStringView>

#include <optional>

namespace pellavo::formats {

class Package;

class MediaEntries {
public:
    // The probe of the named entry (Package::entry), with the entry's stored
    // name, or nothing: no such entry, a folder, a size of 0 or above 1 GiB or
    // the package's entry limit, a broken expansion rule, a bad local header, a
    // read or inflation failure, more or fewer bytes than declared, a CRC-32
    // mismatch, or a format that is not audio or video. Never throws.
    [[nodiscard]] static std::optional<model::MediaEntryProbe> probe(const Package& package, QStringView name);

    // The format of bytes held in memory, recognised as probe() does, or nothing.
    [[nodiscard]] static std::optional<model::MediaFormat> formatOf(QByteArrayView bytes);
    // The same as a container (mp4 and m4a told apart by their tracks).
    [[nodiscard]] static std::optional<model::MediaContainer> containerOf(QByteArrayView bytes);
};

} // namespace pellavo::formats
