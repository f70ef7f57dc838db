#include "scanning/dialogs/QLScanArtwork.h"

#include "widgets/picturecodec/QLFreeImageCodec.h"

std::unique_ptr<juce::MemoryBlock> QLScanArtwork::fitted (const juce::MemoryBlock& bytes)
{
    if (bytes.isEmpty() || bytes.getSize() > maxPictureBytes)
        return {};
    const auto image = decodeImage (bytes.getData(), bytes.getSize());
    if (image.isValid() && image.getWidth() <= maxSide && image.getHeight() <= maxSide)
        return std::make_unique<juce::MemoryBlock> (bytes);
    // Bytes that decode to no picture the codec knows stay as the file gave them (within the
    // bound): what the library held for them before.
    if (! image.isValid())
        return std::make_unique<juce::MemoryBlock> (bytes);
    const auto scaled = decodeAndScaleImage (bytes, maxSide, maxSide);
    if (! scaled.isValid())
        return {};
    return imageToJPEGData (scaled);
}
