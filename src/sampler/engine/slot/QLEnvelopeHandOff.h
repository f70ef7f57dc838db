#pragma once

#include <atomic>
#include <memory>

class QLEnvelope;

/**
    Hands a new curve from the message thread to the audio thread without a lock and without
    freeing anything on the audio thread.

    `post` (message thread) publishes a curve with one atomic exchange; `commit` (audio thread)
    takes it with one atomic exchange and swaps it into the live pointer. The curve it replaced is
    parked in a retire slot, and the message thread lets it go on its next `post` or `collect`; a
    commit waits for the next block while the previous replaced curve is still parked, so the
    audio thread never holds the last reference of a curve.
*/
class QLEnvelopeHandOff
{
public:
    using Curve = std::shared_ptr<QLEnvelope>;

    QLEnvelopeHandOff() = default;
    ~QLEnvelopeHandOff();

    /** Message thread: the curve the audio side takes over at its next commit. */
    void post (Curve curve);
    /** Message thread: frees the curve the last commit replaced, if any. */
    void collect();
    /** Audio thread: when a curve was posted, it becomes `live`; returns true then. */
    bool commit (Curve& live) noexcept;

    bool hasPending() const noexcept  { return pending.load() != nullptr; }

private:
    std::atomic<Curve*> pending { nullptr };
    std::atomic<Curve*> retired { nullptr };

    QLEnvelopeHandOff (const QLEnvelopeHandOff&) = delete;
    QLEnvelopeHandOff& operator= (const QLEnvelopeHandOff&) = delete;
};
