/*
 * Holds the fallback colour scheme as one constant XML literal and builds an element from it on
 * request, so a caller that alters its element leaves later results unchanged. The adjacent string
 * pieces join without a separator, which is why each attribute starts with a space.
 */
#include "metadata/defaultcolours/DefaultCustomColours.h"
#include "platform/xml/QLJuceXmlWalk.h"

namespace
{
// The scheme as the program ships it, in this order; eight lower-case digits, alpha first.
const char* const qlDefaultCustomColoursText =
    "<CustomColours"
    " ResultsOutlineColour=\"ff2e2d2d\""
    " ResultsSelectionColour=\"ffffb808\""
    " ResultsScrollbarColour=\"ff343434\""
    " MainWindowBGColour=\"ff000000\""
    " MetadataPanelBGColour=\"ff181818\""
    " MetadataPanelLabelColour=\"ffffb909\""
    " MetadataPanelTextColour=\"fffcfcfc\""
    " MetadataPanelScrollbarColour=\"ff2b2b2b\""
    " ToolbarBackgroundColour=\"ff000000\""
    " FilterBrowserBackgroundColour=\"ff000000\""
    " FilterBrowserTextColour=\"fffcfcfc\""
    " FilterBrowserSelectionColour=\"fffcb400\""
    " FilterBrowserHeadingColour=\"fff3f1ed\""
    " ResultsBackgroundColour=\"ff242424\""
    " WaveformColour=\"ffd19220\""
    " FilterBrowserScrollbarColour=\"ff706b6b\""
    " SpottingBackgroundColour=\"ff403e3e\""
    " SpottingTextColour=\"ffeae0e0\""
    " TransferHistoryBackGroundColour=\"ff464545\""
    " TransferHistoryTextColour=\"ffc2bfbf\""
    " InterfaceTextColour=\"ffbfbfbf\""
    " ResultsTextColour=\"ffe7e7e7\""
    " WaveformBackgroundColour=\"ff000000\""
    " FilterBrowserOutlineColour=\"ffffffff\""
    "/>";
}

std::shared_ptr<juce::XmlElement> defaultCustomColoursXml()
{
    // release() gives up the parser's ownership before the shared_ptr takes it, so the element is
    // deleted once, with its last holder. If parsing gave null, the result compares equal to
    // nullptr.
    return std::shared_ptr<juce::XmlElement> (parseWalkedJuceXml (juce::String (qlDefaultCustomColoursText)).release());
}
