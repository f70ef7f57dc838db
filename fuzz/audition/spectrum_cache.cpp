// The spectrum cache's rows (a SpectrumData message read back from the cache or a peer): the
// thumbnail and the bitmap decoders, each bounded by what its picture holds, and a thumbnail
// that decodes encoded again and read back the same.
#include "FuzzSupport.h"

#include "audition/spectrum/QLSpectrumHelpers.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    qlfuzz::silenceLogging();

    const auto thumbnail = QLSpectrumHelpers::decodeThumbnail (data, size);
    if (thumbnail.isValid())
    {
        if (thumbnail.getWidth() > 4096 || thumbnail.getHeight() > 4096)
            __builtin_trap();
    }
    // The program's thumbnails are under 256 pixels wide; only those are written again.
    if (thumbnail.isValid() && thumbnail.getWidth() < 256)
    {
        const auto again = QLSpectrumHelpers::encodeThumbnail (thumbnail);
        if (again == nullptr)
            __builtin_trap();
        const auto back = QLSpectrumHelpers::decodeThumbnail (again->getData(), again->getSize());
        if (back.getWidth() != thumbnail.getWidth() || back.getHeight() != thumbnail.getHeight())
            __builtin_trap();
    }

    const auto bitmap = QLSpectrumHelpers::decodeBitmap (data, size);
    if (bitmap != nullptr)
    {
        if (bitmap->getSize() > (size_t) 4096 * 1024)
            __builtin_trap();
        QLSpectrumHelpers::makeThumbnailBytes (bitmap);
    }
    return 0;
}
