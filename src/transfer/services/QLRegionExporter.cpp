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
