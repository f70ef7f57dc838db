/*
 * Hands a region of the source file to Pro Tools through a RegionSpotter, folding the outcome into
 * one int, and brings the Pro Tools window forward on request.
 */
#include "spotting/connectors/QLPtSpot.h"

#include "platform/hostwindows/QLHostWindows.h"
#include "spotting/connectors/RegionSpotter.h"

int QLPtSpot::spot (const juce::String& regionName, int startSample, int stopSample, int stream, int track, int spotTime)
{
    const auto file = getSourceFile();
    jassert (file.existsAsFile());
    if (! file.existsAsFile())
        return 1;

    // Named strings keep the bytes alive for the c_str pointers passed below.
    const auto path = file.getFullPathName().toStdString();
    const auto name = regionName.toStdString();
    auto spotter = RegionSpotter::create (path.c_str(), (std::int32_t) startSample, (std::int32_t) stopSample);
    if (spotter == nullptr)
        return 2;

    // The spot reports the low byte of the request's result: -1 (no request window) as 255, -2
    // (refused) as 254.
    const auto result = spotter->spotRegion ((std::int16_t) track, (std::int32_t) spotTime, (std::int16_t) (stream + 1),
                                             name.c_str());
    return result < 0 ? (result & 0xff) : result;
}

void QLPtSpot::activate()
{
    std::uintptr_t main = 0;
    if (QLHostWindows::findWindow ("ptOpenWindowClass", "ptOpenWindow") != 0)
        main = QLHostWindows::findWindow ("DigiAppWndClass");

    // Stored even when 0, so a handle from an earlier activation does not linger after the window
    // is gone.
    setWindow ((void*) main);
    if (main != 0)
        QLDAWSpot::activate();
}
