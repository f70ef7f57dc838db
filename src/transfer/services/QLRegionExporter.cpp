#include "transfer/services/QLRegionExporter.h"

juce::StringArray QLRegionExporter::getWrittenFiles() const
{
    const juce::ScopedLock sl (lock);
    return exportedFiles;
}

void QLRegionExporter::clearWrittenFiles()
{
    const juce::ScopedLock sl (lock);
    exportedFiles.clear();
    exportedFiles.minimiseStorageOverheads();
}

void QLRegionExporter::addWrittenFile (const juce::String& path)
{
    const juce::ScopedLock sl (lock);
    exportedFiles.add (path);
}
