#include "foundation/shm/SHMConnection.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <unistd.h>

namespace
{
constexpr size_t readPosition0 = 4, writePosition0 = 8, readPosition1 = 12, writePosition1 = 16;
constexpr size_t aliveFlags = 20;

// Channel names become part of file and semaphore names, which must stay inside the folder.
std::string safeNamePart (const std::string& name)
{
    std::string result = name;
    std::replace (result.begin(), result.end(), '/', '_');
    return result;
}

// The channel file lives in the temporary folder, but the events' names are shared by every
// process of the user. Processes that run side by side with folders of their own (the tests)
// name a tag in QL_SHM_EVENT_TAG so that their events stay apart too, and whoever set the tag
// can find the names that an end killed before it closed its channel left behind.
std::string eventTag()
{
    const char* tag = std::getenv ("QL_SHM_EVENT_TAG");
    return tag != nullptr && *tag != 0 ? "." + safeNamePart (tag) : std::string();
}
}

uint32_t SHMConnection::ringSizeFor (int requestedRingSize) noexcept
{
    uint32_t size = 2;
    while (size < minimumRingSize || (requestedRingSize > 0 && size < (uint32_t) requestedRingSize))
    {
        if (size >= 0x40000000u)
            break;
        size <<= 1;
    }
    return size;
}

int64_t SHMConnection::monotonicSeconds()
{
    using namespace std::chrono;
    return duration_cast<seconds> (steady_clock::now().time_since_epoch()).count();
}

SHMConnection::SHMConnection (bool isSecondEndpoint, const std::string& name, int requestedRingSize, int timeout)
    : secondsNow (&SHMConnection::monotonicSeconds),
      endpointIndex (isSecondEndpoint ? 1 : 0),
      timeoutSeconds (timeout)
{
    const auto ringSize = ringSizeFor (requestedRingSize);
    lastSeen = secondsNow() + 2;   // a grace period before the peer must show up

    const auto folder = qlshm::userTempFolder();
    if (folder.empty())
        return;

    const auto baseName = "WDL_SHM_" + safeNamePart (name);
    path = folder + baseName + ".tmp";
    lockPath = folder + baseName + ".mutex";

    bool opened = false;
    {
        const qlshm::OpeningLock opening (lockPath);
        if (! opening.isLocked())
            return;

        qlshm::SharedFileMapping::removeIfUnused (path);

        if (mapping.openFile (path))
        {
            opened = true;
            const auto size = mapping.fileSize();

            // A file of at least the smallest layout is used as it stands: its ring size,
            // positions and flags belong to a live peer.
            if (size < (long long) (headerSize + 2 * minimumRingSize))
                opened = mapping.initialise (headerSize + 2 * (size_t) ringSize, ringSize);
        }
    }

    if (! opened || ! mapping.map())
        return;

    const auto eventBase = "/WDL_SHM_" + std::to_string (getuid()) + "_" + safeNamePart (name) + eventTag();
    if (events[0].open (eventBase + ".1"))
        events[1].open (eventBase + ".2");
}

SHMConnection::~SHMConnection()
{
    const bool wasLast = mapping.close (lockPath);
    events[0].close (wasLast);
    events[1].close (wasLast);
}

int SHMConnection::run()
{
    if (mapping.data() == nullptr || mapping.size() < (size_t) headerSize)
        return -1;

    const uint32_t n = qlshm::loadWord (at (0));

    // The ring size comes from a file another process writes: one that is no power of two or
    // does not fit the mapping would send copies outside it.
    if (n < minimumRingSize || (n & (n - 1)) != 0 || (size_t) headerSize + 2 * (size_t) n > mapping.size())
        return -1;

    const int other = 1 - endpointIndex;
    qlshm::storeByte (at (aliveFlags + (size_t) endpointIndex), 1);

    if (timeoutSeconds > 0)
    {
        const auto now = secondsNow();

        if (qlshm::loadByte (at (aliveFlags + (size_t) other)) != 0)
        {
            misses = 0;
            lastSeen = now;
            qlshm::storeByte (at (aliveFlags + (size_t) other), 0);
        }
        else if (now > lastSeen + timeoutSeconds)
        {
            if (misses >= 4)
                return -1;

            ++misses;
            lastSeen = now;
        }
    }

    const uint32_t mask = n - 1;
    bool moved = false;

    // Send into the ring this endpoint writes.
    {
        const size_t readPos  = endpointIndex == 0 ? readPosition1  : readPosition0;
        const size_t writePos = endpointIndex == 0 ? writePosition1 : writePosition0;
        uint8_t* ring = at (headerSize + (endpointIndex == 0 ? n : 0));

        const uint32_t r = qlshm::loadWord (at (readPos));
        const uint32_t w = qlshm::loadWord (at (writePos));
        const uint32_t freeBytes = r + n - w;
        const size_t pending = outgoing.available();

        if (pending > 0 && freeBytes > 0)
        {
            const uint32_t k = (uint32_t) std::min<size_t> ({ pending, (size_t) freeBytes, (size_t) n });
            const uint32_t start = w & mask;
            const uint32_t first = std::min (k, n - start);

            std::memcpy (ring + start, outgoing.data(), first);
            if (k > first)
                std::memcpy (ring, outgoing.data() + first, k - first);

            qlshm::storeWord (at (writePos), w + k);
            outgoing.consume (k);
            moved = true;
        }
    }

    // Receive from the ring this endpoint reads.
    {
        const size_t readPos  = endpointIndex == 0 ? readPosition0  : readPosition1;
        const size_t writePos = endpointIndex == 0 ? writePosition0 : writePosition1;
        const uint8_t* ring = at (headerSize + (endpointIndex == 0 ? 0 : n));

        const uint32_t w = qlshm::loadWord (at (writePos));
        const uint32_t r = qlshm::loadWord (at (readPos));
        const uint32_t unread = w - r;

        if (unread > 0)
        {
            const uint32_t k = std::min (unread, n);
            const uint32_t start = r & mask;
            const uint32_t first = std::min (k, n - start);
            uint8_t* target = incoming.appendSpace (k);

            std::memcpy (target, ring + start, first);
            if (k > first)
                std::memcpy (target + first, ring, k - first);

            qlshm::storeWord (at (readPos), w);
            moved = true;
        }
    }

    if (! moved)
        return 0;

    events[other].signal();
    return 1;
}

void SHMConnection::waitForSignal (int milliseconds)
{
    if (events[endpointIndex].isOpen())
        events[endpointIndex].wait (milliseconds);
    else
        std::this_thread::sleep_for (std::chrono::milliseconds (milliseconds));
}
