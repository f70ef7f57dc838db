#pragma once

#include "QLJuce.h"

#include <cstdint>
#include <memory>

/**
    A sender of one region request to Pro Tools: the file, the region's start and stop sample,
    and where the region goes. The Pro Tools spotter makes one per spot, calls spotRegion once and
    deletes it.
*/
class RegionSpotter
{
public:
    virtual ~RegionSpotter() = default;

    /** A sender for the file (UTF-8, not copied: the caller keeps the text alive and unchanged
        until the request has been sent). */
    static std::unique_ptr<RegionSpotter> create (const char* sourcePathUtf8, std::int32_t startSample,
                                                  std::int32_t stopSample);

    /** 0 when the request window took the request, -1 when there is no request window (nothing
        is sent), -2 when the window answered 0. */
    virtual std::int32_t spotRegion (std::int16_t trackOffset, std::int32_t sampleLocation, std::int16_t stream,
                                     const char* regionNameUtf8) = 0;
};

/**
    The request as Pro Tools' request window ("ptOpenWindowClass", titled "ptOpenWindow") takes
    it: an XML text handed over by a copy-data message tagged RLMX (0x584D4C52), its byte count
    one more than the text's to cover the NUL that follows it, sent synchronously with a wParam
    of 0.
*/
class RegionSpotterWin32 : public RegionSpotter
{
public:
    static constexpr std::uint32_t copyDataTag = 0x584D4C52;  // "RLMX" in memory order

    RegionSpotterWin32 (const char* sourcePathUtf8, std::int32_t startSample, std::int32_t stopSample);

    std::int32_t spotRegion (std::int16_t trackOffset, std::int32_t sampleLocation, std::int16_t stream,
                             const char* regionNameUtf8) override;

    /** The request text (without its NUL): fifteen lines, each ended by a line feed, the path and
        the name as XML character data. */
    std::string requestText (std::int16_t trackOffset, std::int32_t sampleLocation, std::int16_t stream,
                             const char* regionNameUtf8) const;

    /** The five predefined entities in place of &, <, >, " and '. */
    static std::string escapeXml (const char* text);

private:
    const char* path;
    std::int32_t start, stop;
};
