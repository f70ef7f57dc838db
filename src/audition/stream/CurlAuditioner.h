#pragma once

#include "audition/stream/QLHttpTransfer.h"

#include <atomic>
#include <list>
#include <memory>

/**
    A seekable input stream over a remote file, for auditioning http URLs without copying them
    first. It fetches the file in 1 MiB range requests, keeps every piece it has received and
    answers reads and seeks from them, fetching a missing piece on demand and one piece ahead of
    the reader. Every request runs to its end on the thread that reads or seeks. The decoder that
    opens the URL owns it.
*/
class CurlAuditioner : public juce::InputStream
{
public:
    static constexpr juce::int64 chunkSize = 0x100000;
    /** A seek into the file's last bytes fetches at least this much of its end. */
    static constexpr juce::int64 tailSize = 100;

    /** Fetches the first piece before returning; a failure shows in isFailed and reads of 0. */
    CurlAuditioner (const juce::String& url, std::unique_ptr<QLHttpTransfer> transfer);
    ~CurlAuditioner() override;

    juce::int64 getTotalLength() override;
    bool isExhausted() override;
    int read (void* destination, int maxBytesToRead) override;
    juce::int64 getPosition() override;
    bool setPosition (juce::int64 newPosition) override;

    bool isFailed() const noexcept  { return failed; }
    int getNumPieces() const;

private:
    struct Piece
    {
        juce::int64 start = 0, end = 0;
        juce::MemoryOutputStream data { 256 };
        juce::int64 received() const  { return (juce::int64) data.getDataSize(); }
    };
    using PieceList = std::list<std::unique_ptr<Piece>>;

    /** Requests start .. end - 1 into a new piece in order; false when nothing arrived. */
    bool fetch (juce::int64 start, juce::int64 end);
    PieceList::iterator pieceHolding (juce::int64 offset);
    void fetchAhead();
    void transferFailed (int code);

    const juce::String url;
    std::unique_ptr<QLHttpTransfer> transfer;
    PieceList pieces;
    juce::CriticalSection lock;
    std::atomic<bool> failed { false };
    std::atomic<juce::int64> totalLength { 0 };
    juce::int64 position = 0;

    JUCE_DECLARE_NON_COPYABLE (CurlAuditioner)
};
