#include "foundation/formats/QLExifData.h"

#include "QLJuce.h"

#include <cstring>

namespace
{
enum Format { asciiFormat = 2, shortFormat = 3, longFormat = 4, rationalFormat = 5, signedRationalFormat = 10 };

size_t formatSize (int format)
{
    switch (format)
    {
        case 1: case 2: case 6: case 7: return 1;
        case 3: case 8: return 2;
        case 4: case 9: case 11: return 4;
        case 5: case 10: case 12: return 8;
        default: return 0;
    }
}
}

/** Bounds-checked reads from the APP1 segment in the block's byte order. */
struct QLExifData::Reader
{
    const unsigned char* data;
    size_t length;
    bool little;

    uint16_t u16 (size_t at) const
    {
        return little ? (uint16_t) (data[at] | (data[at + 1] << 8))
                      : (uint16_t) ((data[at] << 8) | data[at + 1]);
    }

    uint32_t u32 (size_t at) const
    {
        return little ? (uint32_t) data[at] | ((uint32_t) data[at + 1] << 8) | ((uint32_t) data[at + 2] << 16) | ((uint32_t) data[at + 3] << 24)
                      : ((uint32_t) data[at] << 24) | ((uint32_t) data[at + 1] << 16) | ((uint32_t) data[at + 2] << 8) | (uint32_t) data[at + 3];
    }

    struct Entry
    {
        uint16_t tag = 0, format = 0;
        uint32_t count = 0;
        size_t valueAt = 0;   // where the value bytes start
        bool valid = false;   // the value bytes lie inside the segment
    };

    Entry entry (size_t at) const
    {
        Entry e;
        e.tag = u16 (at);
        e.format = u16 (at + 2);
        e.count = u32 (at + 4);
        const uint64_t size = (uint64_t) formatSize (e.format) * e.count;
        // Values of up to four bytes stand in the entry; longer ones at an offset from the TIFF header.
        const uint64_t start = size <= 4 ? (uint64_t) at + 8 : (uint64_t) u32 (at + 8) + 6;
        e.valueAt = (size_t) start;
        e.valid = size > 0 && start + size <= length;
        return e;
    }

    bool has (const Entry& e, int format, uint32_t minCount = 1) const
    {
        return e.valid && e.format == format && e.count >= minCount;
    }

    std::string ascii (const Entry& e) const
    {
        const auto* start = reinterpret_cast<const char*> (data + e.valueAt);
        return std::string (start, strnlen (start, e.count));
    }

    double rational (size_t at) const
    {
        const uint32_t numerator = u32 (at), denominator = u32 (at + 4);
        return denominator == 0 ? 0.0 : (double) numerator / (double) denominator;
    }

    /** Whether an IFD with its entry count and entries fits into the segment. */
    bool ifdFits (size_t at) const
    {
        if ((uint64_t) at + 2 > length)
            return false;
        return (uint64_t) at + 2 + (uint64_t) u16 (at) * 12 <= length;
    }
};

void QLExifData::clear()
{
    *this = QLExifData();
}

int QLExifData::parseJpeg (const unsigned char* data, size_t length)
{
    if (data == nullptr || length < 4 || data[0] != 0xff || data[1] != 0xd8)
        return notJpeg;

    clear();

    size_t app1 = length;
    for (size_t i = 0; i + 1 < length; ++i)
        if (data[i] == 0xff && data[i + 1] == 0xe1)
        {
            app1 = i;
            break;
        }

    if (app1 == length || length - app1 < 4)
        return noExif;

    const size_t segmentLength = ((size_t) data[app1 + 2] << 8) | data[app1 + 3];
    if (segmentLength < 16 || app1 + 2 + segmentLength > length)
        return corrupt;

    return parseExifSegment (data + app1 + 4, length - (app1 + 4));
}

int QLExifData::parseExifSegment (const unsigned char* data, size_t length)
{
    if (data == nullptr || length < 6 || std::memcmp (data, "Exif\0\0", 6) != 0)
        return noExif;
    if (length <= 13)
        return corrupt;

    clear();

    if (data[6] == 0x49 && data[7] == 0x49)
        littleEndian = true;
    else if (data[6] == 0x4d && data[7] == 0x4d)
        littleEndian = false;
    else
        return unknownByteOrder;

    const Reader reader { data, length, littleEndian };
    if (reader.u16 (8) != 42)
        return corrupt;

    // A failure part-way leaves no half-read fields behind.
    auto fail = [this] { clear(); return corrupt; };

    const uint64_t ifd0 = (uint64_t) reader.u32 (10) + 6;
    if (ifd0 > length || ! reader.ifdFits ((size_t) ifd0))
        return fail();

    size_t exifOffset = 0, gpsOffset = 0;
    for (size_t i = 0, n = reader.u16 ((size_t) ifd0); i < n; ++i)
        readIfd0Entry (reader, (size_t) ifd0 + 2 + i * 12, exifOffset, gpsOffset);

    if (exifOffset != 0 && exifOffset + 4 <= length)
    {
        if (! reader.ifdFits (exifOffset))
            return fail();
        for (size_t i = 0, n = reader.u16 (exifOffset); i < n; ++i)
            readExifEntry (reader, exifOffset + 2 + i * 12);
    }

    if (gpsOffset != 0 && gpsOffset + 4 <= length)
    {
        if (! reader.ifdFits (gpsOffset))
            return fail();
        for (size_t i = 0, n = reader.u16 (gpsOffset); i < n; ++i)
            readGpsEntry (reader, gpsOffset + 2 + i * 12);

        // The sign comes from the direction whichever of the two entries stood first.
        auto& g = GeoLocation;
        if (g.latComponents.direction == 'S') g.latitude = -std::abs (g.latitude);
        if (g.lonComponents.direction == 'W') g.longitude = -std::abs (g.longitude);
        if (g.altitudeRef == 1) g.altitude = -std::abs (g.altitude);
    }

    return ok;
}

void QLExifData::readIfd0Entry (const Reader& r, size_t at, size_t& exifOffset, size_t& gpsOffset)
{
    const auto e = r.entry (at);
    auto text = [&] (std::string& field) { if (r.has (e, asciiFormat)) field = r.ascii (e); };
    auto number = [&] (uint16_t& field) { if (r.has (e, shortFormat)) field = r.u16 (e.valueAt); };

    switch (e.tag)
    {
        case 0x010e: text (ImageDescription); break;
        case 0x010f: text (Make); break;
        case 0x0110: text (Model); break;
        case 0x0112: number (Orientation); break;
        case 0x0102: number (BitsPerSample); break;
        case 0x0131: text (Software); break;
        case 0x0132: text (DateTime); break;
        case 0x8298: text (Copyright); break;
        case 0x8769: exifOffset = (size_t) r.u32 (at + 8) + 6; break;
        case 0x8825: gpsOffset = (size_t) r.u32 (at + 8) + 6; break;
        default: break;
    }
}

void QLExifData::readExifEntry (const Reader& r, size_t at)
{
    const auto e = r.entry (at);
    auto text = [&] (std::string& field) { if (r.has (e, asciiFormat)) field = r.ascii (e); };
    auto number = [&] (uint16_t& field) { if (r.has (e, shortFormat)) field = r.u16 (e.valueAt); };
    auto ratio = [&] (double& field) { if (r.has (e, rationalFormat)) field = r.rational (e.valueAt); };
    auto size = [&] (uint32_t& field)
    {
        if (r.has (e, longFormat)) field = r.u32 (e.valueAt);
        else if (r.has (e, shortFormat)) field = r.u16 (e.valueAt);
    };

    switch (e.tag)
    {
        case 0x9003: text (DateTimeOriginal); break;
        case 0x9004: text (DateTimeDigitized); break;
        case 0x9291: text (SubSecTimeOriginal); break;
        case 0x829a: ratio (ExposureTime); break;
        case 0x829d: ratio (FNumber); break;
        case 0x8822: number (ExposureProgram); break;
        case 0x8827: number (ISOSpeedRatings); break;
        case 0x9201: ratio (ShutterSpeedValue); break;
        case 0x9204: ratio (ExposureBiasValue); break;
        case 0x9206: ratio (SubjectDistance); break;
        case 0x9207: number (MeteringMode); break;
        case 0x9209:
            if (r.has (e, shortFormat))
            {
                const auto v = r.u16 (e.valueAt);
                Flash.fired = (v & 1) != 0;
                Flash.returnLight = (v >> 1) & 3;
                Flash.mode = (v >> 3) & 3;
            }
            break;
        case 0x920a: ratio (FocalLength); break;
        case 0xa002: size (ImageWidth); break;
        case 0xa003: size (ImageHeight); break;
        case 0xa405: number (FocalLengthIn35mm); break;
        case 0xa20e: ratio (FocalPlaneXResolution); break;
        case 0xa20f: ratio (FocalPlaneYResolution); break;
        case 0xa432:
            if (r.has (e, rationalFormat))
            {
                double* fields[] = { &LensInfo.focalLengthMin, &LensInfo.focalLengthMax, &LensInfo.fStopMin, &LensInfo.fStopMax };
                for (uint32_t i = 0; i < e.count && i < 4; ++i)
                    *fields[i] = r.rational (e.valueAt + i * 8);
            }
            break;
        case 0xa433: text (LensMake); break;
        case 0xa434: text (LensModel); break;
        default: break;
    }
}

void QLExifData::readGpsEntry (const Reader& r, size_t at)
{
    const auto e = r.entry (at);
    auto& g = GeoLocation;

    auto direction = [&] (Coordinate& c)
    {
        if (r.has (e, asciiFormat))
            c.direction = r.data[e.valueAt] != 0 ? (char) r.data[e.valueAt] : '?';
    };
    auto coordinate = [&] (Coordinate& c, double& decimal)
    {
        if (! e.valid || (e.format != rationalFormat && e.format != signedRationalFormat) || e.count != 3)
            return;
        c.degrees = r.rational (e.valueAt);
        c.minutes = r.rational (e.valueAt + 8);
        c.seconds = r.rational (e.valueAt + 16);
        decimal = c.degrees + c.minutes / 60.0 + c.seconds / 3600.0;
    };

    switch (e.tag)
    {
        case 1: direction (g.latComponents); break;
        case 2: coordinate (g.latComponents, g.latitude); break;
        case 3: direction (g.lonComponents); break;
        case 4: coordinate (g.lonComponents, g.longitude); break;
        case 5: if (e.valid) g.altitudeRef = (int8_t) r.data[e.valueAt]; break;
        case 6: if (r.has (e, rationalFormat)) g.altitude = r.rational (e.valueAt); break;
        case 11: if (r.has (e, rationalFormat)) g.dop = r.rational (e.valueAt); break;
        default: break;
    }
}

std::unique_ptr<QLExifData> exifDataFromPicture (const juce::MemoryBlock& picture)
{
    try
    {
        auto exif = std::make_unique<QLExifData>();
        if (exif->parseJpeg (static_cast<const unsigned char*> (picture.getData()), picture.getSize()) == QLExifData::ok)
            return exif;
    }
    catch (...)
    {
        jassertfalse;
    }
    return nullptr;
}
