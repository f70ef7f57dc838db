// Artwork as the program decodes it (FreeImage through QLFreeImageCodec): pictures embedded in
// sound files, dropped on the artwork well or stored in a library, from memory
// (decodeAndScaleImage, Lanczos) or from a file (loadAndScaleImage, bilinear), fitted into a box,
// and the result encoded again as the library stores it (JPEG) and as exported (PNG).
// The first byte picks: bit 0 the file path, bits 1-2 the box (64, 300, 512 or 1024 square, the
// sizes the program asks for).
#include "FuzzSupport.h"

#include "widgets/picturecodec/QLFreeImageCodec.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    qlfuzz::silenceLogging();
    const qlfuzz::Split input (data, size);
    static const int boxes[] = { 64, 300, 512, 1024 };
    const int box = boxes[(input.selector >> 1) & 3];

    juce::Image image;
    if ((input.selector & 1) != 0)
        image = loadAndScaleImage (qlfuzz::scratchFile ("picture", "picture", input.bytes, input.length), box, box);
    else
        image = decodeAndScaleImage (juce::MemoryBlock (input.bytes, input.length), box, box);

    if (image.isValid())
    {
        imageToJPEGData (image);
        imageToPNGData (image);
    }
    return 0;
}
