#include "metadata/id3/TagLibID3Reader.h"

#include <limits>
#include "foundation/audio/QLMPEGAudioFormat.h"
#include "foundation/text/QLUTF8Text.h"
#include "platform/text/QLIdentifierNames.h"

#include "metadata/id3/QLBoundedTagStream.h"
#include "platform/files/QLFileReadStream.h"
#include "metadata/id3/QLMPEGStreamStart.h"
#include "metadata/id3/QLTagFile.h"
#include "metadata/id3/QLTagStream.h"
#include "scanning/gateway/KeyedMemoryBlock.h"
#include "scanning/gateway/MetadataIO.h"

#include <taglib/attachedpictureframe.h>
#include <taglib/commentsframe.h>
#include <taglib/fileref.h>
#include <taglib/generalencapsulatedobjectframe.h>
#include <taglib/id3v2framefactory.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/mpegproperties.h>
#include <taglib/textidentificationframe.h>
#include <taglib/uniquefileidentifierframe.h>
#include <taglib/xingheader.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <string>

namespace
{
/** The share (0 to 1) of the MPEG stream its Xing or Info header counts that the file holds; 1
    without such a header (the length then comes from the file's size already). */
double mpegShareHeld (TagLib::File* tagFile, TagLib::AudioProperties* properties)
{
    auto* file = dynamic_cast<TagLib::MPEG::File*> (tagFile);
    if (file == nullptr)
        return 1.0;
    // Not one whole frame: what a header there claims is nothing a decoder plays.
    const auto first = file->firstFrameOffset();
    if (first < 0)
        return 0.0;

    auto* mpeg = dynamic_cast<TagLib::MPEG::Properties*> (properties);
    const auto* xing = mpeg != nullptr ? mpeg->xingHeader() : nullptr;
    if (xing == nullptr || xing->totalSize() == 0)
        return 1.0;
    auto end = file->length();
    if (file->hasID3v1Tag())
        end -= 128;
    if (file->hasAPETag())
        return 1.0;   // its size is not known here; the header is believed
    const auto available = (double) juce::jmax ((long) 0, end - first);
    // A whole file's stream matches the header's size to a frame or two.
    if (available + 2048.0 >= (double) xing->totalSize())
        return 1.0;
    return available / (double) xing->totalSize();
}

/** The program's formats, registered once for every MP3 file read: the manager only picks a
    format by the file's name and hands the stream on, which readers on several threads may do
    at once (each reader is their own). Never destroyed: readers may still be made at exit. */
juce::AudioFormatManager& tagReaderFormats()
{
    static auto* formats = []
    {
        auto* made = new juce::AudioFormatManager();
        QLAudioFormats::registerFormats (*made);
        return made;
    }();
    return *formats;
}

/** A reader of the file by the program's formats, as the manager makes one: the first format that
    takes the file's name and reads it. For an .mp3 the formats that take the name are found once,
    and the file is read through QLFileReadStream: the manager asks every format for its names
    (copies of strings that every reading thread shares) and opens the file with the framework's
    stream, which asks the file system for its length by name at each step. */
juce::AudioFormatReader* createTagReaderFor (const juce::File& file)
{
    if (! file.hasFileExtension ("mp3"))
        return tagReaderFormats().createReaderFor (file);

    static const auto mp3Formats = []
    {
        std::vector<juce::AudioFormat*> found;
        auto& formats = tagReaderFormats();
        for (int i = 0; i < formats.getNumKnownFormats(); ++i)
            if (formats.getKnownFormat (i)->canHandleFile (juce::File ("/take.mp3")))
                found.push_back (formats.getKnownFormat (i));
        return found;
    }();

    for (auto* format : mp3Formats)
    {
        auto input = std::make_unique<QLFileReadStream> (file);
        if (! input->openedOk())
            return nullptr;
        if (auto* reader = format->createReaderFor (input.release(), true))
            return reader;
    }
    return nullptr;
}

juce::String tagLibText (const TagLib::String& s)
{
    // to8Bit, not toCString: toCString keeps its result in the string's data, which copies of
    // the string share. Read up to its first zero byte, as the C string was.
    const auto bytes = s.to8Bit (true);
    return QLUTF8Text::toString (bytes.c_str());
}

juce::MemoryBlock tagLibBytes (const TagLib::ByteVector& v)
{
    return juce::MemoryBlock (v.data(), v.size());
}
}

TagLibID3Impl::~TagLibID3Impl()
{
    delete tagFile;
    stream.reset();
}

juce::MemoryBlock qlxlBodyFromText (const juce::String& text)
{
    juce::MemoryOutputStream out;
    out.writeShort ((short) 0xFEFF);
    const auto utf16 = text.toUTF16();
    for (auto p = utf16; *p != 0; ++p)
        out.writeShort ((short) *p);
    out.writeShort (0);
    return out.getMemoryBlock();
}

//==============================================================================
TagLibID3Reader::TagLibID3Reader (const juce::File& f) : handle (std::make_shared<TagLibID3Impl>()), file (f)
{
    // The file is opened once for the look at its start, the bound and the tag.
    auto opened = std::make_shared<QLFileReadStream> (file);

    // TagLib would look for the first frame as far as the file goes: a file whose start is not
    // an MP3's is left unread (no tag, no audio values).
    if (! opened->openedOk() || ! QLMPEGStreamStart::looksLikeMP3 (*opened))
        return;

    // TagLib reads a tag whole, as large as its header says (up to 256 MB): one over the bound
    // is read through a view of the file that holds only the frames the bounds let in.
    auto bounded = QLBoundedTagStream::open (opened);
    if (bounded != nullptr)
    {
        readNotes = bounded->getNotes();
        handle->stream = std::move (bounded);
        handle->tagFile = new TagLib::MPEG::File (handle->stream.get(), TagLib::ID3v2::FrameFactory::instance(), true,
                                                  TagLib::AudioProperties::Average);
        return;
    }
    // Opened for reading only (QLTagStream): TagLib's own way opens a file for writing when
    // it may, and its close then tells every watcher of the folder (a sync client, a DAW) that
    // the file was written. An .mp3 is what TagLib would have made an MPEG file of; any other
    // name goes the way TagLib picks by it, as before.
    if (file.hasFileExtension ("mp3"))
    {
        handle->stream = std::make_unique<QLTagStream> (opened);
        handle->tagFile = new TagLib::MPEG::File (handle->stream.get(), TagLib::ID3v2::FrameFactory::instance(), true,
                                                  TagLib::AudioProperties::Average);
        return;
    }
    handle->tagFile = TagLib::FileRef::create (file.getFullPathName().toRawUTF8(), true, TagLib::AudioProperties::Average);
}

TagLibID3Reader::~TagLibID3Reader() = default;

TagLib::ID3v2::Tag* TagLibID3Reader::id3v2Tag() const
{
    // A file that TagLib does not take for MPEG has no ID3v2 tag here.
    if (auto* mpeg = dynamic_cast<TagLib::MPEG::File*> (handle->tagFile))
        return mpeg->ID3v2Tag (false);
    return nullptr;
}

juce::ValueTree TagLibID3Reader::getFrameTree()
{
    if (handle->tagFile == nullptr)
        return {};
    return frameTreeFromTag (id3v2Tag());
}

juce::String TagLibID3Reader::getGenre()
{
    if (handle->tagFile == nullptr || id3v2Tag() == nullptr || handle->tagFile->tag() == nullptr)
        return {};
    return tagLibText (handle->tagFile->tag()->genre());
}

std::shared_ptr<juce::MemoryBlock> TagLibID3Reader::getFrontCover()
{
    if (handle->tagFile == nullptr)
        return {};
    return frontCoverFromTag (id3v2Tag());
}

juce::ValueTree TagLibID3Reader::getAudioProperties()
{
    juce::ValueTree values (TechnicalValueNames::type());
    auto* properties = handle->tagFile != nullptr ? handle->tagFile->audioProperties() : nullptr;
    if (properties == nullptr)
        return values;

    std::unique_ptr<juce::AudioFormatReader> fallback;
    auto framework = [this, &fallback]() -> juce::AudioFormatReader*
    {
        if (fallback == nullptr)
            fallback.reset (createTagReaderFor (file));
        return fallback.get();
    };

    int sampleRate = properties->sampleRate();
    if (sampleRate == 0)
        sampleRate = framework() != nullptr ? (int) framework()->sampleRate : 0;
    const int seconds = properties->lengthInSeconds();

    // The frame count and duration are the decoded sound's (an MP3 without its encoder's delay
    // and padding), not the whole seconds the tag library estimates from the stream's headers.
    // In 64 bits: the seconds a damaged header claims times its rate pass an int.
    int time = seconds;
    juce::int64 frames = (juce::int64) seconds * properties->sampleRate();
    if (auto* reader = framework(); reader != nullptr && reader->sampleRate > 0)
    {
        const auto rate = (double) reader->sampleRate;
        time = (int) juce::jmin (std::ceil ((double) reader->lengthInSamples / rate), (double) std::numeric_limits<int>::max());
        frames = (juce::int64) reader->lengthInSamples;
    }

    // A Xing or Info header counts what the encoder wrote; a file cut short holds less, in the
    // share of the stream's bytes that is still there.
    const auto held = mpegShareHeld (handle->tagFile, properties);
    if (held < 1.0)
    {
        frames = (juce::int64) ((double) properties->lengthInMilliseconds() / 1000.0 * properties->sampleRate() * held);
        time = sampleRate > 0 ? (int) (frames / sampleRate) : 0;
    }

    values.setProperty (TechnicalValueNames::sampleRate(), sampleRate, nullptr);
    values.setProperty (TechnicalValueNames::bitDepth(), properties->bitrate(), nullptr);
    values.setProperty (TechnicalValueNames::channels(), properties->channels(), nullptr);
    values.setProperty (TechnicalValueNames::time(), time, nullptr);
    values.setProperty (TechnicalValueNames::totalFrames(), frames, nullptr);
    return values;
}

void TagLibID3Reader::loadOwnChunks (KeyedMemoryBlock& chunks)
{
    auto* tag = handle->tagFile != nullptr ? id3v2Tag() : nullptr;
    if (tag == nullptr || tag->frameList().isEmpty())
        return;

    const auto& geob = tag->frameListMap()["GEOB"];
    if (! geob.isEmpty())
    {
        for (auto* frame : geob)
        {
            auto* object = dynamic_cast<TagLib::ID3v2::GeneralEncapsulatedObjectFrame*> (frame);
            if (object != nullptr && tagLibText (object->description()) == "Quillon Metadata" && ! object->object().isEmpty())
            {
                chunks.set ("QLED", tagLibBytes (object->object()));
                break;
            }
        }
        return;
    }

    const auto& tpe4 = tag->frameListMap()["TPE4"];
    if (tpe4.isEmpty())
        return;
    if (auto* text = dynamic_cast<TagLib::ID3v2::TextIdentificationFrame*> (tpe4.front()))
    {
        const auto fields = text->fieldList();
        const auto first = fields.isEmpty() ? juce::String() : tagLibText (fields.front());
        if (first.isNotEmpty())
            chunks.set ("QLXL", qlxlBodyFromText (first));
    }
}

//==============================================================================
juce::ValueTree frameTreeFromTag (TagLib::ID3v2::Tag* tag)
{
    // The tree's names made once, the frames' kept by each thread (QLIdentifierNames).
    static const juce::Identifier treeType ("ID3Tags"), commentName ("COMM");
    juce::ValueTree tree (treeType);
    if (tag == nullptr)
        return tree;

    static const char* const keep = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_";

    for (auto* frame : tag->frameList())
    {
        const auto idBytes = frame->frameID();
        const auto id = QLUTF8Text::toString (idBytes.data(), (int) idBytes.size());
        if (id.isEmpty() || id == "PRIV" || id == "AENC" || dynamic_cast<TagLib::ID3v2::UniqueFileIdentifierFrame*> (frame) != nullptr)
            continue;

        if (auto* user = dynamic_cast<TagLib::ID3v2::UserTextIdentificationFrame*> (frame))
        {
            const auto description = tagLibText (user->description());
            if (description.isEmpty())
                continue;
            const auto childType = QLIdentifierNames::named (id);
            auto child = tree.getChildWithName (childType);
            if (! child.isValid())
            {
                child = juce::ValueTree (childType);
                tree.appendChild (child, nullptr);
            }
            const auto name = description.retainCharacters (keep);
            if (name.isNotEmpty())
            {
                // The field list of a user text frame starts with its description.
                juce::StringArray values;
                for (auto& field : user->fieldList())
                    values.add (tagLibText (field));
                child.setProperty (QLIdentifierNames::named (name), values.joinIntoString (" "), nullptr);
            }
            continue;
        }

        if (auto* comment = dynamic_cast<TagLib::ID3v2::CommentsFrame*> (frame))
        {
            const auto language = comment->language();
            if (! language.isEmpty() && language.size() != 3)
                juce::Logger::writeToLog ("JUCE Assertion failure in core/TagLibScanner: comment language is not 3 bytes");
            const auto lang = QLUTF8Text::toString (language.data(), (int) language.size());
            if (comment->description().isEmpty() && (lang.trimCharactersAtEnd (juce::String::charToString (0)).isEmpty() || lang == "eng"))
                tree.setProperty (commentName, tagLibText (comment->toString()), nullptr);
            continue;
        }

        const auto text = tagLibText (frame->toString());
        if (text.isNotEmpty() && text.length() < 2000)
            tree.setProperty (QLIdentifierNames::named (id), text, nullptr);
    }
    return tree;
}

std::shared_ptr<juce::MemoryBlock> frontCoverFromTag (TagLib::ID3v2::Tag* tag)
{
    if (tag == nullptr)
        return {};

    const auto& pictures = tag->frameListMap()["APIC"];
    if (pictures.isEmpty())
        return {};

    for (auto* frame : pictures)
        if (auto* picture = dynamic_cast<TagLib::ID3v2::AttachedPictureFrame*> (frame))
            if (picture->type() == TagLib::ID3v2::AttachedPictureFrame::FrontCover)
                return std::make_shared<juce::MemoryBlock> (tagLibBytes (picture->picture()));

    if (auto* first = dynamic_cast<TagLib::ID3v2::AttachedPictureFrame*> (pictures.front()))
        return std::make_shared<juce::MemoryBlock> (tagLibBytes (first->picture()));
    return {};
}

juce::ValueTree readID3TagFromMemory (std::shared_ptr<juce::MemoryBlock> block)
{
    if (block == nullptr)
        return {};

    auto* stream = new QLTagStream (*block);
    auto* tagFile = new QLTagFile (stream);
    auto* tag = new TagLib::ID3v2::Tag (tagFile, 0, TagLib::ID3v2::FrameFactory::instance());

    auto tree = frameTreeFromTag (tag);
    if (tree.isValid())
        if (auto cover = frontCoverFromTag (tag))
            tree.setProperty ("Picture", juce::var (*cover), nullptr);

    delete tag;
    delete tagFile;
    delete stream;
    return tree;
}

//==============================================================================
namespace
{
/** TagLib keeps a frame's header (and with it the frame's name) to itself and its friends; the
    pointer to the member, taken through a class of our own, reaches it as TagLib's Tag does. */
struct TagLibFrameHeaderAccess : TagLib::ID3v2::Frame
{
    static TagLib::ID3v2::Frame::Header* of (TagLib::ID3v2::Frame* frame)
    {
        return (frame->*(&TagLibFrameHeaderAccess::header)) ();
    }
};
}

juce::MemoryBlock id3TagAsVersion3 (const juce::MemoryBlock& block)
{
    const auto* bytes = static_cast<const juce::uint8*> (block.getData());
    if (block.getSize() < 10 || std::memcmp (bytes, "ID3", 3) != 0 || bytes[3] != 4)
        return {};

    QLTagStream stream (block);
    QLTagFile tagFile (&stream);
    TagLib::ID3v2::Tag tag (&tagFile, 0, TagLib::ID3v2::FrameFactory::instance());
    if (tag.header()->majorVersion() != 4)
        return {};

    // TagLib's v2.3 render converts what v2.3 has in other forms (the recording date, the people
    // lists, UTF-8 and UTF-16BE texts) but leaves out the frames v2.3 does not define. Those are
    // the file's too: they go through the render under names it keeps, and get theirs back after.
    static const char* const version4Only[] = { "ASPI", "EQU2", "RVA2", "SEEK", "SIGN", "TDRL", "TDTG",
                                                "TMOO", "TPRO", "TSST", "TSOA", "TSOT", "TSOP" };
    std::set<std::string> present;
    for (auto* frame : tag.frameList())
        present.insert (std::string (frame->frameID().data(), frame->frameID().size()));

    std::map<std::string, std::string> renamed;   // stand-in -> own name
    int next = 0;
    for (auto* frame : tag.frameList())
    {
        const std::string id (frame->frameID().data(), frame->frameID().size());
        if (std::find (std::begin (version4Only), std::end (version4Only), id) == std::end (version4Only))
            continue;
        std::string standIn;
        do
            standIn = juce::String::formatted ("Z%03d", next++).toStdString();
        while (present.count (standIn) != 0);
        renamed[standIn] = id;
        TagLibFrameHeaderAccess::of (frame)->setFrameID (TagLib::ByteVector (standIn.data(), 4));
    }

    const auto rendered = tag.render (TagLib::ID3v2::v3);
    juce::MemoryBlock result (rendered.data(), rendered.size());
    if (result.getSize() < 10)
        return {};

    // The v2.3 frames TagLib wrote: 10-byte headers with big-endian sizes, no unsynchronisation.
    auto* out = static_cast<juce::uint8*> (result.getData());
    for (size_t pos = 10; pos + 10 <= result.getSize() && out[pos] != 0;)
    {
        const auto found = renamed.find (std::string (reinterpret_cast<const char*> (out + pos), 4));
        if (found != renamed.end())
            std::memcpy (out + pos, found->second.data(), 4);
        pos += 10 + (size_t) juce::ByteOrder::bigEndianInt (out + pos + 4);
    }
    return result;
}
