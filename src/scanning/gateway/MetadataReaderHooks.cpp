#include "scanning/gateway/MetadataReaderHooks.h"

#include "scanning/gateway/MetadataIO.h"

#include <map>
#include <mutex>
#include <shared_mutex>

namespace
{
// Installed at start-up and read for every file a scan reads, on every thread of its pool: the
// reads share the lock. (A juce::CriticalSection is a priority-inheriting mutex, whose every
// contended hand-off goes through the kernel: four threads reading WAV files queued on it.)
std::shared_mutex& hookLock()
{
    static std::shared_mutex lock;
    return lock;
}

using Installing = std::unique_lock<std::shared_mutex>;
using Reading = std::shared_lock<std::shared_mutex>;

std::map<juce::String, MetadataReaderFactory>& factoryTable()
{
    static std::map<juce::String, MetadataReaderFactory> table;
    return table;
}

std::shared_ptr<MetadataChunkReaders>& installedChunkReaders()
{
    static std::shared_ptr<MetadataChunkReaders> readers;
    return readers;
}
}

namespace
{
PCMAudioDecoderFactory& pcmAudioDecoderFactory()
{
    static PCMAudioDecoderFactory factory;
    return factory;
}
}

void setPCMAudioDecoderFactory (PCMAudioDecoderFactory factory)
{
    const Installing installing (hookLock());
    pcmAudioDecoderFactory() = std::move (factory);
}

PCMAudioDecoderFactory getPCMAudioDecoderFactory()
{
    const Reading reading (hookLock());
    return pcmAudioDecoderFactory();
}

namespace
{
PCMStreamDecoderFactory& pcmStreamDecoderFactory()
{
    static PCMStreamDecoderFactory factory;
    return factory;
}
}

void setPCMStreamDecoderFactory (PCMStreamDecoderFactory factory)
{
    const Installing installing (hookLock());
    pcmStreamDecoderFactory() = std::move (factory);
}

PCMStreamDecoderFactory getPCMStreamDecoderFactory()
{
    const Reading reading (hookLock());
    return pcmStreamDecoderFactory();
}

void setMetadataReader (const juce::String& typeCode, MetadataReaderFactory factory)
{
    const Installing installing (hookLock());
    if (factory)
        factoryTable()[typeCode] = std::move (factory);
    else
        factoryTable().erase (typeCode);
}

MetadataReaderFactory getMetadataReader (const juce::String& typeCode)
{
    const Reading reading (hookLock());
    const auto found = factoryTable().find (typeCode);
    return found != factoryTable().end() ? found->second : MetadataReaderFactory();
}

void setMetadataChunkReaders (std::shared_ptr<MetadataChunkReaders> readers)
{
    const Installing installing (hookLock());
    installedChunkReaders() = std::move (readers);
}

std::shared_ptr<MetadataChunkReaders> getMetadataChunkReaders()
{
    const Reading reading (hookLock());
    if (installedChunkReaders() == nullptr)
        return std::make_shared<MetadataChunkReaders>();
    return installedChunkReaders();
}
