/*
 * Decides what type of audio file a path names and builds the reader that yields its finished
 * record. The constructor goes by a stat and the name; for WAVE and AIFF the check of the form
 * word waits until checkForm, so that createMetadataIO can read it from the very stream it offers
 * to the reader. The open and get functions all go through createMetadataIO, which keeps the
 * reader's steps in order. Static helpers answer type questions without a scanner, and the path
 * functions fill a record's path keys and their hash.
 */
#include "scanning/gateway/QLAudioScanner.h"

#include "foundation/files/FileNameHelpers.h"
#include "foundation/files/QLRenamer.h"
#include "foundation/values/QLCFDictionary.h"
#include "platform/files/QLFileReadStream.h"
#include "platform/text/QLUTF8Text.h"
#include "scanning/gateway/JuceFormatMetadata.h"
#include "scanning/gateway/MetadataIO.h"
#include "scanning/gateway/MetadataReaderHooks.h"
#include "waveform/pathhash/QLPathHash.h"
#include "widgets/native/QLPathComponents.h"

#include <sys/stat.h>

namespace
{
// Packs the first character into the highest byte, so "WAVE" is 0x57415645 and compares directly
// with a big-endian word from a file. Going through uint8 stops a negative char from spreading its
// sign over the other bytes. Being constexpr, it can serve as a case label.
constexpr juce::uint32 scannerFourCC (const char (&code)[5])
{
    return ((juce::uint32) (juce::uint8) code[0] << 24) | ((juce::uint32) (juce::uint8) code[1] << 16)
         | ((juce::uint32) (juce::uint8) code[2] << 8) | (juce::uint32) (juce::uint8) code[3];
}

/** The big-endian word at an offset of the file; 0 when the file is too short. False when the
    file cannot be opened. Read from a stream opened on the file, whose position is left at the
    start. */
bool readScannerWord (QLFileReadStream& in, juce::int64 offset, juce::uint32& word)
{
    if (! in.openedOk())
        return false;
    // Zeroed first, so a short file gives true with 0, which typeByForm turns into no type. When
    // the file cannot be opened, word is left untouched.
    word = 0;
    juce::uint8 bytes[4] = {};
    if (in.setPosition (offset) && in.read (bytes, 4) == 4)
        word = juce::ByteOrder::bigEndianInt (bytes);
    // The same stream may go on to the file's reader, which would otherwise find it at byte 12
    // after the form word was read.
    in.setPosition (0);
    return true;
}

bool readScannerWord (const juce::File& file, juce::int64 offset, juce::uint32& word)
{
    QLFileReadStream in (file);
    return readScannerWord (in, offset, word);
}

juce::String scannerTypeFromExtension (const juce::String& ext)
{
    // Expects lower case, which the callers see to. Longer extensions are compared whole here,
    // because the code below keeps four characters: ".flac" would become ".fla".
    if (ext == ".aiff")     return "AIFF";
    if (ext == ".flac")     return "FLAC";
    if (ext == ".ogg")      return "OGG ";
    if (ext == ".rpp-prox") return "WAVE";

    // Since only four characters count, ".wave" is also taken for WAVE, by way of ".wav".
    switch (QLAudioScanner::extensionCode (ext))
    {
        case scannerFourCC (".aac"): case scannerFourCC (".m4a"): case scannerFourCC (".mp4"): return "AAC ";
        case scannerFourCC (".aaf"): return "AAF ";
        case scannerFourCC (".aif"): return "AIFF";
        case scannerFourCC (".amb"): case scannerFourCC (".bwf"): case scannerFourCC (".wav"): return "WAVE";
        case scannerFourCC (".mov"): return "MOOV";
        case scannerFourCC (".mp3"): return "MP3 ";
        case scannerFourCC (".mxf"): return "MXF ";
        case scannerFourCC (".rex"): case scannerFourCC (".rx2"): return "REX ";
        default: return {};
    }
}
}

QLAudioScanner::QLAudioScanner (const juce::File& f)
    : file (f)
{
    // One look at the file tells what it is: on a network share each one is a round trip.
    struct stat info {};
    const bool found = ! file.getFullPathName().isEmpty() && ::stat (file.getFullPathName().toRawUTF8(), &info) == 0;

    // Pipes and devices exist but are turned away before anything opens them, since opening a pipe
    // can block. The scanner is left without a type.
    if (found && ! S_ISDIR (info.st_mode) && ! S_ISREG (info.st_mode))
    {
        juce::Logger::writeToLog ("Not a regular file, not read:" + file.getFullPathName());
    }
    else if (found && S_ISREG (info.st_mode))
    {
        fileType = typeByName (file);
        valid = fileType.isNotEmpty();
        // For these two the name is only a first guess: checkForm may still change the type or
        // take it away, and valid with it.
        formToCheck = fileType == "WAVE" || fileType == "AIFF";
    }
    else
    {
        // A folder ends up here as well as a missing or empty path.
        const auto path = file.getFullPathName();
        juce::Logger::writeToLog ("File in Scanner does not exist:" + path + " Path Length:" + juce::String (path.length()));
        jassertfalse;
    }
}

QLAudioScanner::~QLAudioScanner() = default;

//==============================================================================
juce::uint32 QLAudioScanner::extensionCode (const juce::String& extension)
{
    // Short extensions are padded with spaces, so ".rm" is coded as ".rm ". Each character gives
    // its low byte: ".wav" becomes 0x2E776176.
    const auto padded = (extension + "    ").substring (0, 4);
    juce::uint32 code = 0;
    for (int i = 0; i < 4; ++i)
        code = (code << 8) | ((juce::uint32) padded[i] & 0xff);
    return code;
}

bool QLAudioScanner::isRegularFile (const juce::File& file)
{
    struct stat info {};
    // stat follows symbolic links, so a link to a regular file counts as one.
    return ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
}

bool QLAudioScanner::mayBeSound (const juce::File& file)
{
    const auto ext = file.getFileExtension().toLowerCase();
    // Goes by the name alone and never opens the file, so a true here does not promise a readable
    // sound.
    return ext.isNotEmpty() && (scannerTypeFromExtension (ext).isNotEmpty() || knownAudioExtensions().contains (ext, true));
}

juce::String QLAudioScanner::detectFileType (const juce::File& file)
{
    return isRegularFile (file) ? typeOfRegularFile (file) : juce::String();
}

juce::String QLAudioScanner::typeOfRegularFile (const juce::File& file)
{
    // The caller must already know that this is a regular file, as nothing here checks it before
    // opening. With no stream given, typeByForm opens the file itself.
    return typeByForm (file, typeByName (file), nullptr);
}

void QLAudioScanner::checkForm (QLFileReadStream* opened) const
{
    if (! formToCheck)
        return;
    // Cleared first, so the form is checked once per scanner and later calls return at once.
    formToCheck = false;
    fileType = typeByForm (file, fileType, opened);
    valid = fileType.isNotEmpty();
}

juce::String QLAudioScanner::typeByName (const juce::File& file)
{
    const auto ext = file.getFileExtension().toLowerCase();
    juce::String type;

    if (ext.isNotEmpty())
    {
        type = scannerTypeFromExtension (ext);

        // Listed extensions without a type of their own (.caf, .sd2) may hide a RIFF file.
        if (type.isEmpty() && knownAudioExtensions().contains (ext, true) && file.getSize() > 12)
        {
            // The container word is at byte 0 and the form word at byte 8, so both lie within the
            // 12 bytes that the size test asks for. When neither form matches, the type stays
            // empty.
            juce::uint32 head = 0, form = 0;
            if (readScannerWord (file, 0, head) && (head == scannerFourCC ("RIFF") || head == scannerFourCC ("RF64"))
                 && readScannerWord (file, 8, form))
            {
                if (form == scannerFourCC ("WAVE"))
                    type = "WAVE";
                else if (form == scannerFourCC ("AIFF"))
                    type = "AIFF";
            }
        }
    }

    return type;
}

juce::String QLAudioScanner::typeByForm (const juce::File& file, const juce::String& typeByItsName, QLFileReadStream* opened)
{
    auto type = typeByItsName;
    if (type == "WAVE" || type == "AIFF")
    {
        // A file too short to hold its form reads no word here and fails when it is read.
        juce::uint32 form = 0;
        // Only a clear contradiction changes the type: a ".wav" whose word is "AIFF" becomes AIFF.
        // Any other word, such as "AIFC" in an ".aif", keeps the type from the name, and so does a
        // file that cannot be opened.
        if (opened != nullptr ? readScannerWord (*opened, 8, form) : readScannerWord (file, 8, form))
        {
            if (form == scannerFourCC ("WAVE") && type != "WAVE")
            {
                juce::Logger::writeToLog ("Mismatched FileType label!");
                type = "WAVE";
            }
            else if (form == scannerFourCC ("AIFF") && type != "AIFF")
            {
                juce::Logger::writeToLog ("Mismatched FileType label!");
                type = "AIFF";
            }
            else if (form == 0)
            {
                type = {};
            }
        }
    }

    return type;
}

//==============================================================================
MetadataIO* QLAudioScanner::createMetadataIO (bool readMetadata, bool forReading, unsigned int parseFlags)
{
    // A WAVE or AIFF file's form word is read from the file opened for its reader, which then
    // reads it from there: a scan opens each file once.
    std::shared_ptr<QLFileReadStream> opened;
    if (formToCheck)
    {
        opened = std::make_shared<QLFileReadStream> (file);
        checkForm (opened.get());
    }
    // Tested after checkForm, which may just have cleared it.
    if (! valid)
        return nullptr;

    std::unique_ptr<MetadataIO> io;

    try
    {
        // Must exist before the reader is made and lasts until the block ends. On a later call of
        // the same scanner, opened is null, as the form is already settled.
        const QLFileReadStream::HandOver handOver (std::move (opened));
        // An installed reader goes before JUCE's. If its factory returns null there is no second
        // try through JUCE, and a type with neither, such as "AAC " when none is installed, gives
        // null.
        if (const auto& factory = getMetadataReader (fileType))
            io = factory (file, fileType, readMetadata, forReading);
        else if (fileType == "WAVE" || fileType == "AIFF" || fileType == "FLAC" || fileType == "OGG " || fileType == "MP3 ")
            io = JuceFormatMetadata::create (file, fileType);

        if (io == nullptr)
            return nullptr;

        if (readMetadata)
        {
            io->readNativeMetadata();
            io->parseChunks (parseFlags);
        }

        // These steps run without readMetadata too, so the record still gets keywords, path
        // fields, dates and technical values.
        io->addKeywordsFromFilename (file.getFileName());
        io->finishRecord();
        // Comes last, so the marker list is built from the finished record.
        getMetadataChunkReaders()->buildMarkerList (io->getMetadata());
    }
    catch (const std::exception& e)
    {
        // The half-built reader is destroyed by its unique_ptr, and the caller sees the same null
        // as for an unreadable file.
        juce::Logger::writeToLog ("Reading metadata failed: " + file.getFullPathName() + " " + QLUTF8Text::toString (e.what()));
        return nullptr;
    }

    // Ownership passes to the caller, who must delete the reader; getMetadata below wraps it in a
    // unique_ptr at once.
    return io.release();
}

MetadataIO* QLAudioScanner::openMetadataIO (bool readMetadata, bool forReading, bool ownChunksOnly)
{
    // 128 is the 0x80 bit of parseChunks, the program's own chunks; 255 sets all eight bits.
    return createMetadataIO (readMetadata, forReading, ownChunksOnly ? 128u : 255u);
}

MetadataIO* QLAudioScanner::openMetadataIODefault (bool readMetadata)
{
    return openMetadataIO (readMetadata, true, false);
}

MetadataIO* QLAudioScanner::openIXmlOnly()
{
    // 8 selects zfil and iXML, which parseChunks reads for WAVE and FLAC; for other types no chunk
    // reader runs.
    return createMetadataIO (true, true, 8);
}

boost::shared_ptr<QLCFDictionary> QLAudioScanner::getMetadata()
{
    jassert (valid);
    std::unique_ptr<MetadataIO> io (openMetadataIODefault (true));
    // The reader dies on return, while the shared record lives on with the caller.
    return io != nullptr ? io->getMetadata() : boost::shared_ptr<QLCFDictionary>();
}

juce::int64 QLAudioScanner::getTotalFrames()
{
    jassert (valid);
    // Chunk parsing is skipped, as the frame count comes from the technical values. A result of 0
    // can also mean that no reader could be made.
    std::unique_ptr<MetadataIO> io (openMetadataIODefault (false));
    return io != nullptr ? io->getTotalFrames() : 0;
}

//==============================================================================
void QLAudioScanner::install()
{
    // Gives QLRenamer this function as a callback, so the path fields it has written are formed by
    // the same code as a scan's.
    QLRenamer::setPathFieldsWriter (&QLAudioScanner::setPathFields);
}

void QLAudioScanner::setPathFields (const juce::File& file, boost::shared_ptr<QLCFDictionary> record)
{
    jassert (record != nullptr);

    if (record == nullptr)
        return;

    setPathFieldsIn (getPathComponents (file), file, *record);
}

void QLAudioScanner::setPathFieldsOfFile (const juce::File& file, QLCFDictionary& record)
{
    setPathFieldsIn (getFolderPathComponents (file.getParentDirectory()), file, record);
}

void QLAudioScanner::setPathFieldsIn (const juce::String& folder, const juce::File& file, QLCFDictionary& record)
{
    const auto name = file.getFileName();
    // The root folder already is a slash: "/" and "a.wav" must give "/a.wav", not "//a.wav", while
    // "/Sounds" gives "/Sounds/a.wav".
    const auto path = (folder == "/" ? juce::String() : folder) + "/" + name;
    jassert (name.isNotEmpty());

    record.setString (folder, "Pathname");
    record.setString (path, "FilePath");
    record.setString (name, "Filename");
    // The hash is taken from exactly the text stored as FilePath, so any change to how path is
    // built changes the hash as well.
    record.setString (sha1OfString (path), "_FilePathHash");
}
