#pragma once

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>

#include "engine/Clock.h"
#include "sdk/bridge/EventStore.h"
#include "sdk/bridge/UploadBatch.h"
#include "sdk/bridge/UploadTransport.h"

namespace Tarn::bridge {

/// Sends the rows of the event store that were not sent yet to the analytics collector, in
/// signed gzip batches, on a thread of its own; a row is marked sent only after the
/// collector's 2xx for its batch. Owned by the desktop bridge; start, wake and stop are for
/// the owner's thread, step (without start) for a test's.
class EventUploader {
public:
    static inline const std::string TAG = "EventUploader";
    static inline const std::string BATCH_PATH = "/v1/batch";
    static constexpr const char* SIGNATURE_HEADER = "X-Ghost-Signature";
    /// Backoff after failed attempts. [Units: seconds]
    static constexpr double FIRST_RETRY_SECONDS = 1.0;
    static constexpr double MAX_RETRY_SECONDS = 300.0;
    /// New rows wait this long for others to share their batch. [Units: seconds]
    static constexpr double GATHER_SECONDS = 2.0;
    /// With nothing to send, uploads not allowed or the store unreadable, the next look comes
    /// this much later (or when woken). [Units: seconds]
    static constexpr double IDLE_SECONDS = 30.0;

    struct Options {
        std::filesystem::path storeFile;
        std::string service; ///< the collector's base address, without a trailing "/"
        std::string key;     ///< the write key; a secret
        UploadBatch::Sender sender;
        /// Asked before every batch, on the uploader's thread; empty: allowed.
        std::function<bool()> uploadsAllowed;
    };

    enum class Outcome {
        Sent,       ///< a batch was accepted
        Retry,      ///< the collector could not take it now; backing off
        KeptAside,  ///< the collector refused a batch; its rows are kept aside
        Nothing,    ///< nothing waiting
        NotAllowed, ///< uploads are not allowed now
        NoStore,    ///< the store could not be read
        NotDue,     ///< the backoff has not run out yet
    };

    /// clock: not owned, outlives the uploader; null: the machine's steady clock.
    EventUploader(Options options, std::unique_ptr<UploadTransport> transport,
                  const ghost::Clock* clock = nullptr, uint64_t seed = std::random_device{}());
    ~EventUploader();
    EventUploader(const EventUploader&) = delete;
    EventUploader& operator=(const EventUploader&) = delete;

    /// The wait after the n-th failure in a row (n >= 1): FIRST_RETRY_SECONDS doubling, capped
    /// at MAX_RETRY_SECONDS, times a jitter factor from 0.8 to 1.2 picked by unit in [0, 1).
    static double retryDelaySeconds(int failures, double unit);

    /// One attempt if one is due on the clock: at most one batch. Not while started.
    Outcome step();
    /// The clock's time of the next attempt. [Units: seconds of the clock]
    double nextAttemptAt() const { return m_nextAttempt; }
    int failuresInARow() const { return m_failures; }

    /// Runs step on the uploader's own thread until stop.
    void start();
    /// New rows were stored: they go within GATHER_SECONDS unless a backoff is running.
    void wake();
    /// Ends the thread. With drainSeconds > 0 it first keeps sending, backoff shortened, until
    /// nothing is waiting or that much real time passed. A batch still in flight is dropped
    /// unmarked and goes again next run. Returns whether nothing was left waiting.
    bool stop(double drainSeconds = 0.0);

private:
    void run();
    Outcome attempt();
    bool openStore();
    void backOff(double now);
    std::string describe(const UploadTransport::Answer& answer) const;

    Options m_options;
    std::unique_ptr<UploadTransport> m_transport;
    ghost::SystemClock m_systemClock;
    const ghost::Clock* m_clock;
    std::mt19937_64 m_random;
    std::unique_ptr<EventStore> m_store;
    /// Which file the store was opened on: a store moved aside and made anew is reopened.
    uint64_t m_storeDevice = 0;
    uint64_t m_storeInode = 0;
    double m_nextAttempt = 0.0;
    int m_failures = 0;
    /// The line that uploads are not allowed was written since they last were.
    bool m_refusalSaid = false;

    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_woken = false;
    bool m_stopping = false;
    bool m_draining = false;
    bool m_drainKicked = false;
    bool m_drained = false;
};

} // namespace Tarn::bridge
