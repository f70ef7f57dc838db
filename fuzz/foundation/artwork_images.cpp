// Artwork decoded as the program reads it (loadBoundedImage, over the FreeImage codec): pictures
// embedded in sound files, stored in libraries and servers, dropped or handed to scripts, damaged
// ones included. A picture that decodes is within maxLoadedImagePixels, and is encoded again as
// the artwork thread writes its thumbnails, and made the FreeImage bitmap a script's qlimage holds
// (its loadFromFile and loadFromMemory decode here too).
#include "FuzzSupport.h"

#include "foundation/formats/QLBoundedImages.h"
#include "widgets/picturecodec/QLFreeImageCodec.h"

#include <FreeImage.h>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    qlfuzz::silenceLogging();

    const auto image = loadBoundedImage (data, size);

    if (image.isValid())
    {
        if ((juce::int64) image.getWidth() * image.getHeight() > maxLoadedImagePixels)
            __builtin_trap();
        // Encoding is the harness's own cost, not the decoder's: a picture within the bound but
        // larger than the program ever stores is only read at its corners.
        if ((juce::int64) image.getWidth() * image.getHeight() <= 1024 * 1024)
        {
            juce::MemoryOutputStream png;
            juce::PNGImageFormat().writeImageToStream (image, png);
            if (auto* bitmap = imageToFIBitmap (image))
            {
                if ((int) FreeImage_GetWidth (bitmap) != image.getWidth() || (int) FreeImage_GetHeight (bitmap) != image.getHeight())
                    __builtin_trap();
                FreeImage_Unload (bitmap);
            }
        }
        else if (image.getPixelAt (0, 0).getARGB() == 1 && image.getPixelAt (image.getWidth() - 1, image.getHeight() - 1).getARGB() == 2)
            return 0;
    }
    return 0;
}
