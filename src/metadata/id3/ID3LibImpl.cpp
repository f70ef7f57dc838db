#include "metadata/id3/ID3LibImpl.h"

#include "foundation/text/QLICUConverter.h"

#include <id3/tag.h>

#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <vector>

namespace
{
void id3libAssertion (const juce::String& what)
{
    juce::Logger::writeToLog ("JUCE Assertion failure in core/ID3LibScanner: " + what);
}

const char* const id3libGenres[] = {
    "Blues", "Classic Rock", "Country", "Dance", "Disco", "Funk", "Grunge", "Hip-Hop", "Jazz", "Metal", "New Age",
    "Oldies", "Other", "Pop", "R&B", "Rap", "Reggae", "Rock", "Techno", "Industrial", "Alternative", "Ska",
    "Death Metal", "Pranks", "Soundtrack", "Euro-Techno", "Ambient", "Trip-Hop", "Vocal", "Jazz+Funk", "Fusion",
    "Trance", "Classical", "Instrumental", "Acid", "House", "Game", "Sound Clip", "Gospel", "Noise", "AlternRock",
    "Bass", "Soul", "Punk", "Space", "Meditative", "Instrumental Pop", "Instrumental Rock", "Ethnic", "Gothic",
    "Darkwave", "Techno-Industrial", "Electronic", "Pop-Folk", "Eurodance", "Dream", "Southern Rock", "Comedy",
    "Cult", "Gangsta", "Top 40", "Christian Rap", "Pop/Funk", "Jungle", "Native American", "Cabaret", "New Wave",
    "Psychadelic", "Rave", "Showtunes", "Trailer", "Lo-Fi", "Tribal", "Acid Punk", "Acid Jazz", "Polka", "Retro",
    "Musical", "Rock & Roll", "Hard Rock", "Folk", "Folk-Rock", "National Folk", "Swing", "Fast Fusion", "Bebob",
    "Latin", "Revival", "Celtic", "Bluegrass", "Avantgarde", "Gothic Rock", "Progressive Rock", "Psychedelic Rock",
    "Symphonic Rock", "Slow Rock", "Big Band", "Chorus", "Easy Listening", "Acoustic", "Humour", "Speech",
    "Chanson", "Opera", "Chamber Music", "Sonata", "Symphony", "Booty Bass", "Primus", "Porn Groove", "Satire",
    "Slow Jam", "Club", "Tango", "Samba", "Folklore", "Ballad", "Power Ballad", "Rhythmic Soul", "Freestyle",
    "Duet", "Punk Rock", "Drum Solo", "A capella", "Euro-House", "Dance Hall", "Goa", "Drum & Bass", "Club-House",
    "Hardcore", "Terror", "Indie", "Britpop", "Negerpunk", "Polsk Punk", "Beat", "Christian Gangsta Rap",
    "Heavy Metal", "Black Metal", "Crossover", "Contemporary Christian", "Christian Rock", "Merengue", "Salsa",
    "Thrash Metal", "Anime", "JPop", "Synthpop",
};

juce::String id3libPlainText (const juce::String& text)
{
    return text.replace (juce::String::charToString ((juce::juce_wchar) 0x2019), "'")
               .replace (juce::String::charToString ((juce::juce_wchar) 0x2018), "'")
               .replace (juce::String::charToString ((juce::juce_wchar) 0x2012), "-")
               .replace (juce::String::charToString ((juce::juce_wchar) 0x2013), "-")
               .replace (juce::String::charToString ((juce::juce_wchar) 0x2014), "-")
               .replace (juce::String::charToString ((juce::juce_wchar) 0x201C), "\"")
               .replace (juce::String::charToString ((juce::juce_wchar) 0x201D), "\"")
               .replace (juce::String::charToString ((juce::juce_wchar) 0x2026), "...");
}

/** The text of a field as the tag holds it, decoded by its encoding. */
juce::String id3libFieldText (const ID3_Field& field)
{
    const auto encoding = field.GetEncoding();
    if (encoding == ID3TE_UTF16 || encoding == ID3TE_UTF16BE)
    {
        const auto* units = field.GetRawUnicodeText();
        if (units == nullptr)
            return {};
        // id3lib keeps the units' bytes in big-endian order whatever the machine's order.
        size_t count = 0;
        while (count < field.Size() / 2 && units[count] != 0)   // Size() counts bytes
            ++count;
        return QLICUConverter::decode (units, "UTF-16BE", (int) (count * 2));
    }
    const auto* raw = field.GetRawText();
    if (raw == nullptr)
        return {};
    return QLICUConverter::decode (raw, encoding == ID3TE_UTF8 ? "UTF-8" : "ISO-8859-1", (int) std::strlen (raw));
}

/** A synchsafe integer (seven bits a byte); -1 when a byte has its top bit set. */
juce::int64 id3libSynchsafe (const juce::uint8* p, int bytes)
{
    juce::int64 value = 0;
    for (int i = 0; i < bytes; ++i)
    {
        if ((p[i] & 0x80) != 0)
            return -1;
        value = (value << 7) | p[i];
    }
    return value;
}

juce::int64 id3libBigEndian (const juce::uint8* p, int bytes)
{
    juce::int64 value = 0;
    for (int i = 0; i < bytes; ++i)
        value = (value << 8) | p[i];
    return value;
}

void id3libAttach (ID3_Tag& tag, ID3_Frame* frame)
{
    if (! tag.AttachFrame (frame))
        id3libAssertion ("attaching a frame failed");
}
}

juce::CriticalSection& getID3LibLock()
{
    static juce::CriticalSection lock;
    return lock;
}

ID3LibImpl::ID3LibImpl()
{
    const juce::ScopedLock sl (getID3LibLock());
    id3Tag = std::make_unique<ID3_Tag>();
}

ID3LibImpl::ID3LibImpl (const juce::File& file) : path (file.getFullPathName())
{
    const juce::ScopedLock sl (getID3LibLock());
    id3Tag = std::make_unique<ID3_Tag>();
    if (! file.existsAsFile())
        return;

    // The tag at the start of the file is checked before id3lib reads it.
    juce::MemoryBlock head;
    {
        juce::FileInputStream in (file);
        juce::uint8 header[10] = {};
        if (in.openedOk() && in.read (header, 10) == 10 && std::memcmp (header, "ID3", 3) == 0)
        {
            const auto size = id3libSynchsafe (header + 6, 4);
            head.append (header, 10);
            if (size > 0)
            {
                juce::MemoryBlock rest;
                in.readIntoMemoryBlock (rest, (ssize_t) size);
                head.append (rest.getData(), rest.getSize());
            }
        }
    }
    if (! isSafeToParse (head.getData(), head.getSize()))
    {
        juce::Logger::writeToLog ("The ID3 tag of " + path + " is damaged or holds compressed frames; it is neither read nor written");
        return;
    }

    id3Tag->Link (path.toRawUTF8(), (flags_t) 0xFFFF);
    linked = true;
}

ID3LibImpl::~ID3LibImpl()
{
    const juce::ScopedLock sl (getID3LibLock());
    if (updateRequested)
        update();
    id3Tag.reset();
}

bool ID3LibImpl::update()
{
    const juce::ScopedLock sl (getID3LibLock());
    updateRequested = false;
    const auto problem = linked ? writeLinkedFile() : juce::String ("no file was linked");
    if (problem.isNotEmpty())
    {
        juce::Logger::writeToLog ("Unable to write the ID3 tag into " + path + ": " + problem);
        updateFailed = true;
        return false;
    }
    return true;
}

bool ID3LibImpl::isSafeToParse (const void* data, size_t size)
{
    const auto* bytes = static_cast<const juce::uint8*> (data);
    if (bytes == nullptr || size < 10 || std::memcmp (bytes, "ID3", 3) != 0)
        return true;

    const int version = bytes[3];
    const int flags = bytes[5];
    const auto tagSize = id3libSynchsafe (bytes + 6, 4);
    if (version < 2 || version > 4 || tagSize < 0 || (juce::uint64) tagSize > size - 10)
        return false;
    // A v2.2 tag flagged compressed has no defined compression at all.
    if (version == 2 && (flags & 0x40) != 0)
        return false;

    // The frames are walked in the form id3lib reads them: with the unsynchronisation undone.
    std::vector<juce::uint8> body (bytes + 10, bytes + 10 + tagSize);
    if ((flags & 0x80) != 0 && version < 4)
    {
        std::vector<juce::uint8> plain;
        plain.reserve (body.size());
        for (size_t i = 0; i < body.size(); ++i)
            if (! (body[i] == 0 && i > 0 && body[i - 1] == 0xff))
                plain.push_back (body[i]);
        body.swap (plain);
    }

    const auto end = (juce::int64) body.size();
    juce::int64 pos = 0;
    if (version > 2 && (flags & 0x40) != 0)
    {
        if (end < 4)
            return false;
        const auto extended = version == 3 ? 4 + id3libBigEndian (body.data(), 4) : id3libSynchsafe (body.data(), 4);
        if (extended < 4 || extended > end)
            return false;
        pos = extended;
    }

    const int headerSize = version == 2 ? 6 : 10;
    const int idSize = version == 2 ? 3 : 4;
    while (pos + headerSize <= end)
    {
        const auto* frame = body.data() + pos;
        if (frame[0] == 0)
            break;   // padding
        for (int i = 0; i < idSize; ++i)
            if (! ((frame[i] >= 'A' && frame[i] <= 'Z') || (frame[i] >= '0' && frame[i] <= '9')))
                return false;

        const auto frameSize = version == 2 ? id3libBigEndian (frame + 3, 3)
                             : version == 3 ? id3libBigEndian (frame + 4, 4)
                                            : id3libSynchsafe (frame + 4, 4);
        if (frameSize < 0 || frameSize > end - pos - headerSize)
            return false;

        if (version == 3 && (frame[9] & 0xc0) != 0)
            return false;   // compressed or encrypted
        if (version == 4 && (frame[9] & 0x0c) != 0)
            return false;

        pos += headerSize + frameSize;
    }
    return true;
}

namespace
{
/** Where the audio of an MP3 file lies: after its ID3v2 tag (10 header bytes, the size as four
    7-bit bytes, 10 more with a footer) and before a 128-byte ID3v1 tag at its end. */
struct Id3AudioSpan
{
    juce::int64 start = 0, length = 0;
    bool read = false;
};

Id3AudioSpan id3libAudioSpan (const juce::File& file)
{
    Id3AudioSpan span;
    juce::FileInputStream in (file);
    if (! in.openedOk())
        return span;
    const auto size = in.getTotalLength();
    juce::uint8 header[10] = {};
    if (in.read (header, 10) == 10 && std::memcmp (header, "ID3", 3) == 0)
    {
        const auto body = ((juce::int64) (header[6] & 0x7f) << 21) | ((header[7] & 0x7f) << 14) | ((header[8] & 0x7f) << 7)
                          | (header[9] & 0x7f);
        span.start = juce::jmin (size, 10 + body + ((header[5] & 0x10) != 0 ? 10 : 0));
    }
    auto end = size;
    char last[3] = {};
    if (end - span.start >= ID3_V1_LEN && in.setPosition (end - ID3_V1_LEN) && in.read (last, 3) == 3
         && std::memcmp (last, "TAG", 3) == 0)
        end -= ID3_V1_LEN;
    span.length = end - span.start;
    span.read = true;
    return span;
}

/** True when both files hold the same bytes over the two spans (of equal length). */
bool id3libSameAudio (const juce::File& a, juce::int64 aStart, const juce::File& b, juce::int64 bStart, juce::int64 length)
{
    juce::FileInputStream inA (a), inB (b);
    if (! inA.openedOk() || ! inB.openedOk() || ! inA.setPosition (aStart) || ! inB.setPosition (bStart))
        return false;
    constexpr int piece = 1 << 16;
    juce::HeapBlock<char> bufferA (piece), bufferB (piece);
    for (auto left = length; left > 0;)
    {
        const auto n = (int) juce::jmin ((juce::int64) piece, left);
        if (inA.read (bufferA.get(), n) != n || inB.read (bufferB.get(), n) != n || std::memcmp (bufferA.get(), bufferB.get(), (size_t) n) != 0)
            return false;
        left -= n;
    }
    return true;
}
}

juce::String ID3LibImpl::writeLinkedFile()
{
    // id3lib's Update writes the tag in place when it fits, and otherwise deletes the file and
    // renames a copy over it without checking that the copy was written: on a full disk that
    // loses the sound. So the file is first copied aside (whole, or nothing is touched), the
    // update is checked against that copy afterwards (the audio must be there, every byte), and
    // the copy is put back when it is not.
    const juce::File target (path);
    if (! target.existsAsFile())
        return "the file is gone";
    const auto before = id3libAudioSpan (target);
    if (! before.read)
        return "the file could not be read";

    juce::TemporaryFile backup (target, juce::TemporaryFile::useHiddenFile);
    {
        juce::FileInputStream in (target);
        juce::FileOutputStream out (backup.getFile(), 0);   // unbuffered: a short write fails at once
        if (! in.openedOk() || ! out.openedOk())
            return "no copy of the file could be made";
        if (out.writeFromInputStream (in, -1) != in.getTotalLength() || out.getStatus().failed())
            return "no copy of the file could be made: " + out.getStatus().getErrorMessage();
    }
    if (backup.getFile().getSize() != target.getSize())
        return "no copy of the file could be made";
    struct stat info {};
    if (::stat (target.getFullPathName().toRawUTF8(), &info) == 0)
        ::chmod (backup.getFile().getFullPathName().toRawUTF8(), info.st_mode & 07777);   // for a copy put back

    // Update reports the kinds of tag it wrote; none written means the file did not change.
    const auto written = id3Tag->Update ((flags_t) 0xFFFF);
    const auto after = id3libAudioSpan (target);
    if (written != ID3TT_NONE && after.read && after.length == before.length
         && id3libSameAudio (target, after.start, backup.getFile(), before.start, before.length))
        return {};

    // Put the file back as it was, and let the tag know the file again as it is.
    const bool restored = std::rename (backup.getFile().getFullPathName().toRawUTF8(), path.toRawUTF8()) == 0;
    id3Tag->Link (path.toRawUTF8(), (flags_t) 0xFFFF);
    return restored ? juce::String ("the tag could not be written; the file is as it was")
                    : juce::String ("the tag could not be written, and the file could not be put back as it was");
}

void ID3LibImpl::parseTag (const juce::MemoryBlock& block)
{
    const juce::ScopedLock sl (getID3LibLock());
    id3Tag->Clear();
    if (! isSafeToParse (block.getData(), block.getSize()))
    {
        id3libAssertion ("the ID3 block is damaged or holds compressed frames; it is not parsed");
        return;
    }
    if (id3Tag->Parse (static_cast<const uchar*> (block.getData()), block.getSize()) == 0)
        id3libAssertion ("the ID3 block did not parse");
}

std::shared_ptr<juce::MemoryBlock> ID3LibImpl::renderTag()
{
    const juce::ScopedLock sl (getID3LibLock());
    const auto spec = id3Tag->GetSpec();
    if (spec == ID3V2_UNKNOWN || spec > ID3V2_3_0)
        return {};
    const auto size = id3Tag->Size();
    if (size == 0 || id3Tag->NumFrames() == 0)
        return {};
    auto block = std::make_shared<juce::MemoryBlock> (size + 100, true);
    const auto rendered = id3Tag->Render (static_cast<uchar*> (block->getData()), ID3TT_ID3V2);
    if (rendered > size + 100)
        id3libAssertion ("the rendered tag is larger than its buffer");
    if (rendered == 0)
        return {};
    block->setSize (juce::jmin (rendered, size + 100));
    return block;
}

juce::ValueTree ID3LibImpl::toValueTree()
{
    juce::ValueTree tree ("ID3Tags");
    const juce::ScopedLock sl (getID3LibLock());

    static const juce::StringArray bookkeeping { "iTunNORM", "iTunPGAP", "iTunSMPB", "iTunes_CDDB_IDs" };
    static const juce::StringArray singleByteBookkeeping { "iTunNORM", "iTunPGAP", "iTunSMPB", "iTunes_CDDB_IDs",
                                                           "iTunes_CDDB_1", "iTunes_CDDB_TrackNumber" };

    std::unique_ptr<ID3_Tag::Iterator> frames (id3Tag->CreateIterator());
    while (auto* frame = frames->GetNext())
    {
        const auto* textId = frame->GetTextID();
        if (textId == nullptr || *textId == 0)
            continue;
        const juce::Identifier id (textId);
        juce::String description;

        std::unique_ptr<ID3_Frame::Iterator> fields (frame->CreateIterator());
        while (auto* field = fields->GetNext())
        {
            if (field->GetID() == ID3FN_DESCRIPTION)
            {
                description = id3libFieldText (*field);
            }
            else if (field->GetID() == ID3FN_TEXT)
            {
                const bool unicode = field->GetEncoding() != ID3TE_ISO8859_1;
                if (unicode)
                {
                    if (! bookkeeping.contains (description) && ! tree.hasProperty (id))
                        tree.setProperty (id, id3libFieldText (*field), nullptr);
                }
                else if (! singleByteBookkeeping.contains (description) && ! tree.hasProperty (id))
                {
                    tree.setProperty (id, id3libFieldText (*field), nullptr);
                }
            }
        }
    }
    return tree;
}

juce::String ID3LibImpl::getGenre()
{
    const juce::ScopedLock sl (getID3LibLock());
    auto* frame = id3Tag->Find (ID3FID_CONTENTTYPE);
    if (frame == nullptr)
        return {};
    auto* field = frame->GetField (ID3FN_TEXT);
    if (field == nullptr || field->GetRawText() == nullptr)
        return {};
    return id3libFieldText (*field);
}

std::shared_ptr<juce::MemoryBlock> ID3LibImpl::getFrontCover()
{
    const juce::ScopedLock sl (getID3LibLock());
    auto* frame = id3Tag->Find (ID3FID_PICTURE, ID3FN_PICTURETYPE, (uint32) 3);
    if (frame == nullptr)
        frame = id3Tag->Find (ID3FID_PICTURE);
    if (frame == nullptr)
        return {};
    auto* data = frame->GetField (ID3FN_DATA);
    if (data == nullptr || data->GetRawBinary() == nullptr)
        return {};
    return std::make_shared<juce::MemoryBlock> (data->GetRawBinary(), data->Size());
}

void ID3LibImpl::setTextFrame (int kind, const juce::String& text, bool unicode)
{
    const juce::ScopedLock sl (getID3LibLock());
    const auto id = (ID3_FrameID) kind;
    while (auto* existing = id3Tag->Find (id))
        delete id3Tag->RemoveFrame (existing);

    if (text.isEmpty())
        return;

    const auto encoded = QLICUConverter (unicode ? text : id3libPlainText (text)).encode (unicode ? "UTF-16BE" : "ISO-8859-1");
    if (encoded.getSize() == 0)
        id3libAssertion ("the text could not be converted");

    auto* frame = new ID3_Frame (id);
    auto* field = frame->GetField (ID3FN_TEXT);
    if (field == nullptr)
    {
        delete frame;
        return;
    }

    if (unicode)
    {
        // The converter's bytes are big-endian units; id3lib takes them in that order.
        field->SetEncoding (ID3TE_UTF16);
        std::vector<unicode_t> units (encoded.getSize() / 2 + 1, 0);
        std::memcpy (units.data(), encoded.getData(), encoded.getSize() & ~(size_t) 1);
        field->Set (units.data());
    }
    else
    {
        field->SetEncoding (ID3TE_ISO8859_1);
        field->Set (static_cast<const char*> (encoded.getData()));
    }
    if (auto* encoding = frame->GetField (ID3FN_TEXTENC))
        encoding->Set ((uint32) (unicode ? ID3TE_UTF16 : ID3TE_ISO8859_1));
    id3libAttach (*id3Tag, frame);
}

void ID3LibImpl::setGenre (const juce::String& text, bool unicode)
{
    const juce::ScopedLock sl (getID3LibLock());
    if (unicode || text.isEmpty())
        return setTextFrame (ID3FID_CONTENTTYPE, text, unicode);

    int index = -1;
    for (int i = 0; i < (int) (sizeof (id3libGenres) / sizeof (id3libGenres[0])); ++i)
        if (text == id3libGenres[i])
            index = i;

    if (index < 0)
        return setTextFrame (ID3FID_CONTENTTYPE, text, false);

    if (auto* existing = id3Tag->Find (ID3FID_CONTENTTYPE))
        delete id3Tag->RemoveFrame (existing);
    auto* frame = new ID3_Frame (ID3FID_CONTENTTYPE);
    auto* field = frame->GetField (ID3FN_TEXT);
    field->SetEncoding (ID3TE_ISO8859_1);
    field->Set (juce::String::formatted ("(%i)", index).toRawUTF8());
    id3libAttach (*id3Tag, frame);
}

void ID3LibImpl::setFrontCover (const juce::MemoryBlock& block)
{
    const juce::ScopedLock sl (getID3LibLock());
    if (auto* existing = id3Tag->Find (ID3FID_PICTURE, ID3FN_PICTURETYPE, (uint32) 3))
        delete id3Tag->RemoveFrame (existing);

    juce::MemoryInputStream in (block, false);
    auto* format = juce::ImageFileFormat::findImageFormatForStream (in);
    if (format == nullptr)
        return;

    auto* frame = new ID3_Frame (ID3FID_PICTURE);
    const auto name = format->getFormatName();
    const char* mime = name == "JPEG" ? "image/jpeg" : name == "PNG" ? "image/png" : name == "TIFF" ? "image/tiff" : nullptr;
    if (mime != nullptr)
        frame->GetField (ID3FN_MIMETYPE)->Set (mime);
    frame->GetField (ID3FN_PICTURETYPE)->Set ((uint32) 3);
    frame->GetField (ID3FN_DATA)->Set (static_cast<const uchar*> (block.getData()), block.getSize());
    id3libAttach (*id3Tag, frame);
}

void ID3LibImpl::setBinaryFrame (int kind, const void* data, size_t size, const char* description)
{
    const juce::ScopedLock sl (getID3LibLock());
    const auto id = (ID3_FrameID) kind;
    auto* existing = description != nullptr ? id3Tag->Find (id, ID3FN_DESCRIPTION, description) : id3Tag->Find (id);
    if (existing != nullptr)
        delete id3Tag->RemoveFrame (existing);

    auto* frame = new ID3_Frame (id);
    if (description != nullptr)
        if (auto* field = frame->GetField (ID3FN_DESCRIPTION))
            field->Set (description);
    if (auto* field = frame->GetField (ID3FN_DATA))
        field->Set (static_cast<const uchar*> (data), size);
    id3libAttach (*id3Tag, frame);
}

void ID3LibImpl::setOwnMetadataObject (int kind, const juce::MemoryBlock& block)
{
    setBinaryFrame (kind, block.getData(), block.getSize(), "Quillon Metadata");
}

juce::String ID3LibImpl::getFrameText (int kind)
{
    const juce::ScopedLock sl (getID3LibLock());
    auto* frame = id3Tag->Find ((ID3_FrameID) kind);
    auto* field = frame != nullptr ? frame->GetField (ID3FN_TEXT) : nullptr;
    return field != nullptr ? id3libFieldText (*field) : juce::String();
}

int ID3LibImpl::countFrames (int kind)
{
    const juce::ScopedLock sl (getID3LibLock());
    int count = 0;
    std::unique_ptr<ID3_Tag::Iterator> frames (id3Tag->CreateIterator());
    while (auto* frame = frames->GetNext())
        if ((int) frame->GetID() == kind)
            ++count;
    return count;
}
