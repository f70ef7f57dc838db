#include "scanning/gateway/QLScanArtwork.h"

#include "foundation/values/QLCFDictionary.h"
#include "widgets/picturecodec/QLFreeImageCodec.h"

std::unique_ptr<juce::MemoryBlock> QLScanArtwork::fitted (const juce::MemoryBlock& bytes)
{
    if (bytes.isEmpty() || bytes.getSize() > maxPictureBytes)
        return {};
    const auto image = decodeImage (bytes.getData(), bytes.getSize());
    if (! image.isValid())
        return {};
    if (image.getWidth() <= maxSide && image.getHeight() <= maxSide)
        return std::make_unique<juce::MemoryBlock> (bytes);
    const auto scaled = decodeAndScaleImage (bytes, maxSide, maxSide);
    if (! scaled.isValid())
        return {};
    return imageToJPEGData (scaled);
}

std::unique_ptr<juce::MemoryBlock> QLScanArtwork::sourcePictureBehind (const QLCFDictionary& record, const QLCFDictionary& source)
{
    if (record.getValueType ("Picture") != QLCFDictionary::typeData || source.getValueType ("Picture") != QLCFDictionary::typeData)
        return {};
    const auto stored = record.getData ("Picture");
    auto own = source.getData ("Picture");
    if (stored == nullptr || own == nullptr || stored->isEmpty() || own->isEmpty())
        return {};
    if (*stored == *own)
        return own;
    // The copy is the scan's fitting of the very bytes the file holds: the same codec makes the
    // same JPEG of them, so a picture the user chose differs from it.
    const auto copy = fitted (*own);
    if (copy == nullptr || *copy != *stored)
        return {};
    return own;
}
