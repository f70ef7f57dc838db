/*
 * Sends one region request to another program's window: it builds an XML text from the stored file
 * and range plus the placement given per call, finds the window, and hands the text over in a
 * copy-data message. The window's answer is then reduced to a small status code. The object keeps
 * only a pointer to the path, which is read each time a request text is built.
 */
#include "spotting/connectors/RegionSpotter.h"

#include "platform/hostwindows/QLHostWindows.h"

#include <string>

std::unique_ptr<RegionSpotter> RegionSpotter::create (const char* sourcePathUtf8, std::int32_t startSample,
                                                      std::int32_t stopSample)
{
    return std::make_unique<RegionSpotterWin32> (sourcePathUtf8, startSample, stopSample);
}

RegionSpotterWin32::RegionSpotterWin32 (const char* sourcePathUtf8, std::int32_t startSample, std::int32_t stopSample)
    : path (sourcePathUtf8), start (startSample), stop (stopSample)
{
}

// Works in one pass over the source, so the ampersand of an entity just written is not escaped
// again: "a<b & c" becomes "a&lt;b &amp; c". Bytes of multi-byte UTF-8 characters never equal
// these ASCII characters and pass through unchanged. A null pointer gives an empty text.
std::string RegionSpotterWin32::escapeXml (const char* text)
{
    std::string escaped;
    for (const char* c = text; c != nullptr && *c != 0; ++c)
    {
        switch (*c)
        {
            case '&':  escaped += "&amp;"; break;
            case '<':  escaped += "&lt;"; break;
            case '>':  escaped += "&gt;"; break;
            case '"':  escaped += "&quot;"; break;
            case '\'': escaped += "&apos;"; break;
            default:   escaped += *c; break;
        }
    }
    return escaped;
}

std::string RegionSpotterWin32::requestText (std::int16_t trackOffset, std::int32_t sampleLocation, std::int16_t stream,
                                             const char* regionNameUtf8) const
{
    // Widening to long long lets one helper print both the 16-bit and the 32-bit values without
    // loss.
    const auto number = [] (long long value) { return std::to_string (value); };

    std::string text;
    text += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    text += "<request>\n";
    text += "    <action>spotRegion</action>\n";
    // Only the path and the region name need escaping; the other values are numbers or fixed text.
    text += "    <file>" + escapeXml (path) + "</file>\n";
    text += "    <trackNum>-99</trackNum>\n";
    text += "    <frameFormat>0</frameFormat>\n";
    text += "    <trackOffset>" + number (trackOffset) + "</trackOffset>\n";
    text += "    <sampleLoc>" + number (sampleLocation) + "</sampleLoc>\n";
    text += "    <stream>" + number (stream) + "</stream>\n";
    text += "    <region>\n";
    text += "        <start>" + number (start) + "</start>\n";
    text += "        <stop>" + number (stop) + "</stop>\n";
    text += "        <name>" + escapeXml (regionNameUtf8) + "</name>\n";
    text += "    </region>\n";
    text += "</request>\n";
    return text;
}

std::int32_t RegionSpotterWin32::spotRegion (std::int16_t trackOffset, std::int32_t sampleLocation, std::int16_t stream,
                                             const char* regionNameUtf8)
{
    // This local owns the bytes handed to the window, so it must live until the send has returned.
    const auto text = requestText (trackOffset, sampleLocation, stream, regionNameUtf8);

    const auto window = QLHostWindows::findWindow ("ptOpenWindowClass", "ptOpenWindow");
    if (window == 0)
        return -1;

    // The text travels with its terminating NUL.
    std::int32_t answer = 0;
    if (QLHostWindows::sendCopyData (window, copyDataTag, text.c_str(), text.size() + 1, answer)
        == QLHostWindows::CopyDataResult::noWindow)
        return -1;

    // Any non-zero answer counts as taken: 1 returns 0, while 0 returns -2.
    return answer != 0 ? 0 : -2;
}
