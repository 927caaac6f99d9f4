// XML parts and relationships read ahead on helper threads.
//
// A reader that knows which parts it will come to (the slides of a deck, in
// list order) queues them here and goes on with what comes first; helper
// threads inflate and parse the queued entries meanwhile, touching the
// package only through its const reads, which are safe on any thread while it
// is open. When the reader reaches a part it takes the result (or does the
// read itself, should no helper have started it yet) and records the package
// issues the read found then, in the order a read in place records them: the
// package's issue list and relationship cache are only ever touched by the
// reader's own thread. A queued part nobody takes is dropped with the
// read-ahead, whose destructor waits for the reads under way. The helpers are
// threads of a pool kept for the process, which every read shares.
//
// A reader may also hand a preparation, run on the helper that parsed a part
// right after the parse: what it works out of the tree alone comes to the
// reader with the part, so that the reader's own walk over the part only
// looks it up.
#pragma once

#include "formats/package/opc_package.h"
#include "formats/xml/xml_part.h"
#include "formats/zip/package_problem.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace pellavo::formats {

class Package;

// What a preparation made of one part; the reader knows its kind.
class PreparedPart {
public:
    virtual ~PreparedPart() = default;
};

class PartReadAhead {
public:
    explicit PartReadAhead(Package& package);
    ~PartReadAhead();
    PartReadAhead(const PartReadAhead&) = delete;
    PartReadAhead& operator=(const PartReadAhead&) = delete;

    // Queues the XML entry of that stored name, which the package holds and
    // tells to be XML; a name queued before is ignored. Only before start().
    void addXml(const QString& entryName);
    // Queues the relationships of that part (OPC packages only).
    void addRelationships(const QString& part);
    // Hands over the relationships of that part as the reader read them
    // already (OpcPackageInfo::readRelationships, with the issues it found):
    // no helper reads them again, and relationships(part) takes them as it
    // takes those a helper read. A part queued before is ignored.
    void addReadRelationships(const QString& part, OpcRelationships list, std::vector<PackageIssue> issues);
    // What to work out of each XML part a helper parses, on that helper:
    // it reads the tree only (it may be any tree the queue holds, on any
    // helper), answers none for a part it has nothing for, and must not
    // throw. Once `enough` answers true the reader waits for that part, or
    // for the one it let this preparation wait: the preparation then hands
    // over what it has at once, so that it never holds the reader up by more
    // than a step. Only before start().
    using Preparation = std::function<std::unique_ptr<PreparedPart>(const XmlPart&, const std::function<bool()>& enough)>;
    void prepareWith(Preparation preparation) { m_preparation = std::move(preparation); }
    // Starts up to `threads` helpers on the queue, in the order it was filled.
    void start(int threads);

    // Package::readXml(entryName), from the read done ahead when the entry
    // was queued (waiting for it, or reading it here should no helper have
    // started it), the package's issues recorded as the read in place
    // records them; what the read threw is thrown here.
    // When `prepared` is given it gets what the preparation made of the part,
    // none when the part was parsed here or the preparation had nothing.
    [[nodiscard]] XmlPart readXml(const QString& entryName, std::unique_ptr<PreparedPart>* prepared = nullptr);
    // OpcPackageInfo::relationships(part, &issues) in the same way.
    [[nodiscard]] const OpcRelationships& relationships(const QString& part);

    // The relationships of that part as a helper (or the reader) read them,
    // when they are read and not yet taken; none while they are still queued
    // or being read. They stay to be taken: their problems are recorded only
    // then.
    [[nodiscard]] const OpcRelationships* relationshipsReadSoFar(const QString& part) const;

    // Helpers to ask for on this machine: none on a single core.
    [[nodiscard]] static int helperCount(int wanted);

    // The entries and the parts' relationships asked for that were never
    // queued, in the order asked: each was read in place, on the reader's
    // thread.
    [[nodiscard]] const QStringList& unqueuedXml() const { return m_unqueuedXml; }
    [[nodiscard]] const QStringList& unqueuedRelationships() const { return m_unqueuedRelationships; }

private:
    struct Relationships {
        OpcRelationships list;
        std::vector<PackageIssue> issues;
    };
    struct Job;
    class State;

    // The queued job of that name, done, and marked taken; none when there
    // is none or it was taken before.
    Job* take(const QHash<QString, size_t>& jobs, const QString& name);

    Package& m_package;
    QHash<QString, size_t> m_xmlJobs;
    QHash<QString, size_t> m_relationshipJobs;
    QStringList m_unqueuedXml;
    QStringList m_unqueuedRelationships;
    Preparation m_preparation;
    // Shared with the helpers; the destructor waits for those still reading.
    std::shared_ptr<State> m_state;
};

} // namespace pellavo::formats
