#pragma once

#include "widgets/buttons/QLMetadataButton.h"

/** The metadata panel's row for the lyrics: a metadata row whose clicks toggle it between
    collapsed (only the heading) and open. The panel keeps the toggle state in its preferences. */
class QLLyricsButton : public QLMetadataButton
{
public:
    QLLyricsButton (const juce::String& lyrics, bool collapsed);

    int getHeightForWidth (int width) override;

private:
    JUCE_DECLARE_NON_COPYABLE (QLLyricsButton)
};
