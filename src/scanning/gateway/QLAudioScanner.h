#pragma once

#include "QLJuce.h"

#include <boost/shared_ptr.hpp>

class QLFileReadStream;

class QLCFDictionary;
class MetadataIO;

/** The one gateway through which the program reads the metadata of a single sound file: it
    decides the file's type code ("WAVE", "AIFF", "FLAC", "OGG ", "MP3 ", "AAC ", "MOOV", "AAF ",
    "MXF ", "REX "; empty for files the program does not read), creates the reader of that type
    and hands out the finished record, or the reader itself for writing.

    Cheap and short-lived: callers make one per use, on any thread; every open reads the file
    again. Nothing is thrown to callers. */
class QLAudioScanner
{
public:
    explicit QLAudioScanner (const juce::File& file);
    virtual ~QLAudioScanner();

    const juce::File& getFile() const noexcept        { return file; }
    const juce::String& getFileType() const  { checkForm(); return fileType; }
    bool isValid() const                     { checkForm(); return valid; }

    /** The finished record; empty when no reader could be made. */
    boost::shared_ptr<QLCFDictionary> getMetadata();
    /** TotalFrames from a reader that parses no chunks; 0 without one. */
    juce::int64 getTotalFrames();

    /** The reader of the file's type (the caller owns it), its record finished; null for a
        gateway that is not valid and for types without a reader. parseFlags selects the chunk
        readers (MetadataIO::parseChunks). */
    MetadataIO* createMetadataIO (bool readMetadata, bool forReading, unsigned int parseFlags);
    MetadataIO* openMetadataIO (bool readMetadata, bool forReading, bool ownChunksOnly);
    MetadataIO* openMetadataIODefault (bool readMetadata);
    /** A reader that parses the iXML chunk alone. */
    MetadataIO* openIXmlOnly();

    static juce::String detectFileType (const juce::File& file);
    /** Whether detectFileType may find a type, by the name alone: what a folder walk queues
        without reading the file, so that a read that hangs holds the job, not the walk. */
    static bool mayBeSound (const juce::File& file);
    /** True for a regular file (a link followed to one): the only kind the gateway opens. A FIFO,
        socket or device named like a sound would block the reader or never end. */
    static bool isRegularFile (const juce::File& file);
    /** The first four characters of an extension padded with blanks, packed big-endian. */
    static juce::uint32 extensionCode (const juce::String& extension);

    /** Sets "Pathname" (the folder in portable form, see getPathComponents), "FilePath"
        (Pathname + "/" + name), "Filename" and "_FilePathHash" (SHA-1 of FilePath). */
    static void setPathFields (const juce::File& file, boost::shared_ptr<QLCFDictionary> record);
    /** setPathFields of a path that names a file (or nothing), never a folder: its folder is taken
        from the path without asking the file system. */
    static void setPathFieldsOfFile (const juce::File& file, QLCFDictionary& record);

    /** Puts setPathFields in place for the lower libraries that move files (the renamer of the
        foundation library). The application calls it once at start-up, tests before they rename;
        calling it again changes nothing. */
    static void install();

    //==============================================================================
    // File rules of the importers.

    /** True when an importer must not import the file: it is missing, a system file (empty name,
        "Icon", a name beginning with '.'), or one member of a set that another file stands for
        (the non-left files of a split set, later numbered takes of about the same length while
        cantarMode is on and, with checkNumberedParts, numbered parts .A2 and up beside .A1).
        Opens readers only for a numbered take whose first take exists. A caller that has just
        listed the file as a file passes listedAsFile to leave out the check that it exists. */
    static bool shouldSkipFile (const juce::File& file, bool checkNumberedParts, bool listedAsFile = false);

    /** The iXML track names of every file of the file's split set, joined by ","; empty when none. */
    static juce::String getSplitSetTrackNames (const juce::File& file);

    /** A record of an artwork file: "Picture" (JPEG, the longer side resampled to 1024 pixels,
        turned upright) with the EXIF values Orientation, GPSLon, GPSLat, GPSAlt and ShootDate.
        Only JPEG files give a record; empty for anything else or an unreadable picture. */
    static boost::shared_ptr<QLCFDictionary> readArtworkFile (const juce::File& file);

    /** The image turned as the record's EXIF "Orientation" says (3, 6 or 8); the image itself for
        any other value or without one. */
    static juce::Image applyExifOrientation (const juce::Image& image, boost::shared_ptr<QLCFDictionary> record);

    //==============================================================================
    // Writing a record back into a file.

    /** The 25 technical and identity keys that a record handed in for writing never copies. */
    static juce::StringArray getProtectedFieldNames();
    static void removeProtectedFields (boost::shared_ptr<QLCFDictionary> record);
    /** Edits the record by the write-back rules (persistent identifier, identifier history, GPS,
        markers, votes, protected keys, cleared fields) and merges it into fileRecord. Without
        keepAll only the "_Xfer" keys and _PersistentUMID arrive. fieldList may be null. */
    static void buildScanRecord (boost::shared_ptr<QLCFDictionary> record, boost::shared_ptr<QLCFDictionary> fileRecord,
                                 bool keepAll, const juce::StringArray* fieldList, bool keepMarkers, bool takeGPS);
    /** QLVersion as every written record carries it: name, platform and version. */
    static juce::String getVersionText();
    /** A random version-4 identifier as 32 lower-case hexadecimal digits. */
    static juce::String makeRandomIdentifier();

private:
    /** detectFileType of a file already known to be a regular file. */
    static juce::String typeOfRegularFile (const juce::File& file);
    /** The type by the file's name (and, for a listed name without a type of its own, its head). */
    static juce::String typeByName (const juce::File& file);
    /** A WAVE or AIFF type as the form word at offset 8 of the file has it (empty for a file too
        short to hold one); other types as they are. Reads the word from `opened` when given. */
    static juce::String typeByForm (const juce::File& file, const juce::String& type, QLFileReadStream* opened);
    /** The form word's check of a WAVE or AIFF file, made at the first question that needs it:
        the reader made for the file then reads the file opened for it. */
    void checkForm (QLFileReadStream* opened = nullptr) const;
    static void setPathFieldsIn (const juce::String& folder, const juce::File& file, QLCFDictionary& record);

    juce::File file;
    mutable juce::String fileType;
    mutable bool valid = false;
    mutable bool formToCheck = false;
};
