/*
 * Keeps the list of exported files behind one lock and finishes each export at once with that list
 * empty; subclasses from the factory can replace the export itself.
 */
#include "transfer/services/QLRegionExporter.h"

QLRegionExporter::QLRegionExporter (juce::Component* exportOwner)
    : owner (exportOwner)
{
}

QLRegionExporter::~QLRegionExporter() = default;

void QLRegionExporter::startExport (const playerAttributes&)
{
    clearWrittenFiles();
    finished = true;
}

void QLRegionExporter::cancel()
{
    finished = true;
    clearWrittenFiles();
}

QLRegionExporter::Factory& QLRegionExporter::factory()
{
    static Factory installed;
    return installed;
}

std::unique_ptr<QLRegionExporter> QLRegionExporter::create (juce::Component* exportOwner)
{
    // A null answer from the factory falls through to the plain exporter.
    if (factory())
        if (auto made = factory() (exportOwner))
            return made;
    return std::make_unique<QLRegionExporter> (exportOwner);
}

juce::StringArray QLRegionExporter::getWrittenFiles() const
{
    const juce::ScopedLock sl (lock);
    return exportedFiles;
}

void QLRegionExporter::clearWrittenFiles()
{
    // The lock is re-entrant, so a caller already holding getLock can call this.
    const juce::ScopedLock sl (lock);
    exportedFiles.clear();
    exportedFiles.minimiseStorageOverheads();
}

void QLRegionExporter::addWrittenFile (const juce::String& path)
{
    const juce::ScopedLock sl (lock);
    exportedFiles.add (path);
}
