/*
 * Applies the importers' file rules and turns picture files into artwork records. The functions
 * are static and keep nothing between calls; what they need comes from the file name, its
 * neighbours on disk and, where a name is not enough, a short-lived scanner opened on the file.
 * shouldSkipFile lets one member stand for a set, and getSplitSetTrackNames gathers the names from
 * the whole set. readArtworkFile scales the picture first, then turns it by the orientation it has
 * just put in the record, and encodes it last.
 */
#include "scanning/gateway/QLAudioScanner.h"

#include "foundation/formats/QLBoundedImages.h"
#include "app/preferences/CantarMode.h"
#include "foundation/files/FileNameHelpers.h"
#include "foundation/formats/QLExifData.h"
#include "foundation/formats/QLIXML.h"
#include "foundation/values/QLCFDate.h"
#include "foundation/values/QLCFDictionary.h"
#include "platform/files/RegularFileRead.h"
#include "platform/xml/QLXmlSource.h"
#include "scanning/gateway/MetadataIO.h"
#include "widgets/picturecodec/QLImageResizing.h"
#include "platform/text/QLUTF8Text.h"

#include <boost/make_shared.hpp>

#include <cmath>
#include <cstdlib>
#include <memory>

namespace
{
// Accepts a capital A followed by digits alone whose value is above 1: "A2" and "A10" pass, while
// "A1", "A01", "A" and "A2b" do not. The first part must fail here, or it would be skipped in
// favour of itself.
bool isFileRulesNumberedPart (const juce::String& token)
{
    if (! token.startsWithChar ('A') || token.length() < 2 || ! token.substring (1).containsOnly ("0123456789"))
        return false;
    return token.substring (1).getLargeIntValue() > 1;
}

// Opens the file through a gateway of its own and gives 0 when no reader can be made, so two
// unreadable files compare as equally long.
juce::int64 fileRulesTotalFrames (const juce::File& file)
{
    QLAudioScanner scanner (file);
    return scanner.getTotalFrames();
}
}

bool QLAudioScanner::shouldSkipFile (const juce::File& file, bool checkNumberedParts, bool listedAsFile)
{
    if (! listedAsFile && ! file.existsAsFile())
        return true;

    const auto name = file.getFileName();
    if (name.isEmpty() || name == "Icon" || name.startsWithChar ('.'))
        return true;

    const auto folder = file.getParentDirectory();

    if (checkNumberedParts)
    {
        const auto extension = file.getFileExtension();
        const auto stem = file.getFileNameWithoutExtension();
        if (extension.length() > 2 && stem.containsChar ('.'))
        {
            const auto token = stem.fromLastOccurrenceOf (".", false, false);
            if (isFileRulesNumberedPart (token))
            {
                // For "Take.A2.wav" the stem is "Take.A2", and this builds "Take.A1.wav". A
                // numbered part whose first part is absent is not skipped here but goes on to the
                // suffix rules.
                const auto firstPart = stem.upToLastOccurrenceOf (".", true, false) + "A1" + extension;
                if (folder.getChildFile (firstPart).existsAsFile())
                    return true;
            }
        }
    }

    juce::String base, suffix, extension;
    splitChannelSuffix (name, base, suffix, extension);
    if (suffix.isEmpty())
        return false;

    // Suffixes such as "_03" are takes only in this mode. One that holds no number above 0, or
    // whose first take is not found, falls through to the left-channel rule below.
    if (cantarMode && suffix.length() > 1 && suffix.startsWithChar ('_'))
    {
        const auto n = suffix.substring (1).getLargeIntValue();
        if (n == 1)
            return false;
        if (n > 1)
        {
            // Only the number's own digits are replaced, which keeps zero padding: "_03" looks for
            // "_01", while "_12" looks for "_1" and then for "_01".
            const auto number = juce::String (n);
            auto first = folder.getChildFile (base + suffix.replace (number, "1") + extension);
            if (! first.existsAsFile())
                first = folder.getChildFile (base + "_01" + extension);
            // The length decides at once, without the left-channel rule: takes of 48000 and 48999
            // frames differ by 999 and the later one is skipped; at 49000 it is imported.
            if (first.existsAsFile())
                return std::llabs (fileRulesTotalFrames (file) - fileRulesTotalFrames (first)) < 1000;
        }
    }

    // These two suffixes lead a set and are imported themselves. Any other member is skipped only
    // while the ".L" file really exists, so a set without its left file still gets imported.
    if (suffix.equalsIgnoreCase ("L") || suffix.equalsIgnoreCase ("A1"))
        return false;
    return folder.getChildFile (base + ".L" + extension).existsAsFile();
}

juce::String QLAudioScanner::getSplitSetTrackNames (const juce::File& file)
{
    juce::StringArray paths, channels, names;
    findSplitChannelSiblings (file, paths, channels);
    if (channels.isEmpty())
        return {};

    for (auto& path : paths)
    {
        // The extra parentheses make this an object; without them the line would declare a
        // function.
        QLAudioScanner scanner ((juce::File (path)));
        std::unique_ptr<MetadataIO> reader (scanner.openIXmlOnly());
        // A member without a reader, chunk or parsable iXML is passed over, and the names of the
        // others are still returned.
        if (reader == nullptr)
            continue;
        const auto chunk = reader->getIXmlChunk();
        if (chunk == nullptr || chunk->getSize() == 0)
            continue;
        const QLXmlSource source (path + " (iXML)");
        QLIXML ixml;
        if (ixml.parse (static_cast<const char*> (chunk->getData()), (int) chunk->getSize()))
            names.addArray (ixml.getTrackList());
    }
    return names.joinIntoString (",");
}

boost::shared_ptr<QLCFDictionary> QLAudioScanner::readArtworkFile (const juce::File& file)
{
    // Read once, as a regular file of a picture's size: the bytes decoded are the bytes whose
    // EXIF is read below, whatever the name points to meanwhile.
    constexpr juce::int64 maxArtworkFileBytes = 256 * 1024 * 1024;
    juce::MemoryBlock bytes;
    if (qlfiles::readRegularFile (file, maxArtworkFileBytes, bytes) != qlfiles::ReadOutcome::read)
        return {};
    auto image = loadBoundedImage (bytes.getData(), bytes.getSize());
    if (! image.isValid())
        return {};

    // The longer side becomes 1024 pixels; small pictures are enlarged.
    const double ratio = (double) image.getHeight() / (double) image.getWidth();
    // A 4000 by 3000 picture has ratio 0.75 and becomes 1024 by 768; a 3000 by 4000 one gives 1365
    // here and so takes the other branch, 768 by 1024. The lower bound of 1 keeps very narrow
    // pictures from losing a side: 5000 by 4 would otherwise come out with height 0.
    const int heightForFullWidth = (int) (ratio * 1024.0);
    if (heightForFullWidth <= 1024)
        image = resizeImage (image, 1024, juce::jmax (1, heightForFullWidth));
    else
        image = resizeImage (image, juce::jmax (1, (int) (1024.0 / ratio)), 1024);

    const auto extension = file.getFileExtension().toLowerCase();
    if (extension != ".jpg" && extension != ".jpeg")
        return {};

    auto record = boost::make_shared<QLCFDictionary>();
    if (auto exif = exifDataFromPicture (bytes))
    {
        // Must be stored before the next line, because applyExifOrientation reads the value from
        // the record and returns the image unturned without it.
        record->setInt ((int) exif->Orientation, "Orientation");
        image = applyExifOrientation (image, record);
        record->setDouble (exif->GeoLocation.longitude, "GPSLon");
        record->setDouble (exif->GeoLocation.latitude, "GPSLat");
        record->setDouble (exif->GeoLocation.altitude, "GPSAlt");
        // The time the picture was taken is preferred; the general EXIF date serves only when that
        // is empty.
        const auto when = QLUTF8Text::toString (exif->DateTimeOriginal.empty() ? exif->DateTime.c_str()
                                                                                  : exif->DateTimeOriginal.c_str());
        QLCFDate date (when);
        if (date.isValid())
            record->setDate (date, "ShootDate");
    }

    if (image.isValid() && image.getWidth() > 1 && image.getHeight() > 1)
    {
        juce::MemoryOutputStream jpeg;
        juce::JPEGImageFormat writer;
        if (writer.writeImageToStream (image, jpeg))
            record->setData (jpeg.getMemoryBlock(), "Picture");
    }

    // A picture without EXIF still gives a record through its "Picture"; null is returned only
    // when neither step stored a key.
    if (record->getAllKeys().isEmpty())
        return {};
    return record;
}

juce::Image QLAudioScanner::applyExifOrientation (const juce::Image& image, boost::shared_ptr<QLCFDictionary> record)
{
    if (record == nullptr || ! record->hasKey ("Orientation") || ! image.isValid())
        return image;

    const int w = image.getWidth(), h = image.getHeight();
    juce::AffineTransform transform;
    int outWidth = w, outHeight = h;
    // Quarter turns swap the sides, and the shift brings the turned picture back into view. With
    // 6, a point (x, y) goes to (h - y, x), so the lower left corner of a 1024 by 768 image lands
    // at (0, 0) of a 768 by 1024 one. With 8 it goes to (y, w - x).
    switch (record->getInt ("Orientation"))
    {
        case 3: transform = juce::AffineTransform::rotation (juce::MathConstants<float>::pi, (float) (w / 2), (float) (h / 2)); break;
        case 6: transform = juce::AffineTransform::rotation (juce::MathConstants<float>::halfPi).translated ((float) h, 0.0f);
                outWidth = h; outHeight = w; break;
        case 8: transform = juce::AffineTransform::rotation (juce::MathConstants<float>::pi * 1.5f).translated (0.0f, (float) w);
                outWidth = h; outHeight = w; break;
        default: return image;
    }

    juce::Image turned (juce::Image::ARGB, outWidth, outHeight, true);
    juce::Graphics g (turned);
    g.drawImageTransformed (image, transform);
    return turned;
}
