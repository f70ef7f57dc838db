#include "widgets/components/HelpComponent.h"

#include "widgets/prefs/QLPrefsFonts.h"

namespace
{
    // Wording and spacing are what users type after a scheme part, so they stay exact.
    const char* const namingHelpLines[] = {
        ":nv remove vowels except at the start of words",
        ":ns remove white spaces",
        ":an remove all non-alpha numerics",
        ":ac all caps",
        ":nc no caps",
        ":cw no caps except first of words",
        ":ss<str> substitute all spaces with str (don't type the < or >)",
        ":ts when total length is too long trim the start of this part instead of end",
        ":tt remove leading and trailing white space",
        ":le specify total length of resulting string",
        ":il remove characters that are illegal in filenames",
        ":ri<n> use only right n characters. If n is negative then use all but left -n characters",
        ":sr<str> search for str...",
        ":rp<str> replace with str",
        ":p<n> this part has priority n for trimming",
        ":l<n> use only left n characters. If n is negative then use all but right -n characters",
        ":i<n> (min length) pad part with '0' to a length of n",
        ":x<n> (max length) trim end of string",
    };
}

HelpComponent::HelpComponent()
{
    juce::String all;
    for (auto* line : namingHelpLines)
        all << line << "\r";

    // The help face of the preference pages (Raleway Bold), at its own size.
    // Otherwise the string's defaults: top left, wrapped by word, no extra line spacing.
    text.append (all, QLPrefsFonts::helpFont(), juce::Colour (textColour));
}

void HelpComponent::paint (juce::Graphics& g)
{
    text.draw (g, getLocalBounds().toFloat());
}
