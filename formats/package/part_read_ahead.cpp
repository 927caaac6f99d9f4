#include "formats/package/part_read_ahead.h"

#include "formats/package/package.h"
#include "model/base/worker_pool.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

namespace pellavo::formats {

namespace {

enum : int { kQueued = 0, kRunning = 1, kDone = 2, kTaken = 3 };

// Helpers kept between reads: a deck of a few slides is read in a millisecond
// or two, about what making three threads and waiting for them to run costs.
// Enough for two reads at once; a helper that starts late finds the reader
// has done its parts.
model::WorkerPool& helperPool()
{
    static model::WorkerPool* const pool = new model::WorkerPool(QStringLiteral("pellavo.readahead"), 6, 30000);
    return *pool;
}

} // namespace

struct PartReadAhead::Job {
    bool relationships = false;
    QString name;
    const ZipEntry* entry = nullptr;
    std::atomic<int> state{kQueued};
    std::atomic<bool> wanted{false}; // the reader waits for it
    std::optional<XmlPart> xml;
    std::unique_ptr<PreparedPart> prepared;
    Relationships read;
    std::exception_ptr error;
};

class PartReadAhead::State {
public:
    explicit State(const Package& package) : m_package(package) {}

    std::vector<std::unique_ptr<Job>> jobs;
    PartReadAhead::Preparation preparation; // set before the helpers start

    // A helper's loop: the queue in order, each job claimed by whoever comes
    // first. Nothing once the read-ahead is let go, however late it starts.
    void work()
    {
        {
            const std::lock_guard lock(m_mutex);
            if (m_stop.load(std::memory_order_relaxed))
                return;
            ++m_helpers;
        }
        loop();
        {
            const std::lock_guard lock(m_mutex);
            --m_helpers;
        }
        m_done.notify_all();
    }

    // Stops the helpers and waits for those still reading.
    void stop()
    {
        std::unique_lock lock(m_mutex);
        m_stop.store(true, std::memory_order_relaxed);
        m_done.wait(lock, [this] { return m_helpers == 0; });
    }

    // The reader's side: the job done, by itself when nobody started it yet
    // (unprepared: the reader's own walk does that work right after).
    Job& finished(size_t at);

private:
    void loop()
    {
        for (;;) {
            const size_t at = m_next.fetch_add(1, std::memory_order_relaxed);
            if (at >= jobs.size() || m_stop.load(std::memory_order_relaxed))
                return;
            Job& job = *jobs[at];
            int queued = kQueued;
            if (job.state.compare_exchange_strong(queued, kRunning, std::memory_order_acq_rel))
                run(job, [&job] { return job.wanted.load(std::memory_order_relaxed); });
        }
    }

    // Parses the job's part, then prepares it until `enough` answers true;
    // without `enough` it is not prepared.
    void run(Job& job, const std::function<bool()>& enough) noexcept
    {
        try {
            if (job.relationships)
                job.read.list = m_package.opc()->readRelationships(job.name, job.read.issues);
            else
                job.xml.emplace(m_package.parseXmlEntry(*job.entry));
        } catch (...) {
            job.error = std::current_exception();
        }
        if (enough && job.xml && preparation) {
            try {
                job.prepared = preparation(*job.xml, enough);
            } catch (...) {
                // Nothing prepared: the reader works it out itself.
                job.prepared.reset();
            }
        }
        {
            const std::lock_guard lock(m_mutex);
            job.state.store(kDone, std::memory_order_release);
        }
        m_done.notify_all();
    }

    const Package& m_package;
    std::atomic<size_t> m_next{0};
    std::atomic<bool> m_stop{false};
    int m_helpers = 0; // under m_mutex
    std::mutex m_mutex;
    std::condition_variable m_done;
};

PartReadAhead::Job& PartReadAhead::State::finished(size_t at)
{
    Job& job = *jobs[at];
    int queued = kQueued;
    if (job.state.compare_exchange_strong(queued, kRunning, std::memory_order_acq_rel)) {
        run(job, {});
        return job;
    }
    // A helper has it: have it hand the part over as soon as it is parsed, and
    // read what comes next in the queue meanwhile, as a helper would, preparing
    // it only until the part waited for is done.
    job.wanted.store(true, std::memory_order_relaxed);
    while (job.state.load(std::memory_order_acquire) == kRunning) {
        const size_t next = m_next.fetch_add(1, std::memory_order_relaxed);
        if (next >= jobs.size())
            break;
        Job& other = *jobs[next];
        int waiting = kQueued;
        if (other.state.compare_exchange_strong(waiting, kRunning, std::memory_order_acq_rel))
            run(other, [&job] { return job.state.load(std::memory_order_acquire) != kRunning; });
    }
    std::unique_lock lock(m_mutex);
    m_done.wait(lock, [&job] { return job.state.load(std::memory_order_acquire) != kRunning; });
    return job;
}

PartReadAhead::PartReadAhead(Package& package) : m_package(package), m_state(std::make_shared<State>(package))
{
}

PartReadAhead::~PartReadAhead()
{
    m_state->stop();
    // No helper reads the jobs any more; what they hold goes here, with the
    // package still open, not with the last helper to let the state go.
    m_state->jobs.clear();
}

void PartReadAhead::addXml(const QString& entryName)
{
    if (m_xmlJobs.contains(entryName))
        return;
    const ZipEntry* entry = m_package.entry(entryName);
    if (!entry)
        return;
    auto job = std::make_unique<Job>();
    job->name = entryName;
    job->entry = entry;
    m_xmlJobs.insert(entryName, m_state->jobs.size());
    m_state->jobs.push_back(std::move(job));
}

void PartReadAhead::addRelationships(const QString& part)
{
    if (!m_package.opc() || m_relationshipJobs.contains(part))
        return;
    auto job = std::make_unique<Job>();
    job->relationships = true;
    job->name = part;
    m_relationshipJobs.insert(part, m_state->jobs.size());
    m_state->jobs.push_back(std::move(job));
}

void PartReadAhead::addReadRelationships(const QString& part, OpcRelationships list, std::vector<PackageIssue> issues)
{
    if (!m_package.opc() || m_relationshipJobs.contains(part))
        return;
    auto job = std::make_unique<Job>();
    job->relationships = true;
    job->name = part;
    job->read.list = std::move(list);
    job->read.issues = std::move(issues);
    job->state.store(kDone, std::memory_order_relaxed); // before any helper sees the queue
    m_relationshipJobs.insert(part, m_state->jobs.size());
    m_state->jobs.push_back(std::move(job));
}

void PartReadAhead::start(int threads)
{
    threads = std::min<int>(threads, int(m_state->jobs.size()));
    if (threads <= 0)
        return;
    m_state->preparation = m_preparation;
    // Waking a helper costs the waker a few microseconds: the reader wakes the
    // first, which wakes the others before it reads, so the reader goes on
    // with its own parts sooner. The state is each helper's too: one the pool
    // runs only after the read ended finds it stopped. Without a pool the
    // reader reads it all itself.
    (void)helperPool().start([state = m_state, others = threads - 1] {
        for (int i = 0; i < others; ++i)
            if (!helperPool().start([state] { state->work(); }))
                break;
        state->work();
    });
}

int PartReadAhead::helperCount(int wanted)
{
    // Asked once: the system answers from a file it reads every time.
    static const int cores = int(std::thread::hardware_concurrency());
    return std::clamp(cores - 1, 0, wanted);
}

const OpcRelationships* PartReadAhead::relationshipsReadSoFar(const QString& part) const
{
    const auto found = m_relationshipJobs.constFind(part);
    if (found == m_relationshipJobs.cend())
        return nullptr;
    const Job& job = *m_state->jobs[*found];
    if (job.state.load(std::memory_order_acquire) != kDone || job.error)
        return nullptr;
    return &job.read.list;
}

PartReadAhead::Job* PartReadAhead::take(const QHash<QString, size_t>& jobs, const QString& name)
{
    const auto found = jobs.constFind(name);
    if (found == jobs.cend() || m_state->jobs[*found]->state.load(std::memory_order_acquire) == kTaken)
        return nullptr;
    Job& job = m_state->finished(*found);
    job.state.store(kTaken, std::memory_order_relaxed);
    if (job.error)
        std::rethrow_exception(std::exchange(job.error, nullptr));
    return &job;
}

XmlPart PartReadAhead::readXml(const QString& entryName, std::unique_ptr<PreparedPart>* prepared)
{
    if (!m_xmlJobs.contains(entryName))
        m_unqueuedXml.append(entryName);
    Job* job = take(m_xmlJobs, entryName);
    if (!job || !job->xml)
        return m_package.readXml(entryName);
    XmlPart part = std::move(*job->xml);
    job->xml.reset();
    if (prepared)
        *prepared = std::move(job->prepared);
    job->prepared.reset();
    return m_package.adoptXml(std::move(part));
}

const OpcRelationships& PartReadAhead::relationships(const QString& part)
{
    const OpcPackageInfo* opc = m_package.opc();
    std::vector<PackageIssue>& issues = m_package.issues();
    if (opc->hasCachedRelationships(part))
        return opc->relationships(part, &issues);
    if (!m_relationshipJobs.contains(part))
        m_unqueuedRelationships.append(part);
    Job* job = take(m_relationshipJobs, part);
    if (!job)
        return opc->relationships(part, &issues);
    // As a read in place records them: a cut text once, then each relationship's problem.
    for (PackageIssue& issue : job->read.issues) {
        if (issue.kind == PackageIssueKind::xmlTextCut)
            addIssueOnce(issues, std::move(issue));
        else
            issues.push_back(std::move(issue));
    }
    return opc->cacheRelationships(part, std::move(job->read.list));
}

} // namespace pellavo::formats
