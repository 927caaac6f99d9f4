// Proof that a file just written reads back as the document meant to be saved.
//
// The safe writer hands the temporary file to the check before it replaces
// the destination: the file is read back with the reader of its format and
// compared with the expected presentation on coarse, format-independent facts
// (counts, types, texts, table and chart contents, effects, transitions and
// notes). Ids, styles, positions and formatting are not compared, so any
// faithful writer passes. Any difference throws SaveCheckMismatch.
#pragma once

#include "model/document/presentation.h"

#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <string>
#include <vector>

namespace pellavo::formats {

class Package;
struct CodecReadBack;

// The differences found, in the order found, at most six; each reads
// "<subject>: <expected> ≠ <read back>", e.g. "slide 1: o número de objetos: 3 ≠ 2".
class SaveCheckMismatch : public std::exception {
public:
    explicit SaveCheckMismatch(QStringList mismatches);

    [[nodiscard]] const QStringList& mismatches() const { return m_mismatches; }
    // "SaveCheckMismatch(2)"
    [[nodiscard]] QString toString() const;
    // The text form and the mismatches, one per line, UTF-8.
    [[nodiscard]] const char* what() const noexcept override { return m_what.c_str(); }

private:
    QStringList m_mismatches;
    std::string m_what;
};

class SaveCheck {
public:
    // Reads a package back into a presentation with the reader of its format
    // (PPTX for OPC, ODP for ODF), without cancellation; throws what the
    // reader throws.
    using ReadBack = std::function<model::Presentation(Package&)>;

    // Whether a package holding "pellavo-prova.json" skips the check: only in
    // proof runs, whose test decks carry that marker. Off unless start-up turns
    // it on.
    [[nodiscard]] static bool honoursProofMarker();
    static void setHonoursProofMarker(bool on);

    // Whether the check passes over the package (a proof run's marked deck).
    [[nodiscard]] static bool exempts(const Package& package);

    // Returns when the package reads back as expected (or is exempt); throws
    // SaveCheckMismatch otherwise. Reader failures pass through. The caller
    // opens and closes the package; the check changes neither it nor expected.
    static void run(Package& package, const model::Presentation& expected, const ReadBack& readBack);
    // The same for a read back that may leave slides out, or read masters
    // only in outline: those are counted in their places and not compared.
    using PartialReadBack = std::function<CodecReadBack(Package&)>;
    static void run(Package& package, const model::Presentation& expected, const PartialReadBack& readBack);

    // The mismatch texts of expected against read back, at most six. The
    // expected slides at the positions `leftOut` names (ascending) have no
    // counterpart in readBack; the masters at the positions `mastersLeftOut`
    // names are counted in their places, their objects not compared.
    [[nodiscard]] static QStringList compare(const model::Presentation& expected,
                                             const model::Presentation& readBack,
                                             const std::vector<size_t>& leftOut = {},
                                             const std::vector<size_t>& mastersLeftOut = {});
};

} // namespace pellavo::formats
