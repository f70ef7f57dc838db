#include "audition/stream/CurlAuditioner.h"

CurlAuditioner::CurlAuditioner (const juce::String& address, std::unique_ptr<QLHttpTransfer> t)
    : url (address), transfer (std::move (t))
{
    transfer->setHeadersFunction ([this]
    {
        if (totalLength.load() <= 0)
            totalLength = (juce::int64) transfer->getContentLength();
    });
    transfer->setErrorFunction ([this] (int code) { transferFailed (code); });
    // The pieces count bytes of the stored file: no content encoding may change them.
    transfer->setAcceptAnyEncoding (false);

    const juce::ScopedLock sl (lock);
    fetch (0, chunkSize);
    const int code = transfer->getResponseCode();
    if (code != 206 && code != 200)
        juce::Logger::writeToLog ("CurlAuditioner: unexpected answer " + juce::String (code) + " for " + url);
    if (failed)
        juce::Logger::writeToLog ("CurlAuditioner: failed to open " + url);
}

CurlAuditioner::~CurlAuditioner()
{
    transfer->cancel();
    transfer.reset();
    const juce::ScopedLock sl (lock);
    pieces.clear();
}

void CurlAuditioner::transferFailed (int code)
{
    juce::Logger::writeToLog (juce::String::formatted ("CurlAuditioner Error:%i", code));
    failed = true;
    juce::Logger::writeToLog (transfer->getEffectiveURL());
}

juce::int64 CurlAuditioner::getTotalLength()
{
    return juce::jmax ((juce::int64) 0, totalLength.load());
}

bool CurlAuditioner::isExhausted()
{
    const juce::ScopedLock sl (lock);
    return failed || position >= totalLength.load();
}

juce::int64 CurlAuditioner::getPosition()
{
    const juce::ScopedLock sl (lock);
    return position;
}

int CurlAuditioner::getNumPieces() const
{
    const juce::ScopedLock sl (lock);
    return (int) pieces.size();
}

bool CurlAuditioner::fetch (juce::int64 start, juce::int64 end)
{
    auto piece = std::make_unique<Piece>();
    piece->start = start;
    piece->end = juce::jmax (start, end);

    transfer->open (url);
    transfer->setTimeout (260);
    transfer->setConnectTimeout (10);
    transfer->setOutputStream (&piece->data);
    transfer->setRange (start, end - 1);
    failed = false;
    transfer->perform();
    transfer->setOutputStream (nullptr);

    // A server that ignores ranges answers 200 with the whole file, wherever the range began.
    if (transfer->getResponseCode() == 200)
        piece->start = 0;
    if (failed || transfer->getResponseCode() == 500 || piece->received() <= 0)
        return false;
    piece->end = piece->start + piece->received();

    // Pieces the new one covers are dropped; the list stays in ascending order of start.
    auto* fresh = piece.get();
    pieces.remove_if ([fresh] (const std::unique_ptr<Piece>& p) { return p->start >= fresh->start && p->end <= fresh->end; });
    auto at = std::find_if (pieces.begin(), pieces.end(), [fresh] (const std::unique_ptr<Piece>& p) { return p->start > fresh->start; });
    pieces.insert (at, std::move (piece));
    return true;
}

CurlAuditioner::PieceList::iterator CurlAuditioner::pieceHolding (juce::int64 offset)
{
    // The last piece that holds the offset reaches furthest beyond it.
    auto found = pieces.end();
    for (auto it = pieces.begin(); it != pieces.end(); ++it)
        if ((*it)->start <= offset && offset < (*it)->start + (*it)->received())
            if (found == pieces.end() || (*it)->end > (*found)->end)
                found = it;
    return found;
}

void CurlAuditioner::fetchAhead()
{
    // One piece beyond the one holding the read position, so the reader finds it waiting.
    const auto holding = pieceHolding (position);
    if (holding == pieces.end())
        return;
    const auto end = (*holding)->end;
    const auto total = totalLength.load();
    if (end >= total || pieceHolding (end) != pieces.end())
        return;
    fetch (end, juce::jmin (end + chunkSize, total));
}

int CurlAuditioner::read (void* destination, int maxBytesToRead)
{
    if (failed)
        return 0;
    const juce::ScopedLock sl (lock);
    if (transfer->getResponseCode() == 500)
        return 0;

    const auto total = getTotalLength();
    const auto count = juce::jmin ((juce::int64) maxBytesToRead, total - position);
    if (count <= 0)
        return 0;

    auto* out = static_cast<char*> (destination);
    juce::int64 copied = 0;
    while (copied < count)
    {
        auto holding = pieceHolding (position + copied);
        if (holding == pieces.end())
        {
            // Nothing holds the bytes: fetch them; when nothing more arrives, the stream has
            // failed rather than waiting for bytes that will never come.
            const auto at = position + copied;
            if (failed || ! fetch (at, juce::jmin (at + chunkSize, total)) || pieceHolding (at) == pieces.end())
            {
                failed = true;
                return 0;
            }
            continue;
        }
        const auto& piece = **holding;
        const juce::ScopedLock dl (transfer->getDataLock());
        const auto offset = position + copied - piece.start;
        const auto n = juce::jmin (count - copied, piece.received() - offset);
        memcpy (out + copied, static_cast<const char*> (piece.data.getData()) + offset, (size_t) n);
        copied += n;
    }
    position += copied;
    fetchAhead();
    return (int) copied;
}

bool CurlAuditioner::setPosition (juce::int64 target)
{
    const juce::ScopedLock sl (lock);
    if (pieceHolding (target) != pieces.end())
    {
        position = target;
        return true;
    }

    const auto total = getTotalLength();   // an unknown length (-1) counts as 0
    if (failed || target < 0 || total < target)
        return false;
    if (target == total)
    {
        position = target;
        return true;
    }
    if (total <= 0)
        return false;

    // A target among the last bytes fetches the file's end from total - tailSize, so a decoder
    // looking for trailing tags gets them in one request; the position is still the target.
    const auto p = juce::jlimit ((juce::int64) 0, juce::jmax ((juce::int64) 0, total - tailSize), target);
    position = target;
    fetch (p, juce::jmin (p + chunkSize, total));
    return true;
}
