/*
 * A metadata row whose toggle state means collapsed: when on it asks for its heading's height
 * alone, when off for the full row.
 */
#include "widgets/buttons/QLLyricsButton.h"

QLLyricsButton::QLLyricsButton (const juce::String& lyrics, bool collapsed)
    : QLMetadataButton (juce::translate ("Lyrics"), lyrics)
{
    setClickingTogglesState (true);
    setToggleState (collapsed, juce::dontSendNotification);
}

int QLLyricsButton::getHeightForWidth (int width)
{
    if (! isVisible())
        return 0;

    return getToggleState() ? getHeadingHeight (width) : QLMetadataButton::getHeightForWidth (width);
}
