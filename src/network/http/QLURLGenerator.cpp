/*
 * Holds the generator that answers empty and the pointer that chooses between it and an installed
 * one. Both virtual methods here are the fallback answers, which a subclass overrides.
 */
#include "network/http/QLURLGenerator.h"

#include <atomic>

namespace
{
QLURLGenerator qlEmptyURLGenerator;
std::atomic<QLURLGenerator*> qlInstalledURLGenerator { nullptr };
}

juce::String QLURLGenerator::makeAuditionURL (const juce::String& storedPath, bool forTransfer,
                                              const juce::String& userName, const juce::String& password,
                                              bool forWaveform, bool verify)
{
    juce::ignoreUnused (storedPath, forTransfer, userName, password, forWaveform, verify);
    return {};
}

juce::Array<boost::shared_ptr<juce::MemoryBlock>> QLURLGenerator::fetchOverviews (const juce::String& storedPath,
                                                                                   const juce::String& userName,
                                                                                   const juce::String& password)
{
    juce::ignoreUnused (storedPath, userName, password);
    return {};
}

QLURLGenerator& QLURLGenerator::current()
{
    // Read once, so the null test and the dereference see the same pointer even if install runs
    // between them.
    auto* generator = qlInstalledURLGenerator.load();
    return generator != nullptr ? *generator : qlEmptyURLGenerator;
}

void QLURLGenerator::install (QLURLGenerator* generator)
{
    // Only the pointer is kept: the generator must outlive its installation.
    qlInstalledURLGenerator = generator;
}
