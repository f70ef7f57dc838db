/*
 * Shows an empty page, 990 by 400 at first, in one opaque grey.
 */
#include "tags/services/QLTypeAheadPrefs.h"

QLTypeAheadPrefs::QLTypeAheadPrefs()
{
    setSize (990, 400);
}

QLTypeAheadPrefs::~QLTypeAheadPrefs() = default;

void QLTypeAheadPrefs::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff323030));
}
