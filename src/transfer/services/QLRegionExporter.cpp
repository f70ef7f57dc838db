#include "transfer/services/QLRegionExporter.h"

QLRegionExporter::QLRegionExporter (juce::Component* exportOwner)
    : owner (exportOwner)
{
}

QLRegionExporter::~QLRegionExporter() = default;

void QLRegionExporter::startExport (const playerAttributes&)
{
    finished = true;
    files.clear();
}

QLRegionExporter::Factory& QLRegionExporter::factory()
{
    static Factory installed;
    return installed;
}

std::unique_ptr<QLRegionExporter> QLRegionExporter::create (juce::Component* exportOwner)
{
    if (factory())
        if (auto made = factory() (exportOwner))
            return made;
    return std::make_unique<QLRegionExporter> (exportOwner);
}
