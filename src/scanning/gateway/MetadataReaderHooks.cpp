#include "scanning/gateway/MetadataReaderHooks.h"

#include "scanning/gateway/MetadataIO.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <shared_mutex>
#include <vector>

namespace
{
// Installed at start-up and read for every file a scan reads, on every thread of its pool. Each
// thread reads from its own copy, made again only after an install: a shared lock's count and
// the shared pointers' counts, changed by every read, kept the pool's threads waiting on each
// other's caches. (A juce::CriticalSection is a priority-inheriting mutex, whose every contended
// hand-off goes through the kernel: four threads reading WAV files queued on it.)
std::shared_mutex& hookLock()
{
    static std::shared_mutex lock;
    return lock;
}

using Installing = std::unique_lock<std::shared_mutex>;
using Reading = std::shared_lock<std::shared_mutex>;

/** Raised under the installing lock by every install. */
std::atomic<std::uint64_t> installs { 1 };

struct Hooks
{
    std::map<juce::String, MetadataReaderFactory> factories;
    PCMAudioDecoderFactory audioDecoders;
    PCMStreamDecoderFactory streamDecoders;
    std::shared_ptr<MetadataChunkReaders> chunkReaders;
};

Hooks& installed()
{
    static Hooks hooks;
    return hooks;
}

template <typename Change>
void install (Change&& change)
{
    const Installing installing (hookLock());
    change (installed());
    ++installs;
}

/** The calling thread's copy of what is installed. */
const Hooks& current()
{
    struct Copy
    {
        std::uint64_t seen = 0;
        Hooks hooks;
        // What a call under way may still be running (a reader that asks for the readers again
        // after an install): kept while the thread lives. Installs are made at start-up.
        std::vector<Hooks> replaced;
    };
    thread_local Copy copy;
    if (copy.seen != installs.load())
    {
        const Reading reading (hookLock());
        if (copy.seen != 0)
            copy.replaced.push_back (std::move (copy.hooks));
        copy.hooks = installed();
        if (copy.hooks.chunkReaders == nullptr)
            copy.hooks.chunkReaders = std::make_shared<MetadataChunkReaders>();
        copy.seen = installs.load();   // no install runs while the lock is shared
    }
    return copy.hooks;
}
}

void setPCMAudioDecoderFactory (PCMAudioDecoderFactory factory)
{
    install ([&] (Hooks& hooks) { hooks.audioDecoders = std::move (factory); });
}

PCMAudioDecoderFactory getPCMAudioDecoderFactory()
{
    return current().audioDecoders;
}

void setPCMStreamDecoderFactory (PCMStreamDecoderFactory factory)
{
    install ([&] (Hooks& hooks) { hooks.streamDecoders = std::move (factory); });
}

PCMStreamDecoderFactory getPCMStreamDecoderFactory()
{
    return current().streamDecoders;
}

void setMetadataReader (const juce::String& typeCode, MetadataReaderFactory factory)
{
    install ([&] (Hooks& hooks)
    {
        if (factory)
            hooks.factories[typeCode] = std::move (factory);
        else
            hooks.factories.erase (typeCode);
    });
}

const MetadataReaderFactory& getMetadataReader (const juce::String& typeCode)
{
    static const MetadataReaderFactory none;
    const auto& factories = current().factories;
    const auto found = factories.find (typeCode);
    return found != factories.end() ? found->second : none;
}

void setMetadataChunkReaders (std::shared_ptr<MetadataChunkReaders> readers)
{
    install ([&] (Hooks& hooks) { hooks.chunkReaders = std::move (readers); });
}

const std::shared_ptr<MetadataChunkReaders>& getMetadataChunkReaders()
{
    return current().chunkReaders;
}
