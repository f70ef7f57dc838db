#include "transfer/services/QLFileLinker.h"

juce::File QLFileLinker::lookupLinkedPath (const juce::String& storedPath) const
{
    if (! juce::File::isAbsolutePath (storedPath))
        return {};

    return juce::File (storedPath);
}

QLFileLinker& fileLinkOptionsInstance()
{
    static QLFileLinker linker;
    return linker;
}
