#include "network/services/QLHTTPAuditionPrefs.h"

QLHTTPAuditionPrefs::QLHTTPAuditionPrefs()
{
    setSize (990, 400);
}

QLHTTPAuditionPrefs::~QLHTTPAuditionPrefs() = default;

void QLHTTPAuditionPrefs::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff323030));
}

void QLHTTPAuditionPrefs::resized()
{
    if (onResized)
        onResized();
}
