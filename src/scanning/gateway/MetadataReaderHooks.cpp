#include "scanning/gateway/MetadataReaderHooks.h"

#include "scanning/gateway/MetadataIO.h"

#include <map>

namespace
{
juce::CriticalSection& hookLock()
{
    static juce::CriticalSection lock;
    return lock;
}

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
    const juce::ScopedLock sl (hookLock());
    pcmAudioDecoderFactory() = std::move (factory);
}

PCMAudioDecoderFactory getPCMAudioDecoderFactory()
{
    const juce::ScopedLock sl (hookLock());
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
    const juce::ScopedLock sl (hookLock());
    pcmStreamDecoderFactory() = std::move (factory);
}

PCMStreamDecoderFactory getPCMStreamDecoderFactory()
{
    const juce::ScopedLock sl (hookLock());
    return pcmStreamDecoderFactory();
}

void setMetadataReader (const juce::String& typeCode, MetadataReaderFactory factory)
{
    const juce::ScopedLock sl (hookLock());
    if (factory)
        factoryTable()[typeCode] = std::move (factory);
    else
        factoryTable().erase (typeCode);
}

MetadataReaderFactory getMetadataReader (const juce::String& typeCode)
{
    const juce::ScopedLock sl (hookLock());
    const auto found = factoryTable().find (typeCode);
    return found != factoryTable().end() ? found->second : MetadataReaderFactory();
}

void setMetadataChunkReaders (std::shared_ptr<MetadataChunkReaders> readers)
{
    const juce::ScopedLock sl (hookLock());
    installedChunkReaders() = std::move (readers);
}

std::shared_ptr<MetadataChunkReaders> getMetadataChunkReaders()
{
    const juce::ScopedLock sl (hookLock());
    if (installedChunkReaders() == nullptr)
        return std::make_shared<MetadataChunkReaders>();
    return installedChunkReaders();
}
