#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace juce { class MemoryBlock; }

/** The EXIF block of a JPEG held in memory, read into plain fields.

    The TIFF structure inside the APP1 segment is walked directly and every offset is checked
    against the data length, so a corrupt picture gives an error number, never a read past the end. */
class QLExifData
{
public:
    enum Result
    {
        ok = 0,
        notJpeg = 1982,
        noExif = 1983,
        unknownByteOrder = 1984,
        corrupt = 1985
    };

    QLExifData() = default;

    void clear();
    int parseJpeg (const unsigned char* data, size_t length);
    int parseExifSegment (const unsigned char* data, size_t length);

    bool littleEndian = true;

    std::string ImageDescription, Make, Model, Software, DateTime, Copyright;
    std::string DateTimeOriginal, DateTimeDigitized, SubSecTimeOriginal;
    std::string LensMake, LensModel;

    uint16_t Orientation = 0, BitsPerSample = 0, ExposureProgram = 0, ISOSpeedRatings = 0;
    uint16_t MeteringMode = 0, FocalLengthIn35mm = 0;
    double ExposureTime = 0, FNumber = 0, ShutterSpeedValue = 0, ExposureBiasValue = 0;
    double SubjectDistance = 0, FocalLength = 0, FocalPlaneXResolution = 0, FocalPlaneYResolution = 0;
    uint32_t ImageWidth = 0, ImageHeight = 0;

    struct FlashInfo { bool fired = false; int returnLight = 0; int mode = 0; } Flash;
    struct LensInfo { double focalLengthMin = 0, focalLengthMax = 0, fStopMin = 0, fStopMax = 0; } LensInfo;

    struct Coordinate
    {
        double degrees = 0, minutes = 0, seconds = 0;
        char direction = '?';
    };
    struct GeoLocation
    {
        double latitude = 0, longitude = 0, altitude = 0, dop = 0;
        int8_t altitudeRef = 0;
        Coordinate latComponents, lonComponents;
    } GeoLocation;

private:
    struct Reader;
    void readIfd0Entry (const Reader&, size_t entry, size_t& exifOffset, size_t& gpsOffset);
    void readExifEntry (const Reader&, size_t entry);
    void readGpsEntry (const Reader&, size_t entry);
};

/** A new QLExifData for a picture whose EXIF block reads without error, else nothing. */
std::unique_ptr<QLExifData> exifDataFromPicture (const juce::MemoryBlock& picture);
