/*
 * Spots a region by sending an XML request to a relay window and turning its reply into a status
 * code. QLPtSpot::spot checks the source file and converts the arguments; RegionSpotterWin32 finds
 * the window, builds the text and sends it. Activation depends on the same relay window being
 * present.
 */
#include "spotting/services/QLPtSpot.h"

#include "platform/hostwindows/QLHostWindows.h"

RegionSpotterWin32::RegionSpotterWin32 (const char* sourcePathUtf8, int startSample, int stopSample)
    : path (sourcePathUtf8), start (startSample), stop (stopSample)
{
}

juce::String RegionSpotterWin32::requestText (std::int16_t trackOffset, std::int32_t sampleLocation, std::int16_t stream,
                                              const char* regionNameUtf8) const
{
    // The relay reads the values as they are; names and paths go in as the spotter was given them.
    juce::String text;
    // The track number and frame format are fixed here; only the track offset, sample location and
    // stream vary with the caller.
    text << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         << "<request>\n"
         << "    <action>spotRegion</action>\n"
         << "    <file>" << juce::String::fromUTF8 (path) << "</file>\n"
         << "    <trackNum>" << -99 << "</trackNum>\n"
         << "    <frameFormat>" << 0 << "</frameFormat>\n"
         << "    <trackOffset>" << (int) trackOffset << "</trackOffset>\n"
         << "    <sampleLoc>" << (int) sampleLocation << "</sampleLoc>\n"
         << "    <stream>" << (int) stream << "</stream>\n"
         << "    <region>\n"
         << "        <start>" << start << "</start>\n"
         << "        <stop>" << stop << "</stop>\n"
         << "        <name>" << juce::String::fromUTF8 (regionNameUtf8) << "</name>\n"
         << "    </region>\n"
         << "</request>\n";
    return text;
}

int RegionSpotterWin32::spotRegion (std::int16_t trackOffset, std::int32_t sampleLocation, std::int16_t stream,
                                    const char* regionNameUtf8)
{
    const auto relay = QLHostWindows::findWindow ("ptOpenWindowClass", "ptOpenWindow");
    if (relay == 0)
        return 255;

    const auto text = requestText (trackOffset, sampleLocation, stream, regionNameUtf8);
    const auto* bytes = text.toRawUTF8();
    // Starts at zero, so a send that reaches a window but leaves no answer counts as refused
    // (254).
    std::int32_t answer = 0;
    // The length is in bytes, not characters, and includes the terminating NUL.
    if (QLHostWindows::sendCopyData (relay, copyDataTag, bytes, std::strlen (bytes) + 1, answer)
        == QLHostWindows::CopyDataResult::noWindow)
        return 255;

    return answer != 0 ? 0 : 254;
}

int QLPtSpot::spot (const juce::String& regionName, int startSample, int stopSample, int stream, int track, int spotTime)
{
    const auto file = getSourceFile();
    jassert (file.existsAsFile());
    // The assertion vanishes in release builds, so the missing file is tested again and reported
    // as 1.
    if (! file.existsAsFile())
        return 1;

    // These strings must outlive the spotter, which keeps only the pointer to the path.
    const auto path = file.getFullPathName().toStdString();
    const auto name = regionName.toStdString();
    auto spotter = std::make_unique<RegionSpotterWin32> (path.c_str(), startSample, stopSample);
    if (spotter == nullptr)
        return 2;

    // The caller counts streams from 0 and the request from 1, so stream 0 is sent as 1. Track and
    // stream are narrowed to 16 bits.
    return spotter->spotRegion ((std::int16_t) track, (std::int32_t) spotTime, (std::int16_t) (stream + 1), name.c_str());
}

void QLPtSpot::activate()
{
    std::uintptr_t main = 0;
    if (QLHostWindows::findWindow ("ptOpenWindowClass", "ptOpenWindow") != 0)
        main = QLHostWindows::findWindow ("DigiAppWndClass");

    // Set even when nothing was found, which clears a window left from an earlier activation.
    setWindow ((void*) main);
    if (main != 0)
        QLDAWSpot::activate();
}
