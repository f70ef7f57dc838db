// Artwork decoded through the framework's PNG and JPEG readers as the program reads it
// (loadBoundedImage): pictures embedded in sound files, stored in libraries and servers, dropped
// or handed to scripts. A picture decodes only when its header announced at most
// maxLoadedImagePixels and was no GIF, and then within that bound.
#include "FuzzSupport.h"

#include "foundation/formats/QLBoundedImages.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    qlfuzz::silenceLogging();

    int width = 0, height = 0;
    const bool announced = readImageHeaderSize (data, size, width, height);
    const auto image = loadBoundedImage (data, size);

    if (image.isValid())
    {
        if (! announced || (juce::int64) image.getWidth() * image.getHeight() > maxLoadedImagePixels)
            __builtin_trap();
        juce::MemoryOutputStream png;
        juce::PNGImageFormat().writeImageToStream (image, png);
    }
    return 0;
}
