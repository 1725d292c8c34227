/*
 * Hashes a byte stream on a worker thread, passing it full buffers through a queue and getting
 * them back for reuse. One condition variable serves the worker's wait for work and the caller's
 * waits for a free slot and for the idle state. Bytes reach the digest in the order they were
 * added, because the one worker takes buffers oldest first and the unfilled tail is hashed after
 * it is idle.
 */
#include "crypto/background_md5.h"

#include "crypto/md5_digest.h"

#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace halvane {

namespace {

// Large enough that the hand-over costs little against hashing it, few enough to bound memory.
constexpr qsizetype kBufferSize = 256 * 1024;
constexpr size_t kBuffersInFlight = 4;

} // namespace

// The mutex guards queued, spare, inFlight and stopping. filling belongs to the calling thread,
// and md5 to the worker while inFlight is above 0.
struct BackgroundMd5::State
{
    Md5Digest md5;
    std::vector<char> filling;
    std::thread worker;
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::vector<char>> queued; // to hash, oldest first
    std::vector<std::vector<char>> spare; // hashed, for reuse
    size_t inFlight = 0; // queued or being hashed
    bool stopping = false;

    ~State()
    {
        if (worker.joinable()) {
            {
                std::lock_guard lock(mutex);
                stopping = true;
            }
            changed.notify_all();
            worker.join();
        }
    }

    void run()
    {
        std::unique_lock lock(mutex);
        for (;;) {
            changed.wait(lock, [this] { return stopping || !queued.empty(); });
            // The queue decides, not stopping, so buffers already handed over are still hashed
            // when the destructor asks for the end.
            if (queued.empty())
                return;
            std::vector<char> buffer = std::move(queued.front());
            queued.pop_front();
            lock.unlock();
            md5.addData(QByteArrayView(buffer.data(), qsizetype(buffer.size())));
            lock.lock();
            buffer.clear();
            spare.push_back(std::move(buffer));
            // Counted down after hashing, not on leaving the queue, since waitIdle reads zero as a
            // digest that is up to date.
            --inFlight;
            changed.notify_all();
        }
    }

    // Hands the filled buffer to the worker and takes an empty one, waiting while all are busy.
    void handOver()
    {
        if (!worker.joinable())
            worker = std::thread([this] { run(); });
        std::unique_lock lock(mutex);
        changed.wait(lock, [this] { return inFlight < kBuffersInFlight; });
        queued.push_back(std::move(filling));
        ++inFlight;
        if (!spare.empty()) {
            filling = std::move(spare.back());
            spare.pop_back();
        } else {
            filling = {};
        }
        lock.unlock();
        changed.notify_all();
        filling.reserve(size_t(kBufferSize));
    }

    void waitIdle()
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [this] { return inFlight == 0; });
    }
};

BackgroundMd5::BackgroundMd5()
    : m_state(std::make_unique<State>())
{ }

BackgroundMd5::~BackgroundMd5() = default;
// Only the pointer moves, so the State address that the worker's lambda captured stays valid.
BackgroundMd5::BackgroundMd5(BackgroundMd5 &&) noexcept = default;
BackgroundMd5 &BackgroundMd5::operator=(BackgroundMd5 &&) noexcept = default;

void BackgroundMd5::addData(QByteArrayView bytes)
{
    State &state = *m_state;
    while (!bytes.isEmpty()) {
        if (state.filling.capacity() == 0)
            state.filling.reserve(size_t(kBufferSize));
        const qsizetype room = kBufferSize - qsizetype(state.filling.size());
        const qsizetype n = std::min(room, bytes.size());
        state.filling.insert(state.filling.end(), bytes.data(), bytes.data() + n);
        bytes = bytes.sliced(n);
        // Adding 600000 bytes to an empty stream hands over two buffers and leaves 75712 bytes in
        // filling.
        if (qsizetype(state.filling.size()) == kBufferSize)
            state.handOver();
    }
}

QByteArray BackgroundMd5::result()
{
    State &state = *m_state;
    // The worker is idle once all is hashed, so the digest is read here without it.
    if (state.worker.joinable())
        state.waitIdle();
    state.md5.addData(QByteArrayView(state.filling.data(), qsizetype(state.filling.size())));
    state.filling.clear();
    return state.md5.result();
}

} // namespace halvane
