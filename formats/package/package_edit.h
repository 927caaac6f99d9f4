// The changes a save makes to an opened package, and their commit.
//
// A PackageEdit never touches its package: it records which entries get new
// content, which are left out and which are added, and plans the saved file
// from that. Everything the edit leaves alone is planned as a raw copy of the
// package's compressed bytes, so an untouched entry reaches the new file byte
// for byte and is never inflated or deflated again. The package must stay open
// until the plan has been written (copied entries read from it).
#pragma once

#include "formats/zip/zip_writer.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>
#include <optional>
#include <cstdint>
#include <set>
#include <utility>
#include <vector>

namespace pellavo::formats {

class ByteSink;
class Package;
class XmlPart;

// A package ready to be written as one archive: what a safe write takes. The
// entries read from the package they copy while being written.
struct PackageCommit {
    std::vector<PlannedEntry> entries;

    // ZipWriter::write of the entries into the sink; throws what it throws.
    std::vector<WrittenEntry> writeTo(ByteSink& sink, const std::function<void(int)>& afterEntry = {}) const;
};

class PackageEdit {
public:
    struct AddedEntry {
        QString name;
        QByteArray bytes;
        bool store = false;

        bool operator==(const AddedEntry&) const = default;
    };

    // An empty edit of the package, which must outlive the edit.
    explicit PackageEdit(const Package& package) : m_package(&package) {}

    [[nodiscard]] const Package& package() const { return *m_package; }

    // The content the entry would have if the edit were written now; nothing
    // when the package has no such entry or the edit removes it. Added entries
    // are not looked at. Read failures of the package pass through.
    [[nodiscard]] std::optional<QByteArray> bytesOf(QStringView name) const;
    // The stored name of a package entry (exact name first, then, in an OPC
    // package, the name apart from letter case). std::invalid_argument
    // "não existe no pacote" when there is none.
    [[nodiscard]] QString existingName(QStringView name) const;

    // Byte stretches [from, to) of new content, in increasing order.
    using Stretches = std::vector<std::pair<int64_t, int64_t>>;

    // New content for an existing entry; replacing a removed entry brings it back.
    void replace(QStringView name, QByteArray bytes);
    // New content of which the stretches `kept` are copied unchanged from the
    // entry as the package holds it, each stretch a whole element of the part
    // (so every attribute inside lies wholly inside). Checks of what the edit
    // changed may pass over them.
    void replace(QStringView name, QByteArray bytes, Stretches kept);
    // Leaves an existing entry out of the saved package.
    void remove(QStringView name);
    // A new entry. PackageRejected unsafeName, or duplicateName when the package
    // has the name (and the edit does not remove it) or it was added already;
    // the edit is unchanged then.
    void add(const QString& name, QByteArray bytes, bool store = false);
    // Drops every added record of that name.
    void discard(QStringView name);
    // Writes the part's bytes back when its document holds a change.
    void putXml(const XmlPart& part);

    [[nodiscard]] bool isEmpty() const { return m_replacedOrder.isEmpty() && m_removed.empty() && m_added.empty(); }
    // Replaced entries by stored name, and their order of first replacement.
    [[nodiscard]] const QStringList& replacedNames() const { return m_replacedOrder; }
    [[nodiscard]] std::optional<QByteArray> replacement(const QString& actualName) const;
    // The kept stretches of a replaced entry (null when none were given).
    [[nodiscard]] const Stretches* keptStretches(const QString& actualName) const;
    [[nodiscard]] std::set<QString> removedNames() const { return m_removed; }
    [[nodiscard]] bool removes(const QString& actualName) const { return m_removed.count(actualName) != 0; }
    [[nodiscard]] QStringList addedNames() const;
    [[nodiscard]] const std::vector<AddedEntry>& added() const { return m_added; }

    // The planned entries of the edited package, in central-directory order:
    // untouched entries copied, replaced ones as new entries (stored exactly
    // when the package stored them), added ones after them in the order added.
    // An ODF package keeps "mimetype" first and stored (rewritten when it was
    // not so), and keeps its manifest last when it was last. Replaced and added
    // entries carry the time of planning. Planning changes nothing; reads of
    // the package's mimetype may fail as the package's reads do.
    [[nodiscard]] std::vector<PlannedEntry> plan() const;
    // The plan, as what the safe writer takes.
    [[nodiscard]] PackageCommit commit() const { return PackageCommit{plan()}; }

private:
    const Package* m_package;
    QHash<QString, QByteArray> m_replaced;
    QHash<QString, Stretches> m_kept;
    QStringList m_replacedOrder;
    std::set<QString> m_removed;
    std::vector<AddedEntry> m_added;
};

} // namespace pellavo::formats
