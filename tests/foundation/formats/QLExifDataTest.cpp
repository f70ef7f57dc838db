/*
 * Tests the Exif parser with small JPEGs assembled byte by byte. ExifJpegBuilder writes a TIFF
 * block with its directories at fixed offsets and wraps it in an APP1 segment; its fields let a
 * test switch the byte order, leave out the Exif pointer or spoil the offset of the first
 * directory. The tests then check the decoded fields, the code returned for each kind of bad
 * input, and the behaviour when the data ends early at almost any byte.
 */
#include "QLTestSupport.h"

#include "foundation/formats/QLExifData.h"

namespace
{
/** Builds a JPEG whose APP1 segment holds a TIFF block with IFD0, an Exif IFD and a GPS IFD. */
struct ExifJpegBuilder
{
    bool little = true;
    bool withExifIfd = true;
    // Goes into the header only. build() writes the first directory at offset 8 regardless, so
    // another value gives a header that points to the wrong place.
    uint32_t ifd0Offset = 8;
    // Offsets inside the block count from its first byte, not from the start of the JPEG, so they
    // can be compared directly with tiff.size().
    std::vector<uint8_t> tiff;

    void u16 (uint32_t v)
    {
        if (little) { tiff.push_back ((uint8_t) v); tiff.push_back ((uint8_t) (v >> 8)); }
        else        { tiff.push_back ((uint8_t) (v >> 8)); tiff.push_back ((uint8_t) v); }
    }
    void u32 (uint32_t v)
    {
        if (little) for (int i = 0; i < 4; ++i) tiff.push_back ((uint8_t) (v >> (8 * i)));
        else        for (int i = 3; i >= 0; --i) tiff.push_back ((uint8_t) (v >> (8 * i)));
    }
    // An entry takes 12 bytes. A single 16-bit value fills the first half of the four-byte field,
    // which matters in big-endian order: orientation 6 must be 00 06 00 00, and u32 would write 00
    // 00 00 06.
    void entry (uint16_t tag, uint16_t format, uint32_t count, uint32_t valueOrOffset)
    {
        u16 (tag); u16 (format); u32 (count);
        if (format == 3 && count == 1) { u16 (valueOrOffset); u16 (0); }
        else u32 (valueOrOffset);
    }
    // The count of 2 includes the terminating zero. Text of up to four bytes sits in the entry
    // itself, so no offset is written.
    void inlineAscii (uint16_t tag, char c)
    {
        u16 (tag); u16 (2); u32 (2);
        tiff.push_back ((uint8_t) c); tiff.push_back (0); tiff.push_back (0); tiff.push_back (0);
    }

    std::vector<uint8_t> build()
    {
        tiff.clear();
        tiff.push_back (little ? 'I' : 'M'); tiff.push_back (little ? 'I' : 'M');
        u16 (42); u32 (ifd0Offset);

        // The offsets follow from the sizes: 8 header bytes, then 2 + 4 * 12 + 4 for the first
        // directory end at 62; three entries take 42 bytes to 104, and four take 54 to 158. Adding
        // an entry means moving every later offset.
        const uint32_t exifAt = 62, gpsAt = 104, dataAt = 158;
        // With three entries the directory ends at 50, and the padding below fills up to 62 so
        // that the other offsets hold in both variants.
        u16 (withExifIfd ? 4 : 3);
        entry (0x010f, 2, 6, dataAt);                 // Make
        entry (0x0112, 3, 1, 6);                      // Orientation
        if (withExifIfd) entry (0x8769, 4, 1, exifAt);
        entry (0x8825, 4, 1, gpsAt);
        u32 (0);
        while (tiff.size() < exifAt) tiff.push_back (0);

        // This directory is written even when nothing points to it, so the test without the
        // pointer shows that the parser gets here through the pointer alone.
        u16 (3);
        entry (0x829d, 5, 1, dataAt + 6);             // FNumber 28/10
        entry (0x829a, 5, 1, dataAt + 14);            // ExposureTime 1/0
        entry (0xa002, 4, 1, 4000);                   // ImageWidth
        u32 (0);

        u16 (4);
        inlineAscii (1, 'S');
        entry (2, 5, 3, dataAt + 22);
        inlineAscii (3, 'W');
        entry (4, 5, 3, dataAt + 46);
        u32 (0);

        // The values must follow in the order the entries refer to: 6 bytes of text including the
        // zero, two fractions of 8 bytes each at +6 and +14, then three fractions each for
        // latitude at +22 and longitude at +46.
        for (char c : std::string ("Canon", 6)) tiff.push_back ((uint8_t) c);
        u32 (28); u32 (10);
        u32 (1); u32 (0);
        // 51 degrees and 30 minutes, which is 51.5; the next line holds 0 degrees, 7 minutes and
        // 30 seconds. The references S and W make both negative.
        u32 (51); u32 (1); u32 (30); u32 (1); u32 (0); u32 (1);
        u32 (0); u32 (1); u32 (7); u32 (1); u32 (30); u32 (1);

        std::vector<uint8_t> jpeg { 0xff, 0xd8, 0xff, 0xe1 };
        // The segment length counts its own two bytes and the six of the Exif identifier, but not
        // the marker.
        const size_t segmentLength = 2 + 6 + tiff.size();
        jpeg.push_back ((uint8_t) (segmentLength >> 8));
        jpeg.push_back ((uint8_t) segmentLength);
        for (char c : std::string ("Exif\0\0", 6)) jpeg.push_back ((uint8_t) c);
        jpeg.insert (jpeg.end(), tiff.begin(), tiff.end());
        jpeg.push_back (0xff); jpeg.push_back (0xd9);
        return jpeg;
    }
};

int parse (QLExifData& exif, const std::vector<uint8_t>& bytes)  { return exif.parseJpeg (bytes.data(), bytes.size()); }
}

TEST (QLExifData, ReadsIfd0ExifAndGpsFieldsInBothByteOrders)
{
    for (bool little : { true, false })
    {
        ExifJpegBuilder builder;
        builder.little = little;
        QLExifData exif;
        ASSERT_EQ (QLExifData::ok, parse (exif, builder.build())) << little;

        EXPECT_EQ (little, exif.littleEndian);
        EXPECT_EQ ("Canon", exif.Make);
        EXPECT_EQ (6, exif.Orientation);
        EXPECT_DOUBLE_EQ (2.8, exif.FNumber);
        EXPECT_DOUBLE_EQ (0.0, exif.ExposureTime);       // denominator 0
        EXPECT_EQ (4000u, exif.ImageWidth);
        EXPECT_EQ ('S', exif.GeoLocation.latComponents.direction);
        EXPECT_DOUBLE_EQ (-51.5, exif.GeoLocation.latitude);
        EXPECT_DOUBLE_EQ (-(7.0 / 60.0 + 30.0 / 3600.0), exif.GeoLocation.longitude);
    }
}

TEST (QLExifData, Ifd0WithoutExifPointerReadsOnlyIfd0)
{
    ExifJpegBuilder builder;
    builder.withExifIfd = false;
    QLExifData exif;
    ASSERT_EQ (QLExifData::ok, parse (exif, builder.build()));
    EXPECT_EQ ("Canon", exif.Make);
    EXPECT_DOUBLE_EQ (0.0, exif.FNumber);
    EXPECT_EQ (0u, exif.ImageWidth);
}

TEST (QLExifData, ErrorCodes)
{
    // These inputs separate the codes: a file that is no JPEG, a JPEG without an APP1 segment, and
    // one whose APP1 holds something other than Exif. The last two both count as having no Exif,
    // not as corrupt.
    const std::vector<uint8_t> png { 0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a };
    const std::vector<uint8_t> noApp1 { 0xff, 0xd8, 0xff, 0xe0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0, 0xff, 0xd9 };

    std::vector<uint8_t> xmpApp1 { 0xff, 0xd8, 0xff, 0xe1, 0x00, 0x20 };
    for (char c : std::string ("http://ns.adobe.com/xap/1.0/\0", 29)) xmpApp1.push_back ((uint8_t) c);
    xmpApp1.push_back (0xff); xmpApp1.push_back (0xd9);

    ExifJpegBuilder pastEnd;
    pastEnd.ifd0Offset = 100000;

    auto badOrder = ExifJpegBuilder().build();
    // Index 12 is the first byte of the TIFF block, after 2 bytes of start marker, 2 of APP1
    // marker, 2 of length and 6 of identifier. The byte order then reads XI, which is neither II
    // nor MM.
    badOrder[12] = 'X';

    struct Case { const char* name; std::vector<uint8_t> bytes; int code; };
    const Case cases[] = {
        { "png", png, QLExifData::notJpeg },
        { "no APP1", noApp1, QLExifData::noExif },
        { "XMP APP1", xmpApp1, QLExifData::noExif },
        { "IFD0 past the end", pastEnd.build(), QLExifData::corrupt },
        { "unknown byte order", badOrder, QLExifData::unknownByteOrder },
    };
    for (auto& c : cases)
    {
        QLExifData exif;
        EXPECT_EQ (c.code, parse (exif, c.bytes)) << c.name;
        EXPECT_EQ ("", exif.Make) << c.name;
    }
}

TEST (QLExifData, TruncatedSegmentsNeverReadPastTheData)
{
    const auto full = ExifJpegBuilder().build();
    // Starting at 4 keeps both markers whole, so the data is still recognised as a JPEG and
    // notJpeg is not among the accepted codes.
    for (size_t cut = 4; cut < full.size(); ++cut)
    {
        // The copy ends exactly at the cut, so the size given to the parser is the real end of the
        // data and no valid bytes follow it.
        std::vector<uint8_t> truncated (full.begin(), full.begin() + (long) cut);
        QLExifData exif;
        const int code = parse (exif, truncated);
        // Which of the three codes appears depends on where the cut falls; ok is possible too, for
        // example when only the end marker is missing.
        EXPECT_TRUE (code == QLExifData::noExif || code == QLExifData::corrupt || code == QLExifData::ok) << cut;
    }

    juce::MemoryBlock picture (full.data(), full.size());
    ASSERT_NE (nullptr, exifDataFromPicture (picture));
    EXPECT_EQ (nullptr, exifDataFromPicture (juce::MemoryBlock ("abc", 3)));
}
