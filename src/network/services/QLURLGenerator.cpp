/*
 * Keeps the process's current URL generator in an atomic pointer and falls back to a static
 * base-class object, whose answers are empty, while none is installed.
 */
#include "network/services/QLURLGenerator.h"

#include <atomic>

namespace
{
QLURLGenerator qlEmptyURLGenerator;
std::atomic<QLURLGenerator*> qlInstalledURLGenerator { nullptr };
}

juce::String QLURLGenerator::makeAuditionURL (const juce::String& storedPath, bool asURL,
                                              const juce::String& userName, const juce::String& password)
{
    juce::ignoreUnused (storedPath, asURL, userName, password);
    return {};
}

juce::Array<boost::shared_ptr<juce::MemoryBlock>> QLURLGenerator::fetchOverviews (const juce::String& storedPath)
{
    juce::ignoreUnused (storedPath);
    return {};
}

QLURLGenerator& QLURLGenerator::current()
{
    auto* generator = qlInstalledURLGenerator.load();
    return generator != nullptr ? *generator : qlEmptyURLGenerator;
}

// The pointer is not owned: install null before the generator is destroyed, or current() would
// hand out a dangling reference.
void QLURLGenerator::install (QLURLGenerator* generator)
{
    qlInstalledURLGenerator = generator;
}
