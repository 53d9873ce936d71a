/*
 * Sends waiting store rows to a collector as gzipped, signed batches and marks them by the answer:
 * sent, kept aside, or left waiting for a retry with backoff. One attempt() handles at most one
 * batch and sets m_nextAttempt; step() runs it on the caller's thread, run() on the background
 * thread between start() and stop(). The mutex guards the wake, drain and stop flags, but
 * attempt() uses the store, failure count and next-attempt time without it, so step() must not run
 * beside the thread.
 */
#include "sdk/bridge/EventUploader.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>
#include <vector>

#include "engine/Gzip.h"
#include "engine/Hmac.h"
#include "engine/Log.h"

namespace Tarn::bridge {

namespace {

void logLine(ghost::Severity severity, const std::string& message) {
    ghost::Log::write(severity, EventUploader::TAG + " " + message);
}

bool isSuccess(long status) {
    return status >= 200 && status < 300;
}

/// A refusal that sending the same batch again would only repeat.
bool isRefusal(long status) {
    // 408 (request timeout) and 429 (too many requests) can pass with time, so they take the
    // backoff path, as do 5xx answers and status 0.
    return status >= 400 && status < 500 && status != 408 && status != 429;
}

} // namespace

// A clock passed in is held by pointer and must outlive the uploader; null selects the uploader's
// own.
EventUploader::EventUploader(Options options, std::unique_ptr<UploadTransport> transport,
                             const ghost::Clock* clock, uint64_t seed)
    : m_options(std::move(options)), m_transport(std::move(transport)),
      m_clock(clock ? clock : &m_systemClock), m_random(seed) {}

// Destroying a std::thread that is still joinable would terminate the program, so the thread is
// joined first.
EventUploader::~EventUploader() {
    stop();
}

double EventUploader::retryDelaySeconds(int failures, double unit) {
    if (failures < 1) return 0.0;
    // Past 2^9 the cap holds anyway; the exponent stays small so the power cannot overflow.
    const double base =
        std::min(FIRST_RETRY_SECONDS * std::pow(2.0, std::min(failures - 1, 16)), MAX_RETRY_SECONDS);
    // The factor runs from 0.8 to 1.2: the third failure gives 4 times the first delay, then 3.2
    // to 4.8 times it, unless the cap cuts in.
    const double jitter = 0.8 + 0.4 * std::clamp(unit, 0.0, 1.0);
    return std::min(base * jitter, MAX_RETRY_SECONDS);
}

EventUploader::Outcome EventUploader::step() {
    if (m_clock->monotonicSeconds() < m_nextAttempt) return Outcome::NotDue;
    return attempt();
}

bool EventUploader::openStore() {
    struct stat info {};
    if (::stat(m_options.storeFile.c_str(), &info) != 0) {
        m_store.reset();
        return false;
    }
    const auto device = static_cast<uint64_t>(info.st_dev);
    const auto inode = static_cast<uint64_t>(info.st_ino);
    // An open handle follows the old file even after another takes its path, as when a damaged
    // store is moved aside. Comparing device and inode notices that and reopens.
    if (m_store && m_store->isOpen() && device == m_storeDevice && inode == m_storeInode) return true;
    m_store = std::make_unique<EventStore>(m_options.storeFile, EventStore::DEFAULT_KEEP,
                                           EventStore::Access::Upload);
    if (!m_store->isOpen()) {
        m_store.reset();
        return false;
    }
    m_storeDevice = device;
    m_storeInode = inode;
    return true;
}

// Takes m_mutex itself, so the caller must not hold it.
void EventUploader::backOff(double now) {
    ++m_failures;
    double delay = retryDelaySeconds(m_failures, std::uniform_real_distribution<double>(0.0, 1.0)(m_random));
    {
        std::lock_guard lock(m_mutex);
        // At the end of a run only a few seconds are left: try again soon rather than not at all.
        if (m_draining) delay = std::min(delay, FIRST_RETRY_SECONDS);
    }
    m_nextAttempt = now + delay;
}

std::string EventUploader::describe(const UploadTransport::Answer& answer) const {
    if (answer.status == 0) return answer.error.empty() ? std::string("no answer") : answer.error;
    return "HTTP " + std::to_string(answer.status);
}

EventUploader::Outcome EventUploader::attempt() {
    double now = m_clock->monotonicSeconds();
    if (m_options.uploadsAllowed && !m_options.uploadsAllowed()) {
        if (!m_refusalSaid)
            logLine(ghost::Severity::Message,
                    "uploads are not allowed (the player said no to analytics); events stay local");
        m_refusalSaid = true;
        m_nextAttempt = now + IDLE_SECONDS;
        return Outcome::NotAllowed;
    }
    m_refusalSaid = false;
    if (!openStore()) {
        m_nextAttempt = now + IDLE_SECONDS;
        return Outcome::NoStore;
    }

    std::vector<EventStore::Event> rows = m_store->waiting(0, UploadBatch::MAX_EVENTS);
    // A row the collector would refuse is kept aside alone, so it cannot take a batch with it.
    int64_t refused = 0;
    std::erase_if(rows, [&](const EventStore::Event& row) {
        if (UploadBatch::fitsCollector(row)) return false;
        // A failed mark returns -1 and counts as 0. The row still leaves this batch, and stays
        // waiting in the store for a later attempt to find.
        refused += std::max<int64_t>(m_store->markUploaded(row.id, row.id, EventStore::KEPT_ASIDE), 0);
        return true;
    });
    if (refused > 0)
        logLine(ghost::Severity::Warning,
                "kept aside " + std::to_string(refused) +
                    " events whose name or parameters are longer than the collector takes");

    const UploadBatch batch = UploadBatch::build(rows, m_options.sender);
    if (batch.count == 0) {
        m_nextAttempt = now + IDLE_SECONDS;
        return refused > 0 ? Outcome::KeptAside : Outcome::Nothing;
    }
    const auto body = ghost::gzipCompress(batch.json);
    if (!body) {
        logLine(ghost::Severity::Error, "could not compress a batch; trying again later");
        backOff(now);
        return Outcome::Retry;
    }
    // The signature covers the compressed bytes that are posted, not the JSON, so the body must
    // not change after this.
    std::vector<std::string> headers = {
        "Content-Type: application/json",
        "Content-Encoding: gzip",
        std::string(SIGNATURE_HEADER) + ": sha256=" + ghost::hmacSha256Hex(m_options.key, *body),
    };
    const auto cancelled = [this] {
        std::lock_guard lock(m_mutex);
        return m_stopping;
    };
    const UploadTransport::Answer answer =
        m_transport->post(m_options.service + BATCH_PATH, *body, std::move(headers), cancelled);
    // The post may have taken long, so the next attempt is timed from its end.
    now = m_clock->monotonicSeconds();

    if (isSuccess(answer.status)) {
        // Only waiting rows in the id range change: for a batch of 5, 7 and 8 with row 6 already
        // kept aside, marking 5 to 8 leaves 6 as it is.
        if (m_store->markUploaded(batch.firstId, batch.lastId, EventStore::SENT) < 0) {
            // The collector has the rows; sending them again only adds duplicates it drops.
            backOff(now);
            return Outcome::Retry;
        }
        if (m_failures > 0) logLine(ghost::Severity::Message, "the collector takes batches again");
        m_failures = 0;
        // Due again at once, so a backlog goes out batch after batch without idling.
        m_nextAttempt = now;
        return Outcome::Sent;
    }
    if (isRefusal(answer.status)) {
        const int64_t aside = m_store->markUploaded(batch.firstId, batch.lastId, EventStore::KEPT_ASIDE);
        logLine(ghost::Severity::Warning, "the collector refused a batch of " + std::to_string(batch.count) +
                                              " events (" + describe(answer) + "); kept aside " +
                                              std::to_string(std::max<int64_t>(aside, 0)) +
                                              " events, not sent again");
        m_failures = 0;
        m_nextAttempt = now;
        return Outcome::KeptAside;
    }
    // One line when a streak of failures begins, not one per attempt while the collector is down.
    if (m_failures == 0 && !cancelled())
        logLine(ghost::Severity::Warning, "could not send a batch of " + std::to_string(batch.count) +
                                              " events (" + describe(answer) +
                                              "); trying again with backoff");
    backOff(now);
    return Outcome::Retry;
}

void EventUploader::start() {
    if (m_thread.joinable()) return;
    logLine(ghost::Severity::Message,
            "uploading to " + m_options.service + BATCH_PATH + " as install " + m_options.sender.installId);
    m_thread = std::thread([this] { run(); });
}

void EventUploader::wake() {
    {
        std::lock_guard lock(m_mutex);
        // Set under the mutex, so the wake cannot slip between run()'s check of the flag and its
        // wait.
        m_woken = true;
    }
    m_changed.notify_all();
}

void EventUploader::run() {
    std::unique_lock lock(m_mutex);
    while (!m_stopping) {
        const double now = m_clock->monotonicSeconds();
        // Happens once per drain: it overrides any idle or backoff wait, while later failures in
        // the drain keep their own delay.
        if (m_draining && !m_drainKicked) {
            m_drainKicked = true;
            m_nextAttempt = now;
        }
        if (m_woken) {
            m_woken = false;
            // A wake never shortens a backoff. Otherwise min only moves the attempt earlier, so a
            // stream of wakes cannot keep postponing it, and the gather time lets several events
            // share a batch.
            if (m_failures == 0)
                m_nextAttempt = std::min(m_nextAttempt, now + (m_draining ? 0.0 : GATHER_SECONDS));
        }
        if (now >= m_nextAttempt) {
            // attempt() locks this mutex in backOff() and in the cancel check, so holding it here
            // would deadlock; wake() and stop() would also block during a post.
            lock.unlock();
            const Outcome outcome = attempt();
            lock.lock();
            const bool done =
                outcome == Outcome::Nothing || outcome == Outcome::NotAllowed || outcome == Outcome::NoStore;
            // Sent, KeptAside and Retry do not end the drain, since rows may still be waiting.
            if (m_draining && done) {
                m_drained = true;
                m_changed.notify_all();
            }
            continue;
        }
        const auto wait = std::chrono::duration<double>(m_nextAttempt - now);
        // The m_drainKicked test keeps the predicate from staying true through the whole drain,
        // which would make the loop spin instead of waiting.
        m_changed.wait_for(lock, wait,
                           [this] { return m_stopping || m_woken || (m_draining && !m_drainKicked); });
    }
}

// True means an attempt during the drain had nothing left to do, which includes uploads not
// allowed or no store. Without a running thread, or when the time runs out, it returns false.
bool EventUploader::stop(double drainSeconds) {
    if (!m_thread.joinable()) return false;
    std::unique_lock lock(m_mutex);
    bool drained = false;
    if (drainSeconds > 0.0) {
        m_draining = true;
        m_changed.notify_all();
        drained = m_changed.wait_for(lock, std::chrono::duration<double>(drainSeconds),
                                     [this] { return m_drained; });
    }
    m_stopping = true;
    // run() needs the mutex to see m_stopping and leave its loop, so joining with it held would
    // hang.
    lock.unlock();
    m_changed.notify_all();
    m_thread.join();
    return drained;
}

} // namespace Tarn::bridge
