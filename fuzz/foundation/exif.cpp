// EXIF data in JPEG pictures and bare EXIF segments.
#include "FuzzSupport.h"

#include "foundation/formats/QLExifData.h"

// Bit 0 of the selector picks the route: clear parses the bytes as a bare segment, set as a JPEG
// picture.
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    qlfuzz::silenceLogging();
    const qlfuzz::Split input (data, size);

    if ((input.selector & 1) == 0)
    {
        QLExifData exif;
        exif.parseExifSegment (input.bytes, input.length);
    }
    else
    {
        QLExifData exif;
        exif.parseJpeg (input.bytes, input.length);
        // The MemoryBlock holds its own copy of the input.
        exifDataFromPicture (juce::MemoryBlock (input.bytes, input.length));
    }
    return 0;
}
