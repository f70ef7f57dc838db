#include "metadata/id3/ID3LibImpl.h"

#include "platform/files/FileReplacement.h"
#include "foundation/text/QLICUConverter.h"
#include "metadata/id3/ID3Sizes.h"
#include "metadata/id3/QLMPEGStreamStart.h"
#include "metadata/id3/TagLibID3Reader.h"
#include "platform/text/QLUTF8Text.h"

#include <id3/tag.h>
#include <id3/writers.h>
#include <unicode/translit.h>

#include <cstdio>
#include <cstring>
#include <sstream>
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

/** Whether id3lib would never finish reading the frame: it reads the names of a people list
    (the one frame it reads as a list) two bytes at a time in every encoding but Latin-1, and a
    last odd byte neither ends the list nor is read, so the same empty name is added for ever.
    The text starts after the encoding byte, and after a group byte or a data length that the
    frame's flags announce; every start id3lib might take is checked. */
bool id3libListNeverEnds (const juce::uint8* frame, int version, juce::int64 frameSize)
{
    const bool list = version == 2 ? std::memcmp (frame, "IPL", 3) == 0 : std::memcmp (frame, "IPLS", 4) == 0;
    if (! list)
        return false;
    const int headerSize = version == 2 ? 6 : 10;
    juce::int64 flagged = 0;
    if (version == 3 && (frame[9] & 0x20) != 0)
        flagged = 1;
    if (version == 4)
        flagged = ((frame[9] & 0x40) != 0 ? 1 : 0) + ((frame[9] & 0x01) != 0 ? 4 : 0);
    for (const auto skip : { (juce::int64) 0, flagged })
    {
        if (frameSize <= skip)
            continue;
        const auto encoding = frame[headerSize + skip];
        const auto textBytes = frameSize - skip - 1;
        if (encoding >= 1 && encoding <= 3 && (textBytes % 2) != 0)
            return true;
    }
    return false;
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

    // id3lib reads a file that holds no MPEG audio some eight thousand times over looking for
    // its tags (a megabyte of zeros took nine seconds): such a file is no MP3, and gets no tag.
    // Nor does one of tags alone (a file cut short after them): no reader finds sound in it, so
    // none would read the tag back, and the write could only be reported as failed after it
    // had changed the file.
    if (! QLMPEGStreamStart::holdsMPEGAudio (file))
    {
        linkProblem = "it holds no MPEG audio";
        return;
    }

    // The tag at the start of the file is checked before id3lib reads it.
    juce::MemoryBlock head;
    {
        juce::FileInputStream in (file);
        juce::uint8 header[10] = {};
        if (in.openedOk() && in.read (header, 10) == 10 && std::memcmp (header, "ID3", 3) == 0)
        {
            const auto size = id3sizes::synchsafe (header + 6, 4);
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
        linkProblem = "its ID3 tag is damaged or holds compressed frames";
        return;
    }

    if (head.getSize() > 3 && static_cast<const juce::uint8*> (head.getData())[3] == 4)
    {
        // id3lib reads no v2.4 tag (it would write the file without one): it gets the same
        // frames as a v2.3 tag, which is the form it writes back.
        const auto asVersion3 = id3TagAsVersion3 (head);
        if (asVersion3.isEmpty() || ! isSafeToParse (asVersion3.getData(), asVersion3.getSize())
             || id3Tag->Parse (static_cast<const uchar*> (asVersion3.getData()), asVersion3.getSize()) == 0)
        {
            juce::Logger::writeToLog ("The ID3v2.4 tag of " + path + " could not be read; it is neither read nor written");
            linkProblem = "its ID3v2.4 tag could not be read";
            return;
        }
        linked = true;
        return;
    }

    // With a v2 tag the ID3v1 tag is only its shadow (it is rendered again from the frames):
    // read as well, id3lib turns its comment into a second comment frame of its own.
    id3Tag->Link (path.toRawUTF8(), head.isEmpty() ? (flags_t) 0xFFFF : (flags_t) ID3TT_ID3V2);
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
    const auto problem = linked ? writeLinkedFile() : linkProblem.isNotEmpty() ? linkProblem : juce::String ("no file was linked");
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
    const auto tagSize = id3sizes::synchsafe (bytes + 6, 4);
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
        const auto extended = version == 3 ? 4 + id3sizes::bigEndian (body.data(), 4) : id3sizes::synchsafe (body.data(), 4);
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

        const auto frameSize = version == 2 ? id3sizes::bigEndian (frame + 3, 3)
                             : version == 3 ? id3sizes::bigEndian (frame + 4, 4)
                                            : id3sizes::synchsafe (frame + 4, 4);
        if (frameSize < 0 || frameSize > end - pos - headerSize)
            return false;

        if (version == 3 && (frame[9] & 0xc0) != 0)
            return false;   // compressed or encrypted
        if (version == 4 && (frame[9] & 0x0c) != 0)
            return false;
        if (id3libListNeverEnds (frame, version, frameSize))
            return false;

        pos += headerSize + frameSize;
    }
    return true;
}

namespace
{
/** Where the parts of an MP3 file lie: its ID3v2 tag (10 header bytes, the size as four 7-bit
    bytes, 10 more with a footer), the audio, and a 128-byte ID3v1 tag at its end. Everything
    between the two tags (the frames, and any other tag that sits there) is the audio, kept byte
    for byte. A tag that claims more bytes than the file holds makes the layout a problem. */
struct Id3FileLayout
{
    juce::int64 audioStart = 0, audioEnd = 0;
    juce::String problem;
};

Id3FileLayout id3libFileLayout (const juce::File& file)
{
    Id3FileLayout layout;
    juce::FileInputStream in (file);
    if (! in.openedOk())
    {
        layout.problem = "the file could not be read";
        return layout;
    }
    const auto size = in.getTotalLength();
    juce::uint8 header[10] = {};
    const auto got = in.read (header, 10);
    if (got >= 3 && std::memcmp (header, "ID3", 3) == 0)
    {
        const auto body = got == 10 ? id3sizes::synchsafe (header + 6, 4) : -1;
        const auto end = 10 + body + ((header[5] & 0x10) != 0 ? 10 : 0);
        if (body < 0 || end > size)
        {
            layout.problem = "its ID3 tag claims more bytes than the file holds";
            return layout;
        }
        layout.audioStart = end;
    }
    layout.audioEnd = size;
    char last[3] = {};
    if (size - layout.audioStart >= ID3_V1_LEN && in.setPosition (size - ID3_V1_LEN) && in.read (last, 3) == 3
         && std::memcmp (last, "TAG", 3) == 0)
        layout.audioEnd -= ID3_V1_LEN;
    return layout;
}

/** The encoded strings of a v2.3 frame body, for the frames whose layout is known: where each
    starts once the ones before it are passed. Gives the offset of the first one and how many
    there are; 0 strings for the frames left alone. */
int id3libEncodedStrings (const char* id, juce::int64& first, const juce::uint8* body, juce::int64 size)
{
    const auto name = QLUTF8Text::toString (id, 4);
    if (name == "TXXX" || name == "WXXX")
    {
        first = 1;
        return name == "TXXX" ? 2 : 1;
    }
    if (name == "COMM" || name == "USLT")
    {
        first = 4;
        return 2;
    }
    if (name == "APIC" || name == "GEOB")
    {
        // A MIME type in ISO-8859-1 first, then (APIC) the picture type byte.
        juce::int64 p = 1;
        while (p < size && body[p] != 0)
            ++p;
        first = p + 1 + (name == "APIC" ? 1 : 0);
        return name == "GEOB" ? 2 : 1;
    }
    if (name.startsWithChar ('T'))
    {
        first = 1;
        return 1;
    }
    return 0;
}

/** The frames id3lib read but does not know (v2.4 frames such as TSOP or TMOO, private ones such
    as TCMP): it keeps their bodies but leaves them out when it renders the tag. Here they are as
    v2.3 frames, in tag order, to go back into the rendered tag. */
juce::MemoryBlock id3libForeignFrames (ID3_Tag& tag)
{
    juce::MemoryOutputStream out;
    std::unique_ptr<ID3_Tag::Iterator> frames (tag.CreateIterator());
    while (auto* frame = frames->GetNext())
    {
        const auto* id = frame->GetTextID();
        auto* data = frame->GetField (ID3FN_DATA);
        if (frame->GetID() != ID3FID_NOFRAME || id == nullptr || std::strlen (id) != 4 || data == nullptr
             || data->GetRawBinary() == nullptr)
            continue;
        bool valid = true;
        for (int i = 0; i < 4; ++i)
            valid = valid && ((id[i] >= 'A' && id[i] <= 'Z') || (id[i] >= '0' && id[i] <= '9'));
        if (! valid)
            continue;
        out.write (id, 4);
        out.writeIntBigEndian ((int) data->Size());
        out.writeShort (0);
        out.write (data->GetRawBinary(), data->Size());
    }
    return out.getMemoryBlock();
}

/** id3lib writes an empty UTF-16 text as its terminator alone, without the byte order mark every
    UTF-16 text must begin with (readers then see a damaged frame and drop it). This puts the mark
    in front of every empty UTF-16 text of the rendered v2.3 tag, growing its frames and its size
    to match, and puts the frames id3lib left out (id3libForeignFrames) after its own. Tags in a
    form it does not walk (unsynchronised, with an extended header) stay as they are. */
juce::MemoryBlock id3libFinishRenderedTag (const juce::MemoryBlock& tag, const juce::MemoryBlock& foreignFrames)
{
    const auto* in = static_cast<const juce::uint8*> (tag.getData());
    const auto total = (juce::int64) tag.getSize();
    if (total < 10 || std::memcmp (in, "ID3", 3) != 0 || in[3] != 3 || (in[5] & 0xc0) != 0)
        return tag;
    const auto tagEnd = juce::jmin (total, 10 + id3sizes::synchsafe (in + 6, 4));

    juce::MemoryOutputStream out;
    out.write (in, 10);
    juce::int64 pos = 10;
    while (pos + 10 <= tagEnd && in[pos] != 0)
    {
        const auto* frame = in + pos;
        const auto size = (juce::int64) id3sizes::bigEndian (frame + 4, 4);
        if (size > tagEnd - pos - 10)
            return tag;
        const auto* body = frame + 10;

        juce::int64 first = 0;
        const int strings = (frame[9] == 0 && size > 0 && body[0] == 1) ? id3libEncodedStrings (reinterpret_cast<const char*> (frame), first, body, size) : 0;
        juce::MemoryOutputStream fixed;
        juce::int64 copied = 0, p = first;
        for (int s = 0; s < strings && p + 2 <= size; ++s)
        {
            if (body[p] == 0 && body[p + 1] == 0)
            {
                fixed.write (body + copied, (size_t) (p - copied));
                const juce::uint8 mark[2] = { 0xff, 0xfe };
                fixed.write (mark, 2);
                copied = p;
                p += 2;
                continue;
            }
            while (p + 2 <= size && ! (body[p] == 0 && body[p + 1] == 0))
                p += 2;
            p += 2;
        }
        fixed.write (body + copied, (size_t) (size - copied));

        out.write (frame, 4);
        out.writeIntBigEndian ((int) fixed.getDataSize());
        out.write (frame + 8, 2);
        out << fixed.getMemoryBlock();
        pos += 10 + size;
    }
    out << foreignFrames;
    // The padding as it was.
    if (pos < tagEnd)
        out.write (in + pos, (size_t) (tagEnd - pos));

    auto result = out.getMemoryBlock();
    auto* header = static_cast<juce::uint8*> (result.getData());
    const auto bodySize = result.getSize() - 10;
    for (int i = 0; i < 4; ++i)
        header[6 + i] = (juce::uint8) ((bodySize >> (7 * (3 - i))) & 0x7f);
    return result;
}

/** A text for an ID3v1 field, which holds ISO-8859-1: characters it has are written as they
    are; others become the closest plain letters (accents dropped, typographic marks made plain),
    or "?" where there is none. */
std::string id3libV1Text (const juce::String& text)
{
    static std::unique_ptr<icu::Transliterator> plain;
    static bool triedPlain = false;
    if (! triedPlain)
    {
        triedPlain = true;
        UErrorCode status = U_ZERO_ERROR;
        plain.reset (icu::Transliterator::createInstance ("NFD; [:Nonspacing Mark:] Remove; NFC; Latin-ASCII", UTRANS_FORWARD, status));
        if (U_FAILURE (status))
            plain.reset();
    }

    std::string result;
    const auto plainText = id3libPlainText (text);   // alive while the loop reads through it
    for (auto p = plainText.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        if (c < 0x100)
        {
            result += (char) (unsigned char) c;
            continue;
        }
        std::string replacement;
        if (plain != nullptr)
        {
            icu::UnicodeString one (static_cast<UChar32> (c));
            plain->transliterate (one);
            for (int32_t i = 0; i < one.length(); ++i)
            {
                const auto u = one.charAt (i);
                if (u == 0 || u >= 0x80)
                {
                    replacement.clear();
                    break;
                }
                replacement += (char) u;
            }
        }
        result += replacement.empty() ? std::string ("?") : replacement;
    }
    return result;
}

void id3libPutV1Field (juce::uint8* at, size_t length, const std::string& text)
{
    std::memcpy (at, text.data(), juce::jmin (length, text.size()));
}
}

juce::MemoryBlock ID3LibImpl::renderVersion1Tag()
{
    const juce::ScopedLock sl (getID3LibLock());
    juce::MemoryBlock block (ID3_V1_LEN, true);
    auto* v1 = static_cast<juce::uint8*> (block.getData());
    std::memcpy (v1, "TAG", 3);
    id3libPutV1Field (v1 + 3, ID3_V1_LEN_TITLE, id3libV1Text (getFrameText (ID3FID_TITLE)));
    id3libPutV1Field (v1 + 33, ID3_V1_LEN_ARTIST, id3libV1Text (getFrameText (ID3FID_LEADARTIST)));
    id3libPutV1Field (v1 + 63, ID3_V1_LEN_ALBUM, id3libV1Text (getFrameText (ID3FID_ALBUM)));
    id3libPutV1Field (v1 + 93, ID3_V1_LEN_YEAR, id3libV1Text (getFrameText (ID3FID_YEAR)));

    // ID3v1.1: a track number takes the last two bytes of the comment.
    const auto track = getFrameText (ID3FID_TRACKNUM).trimStart().getIntValue();
    const bool hasTrack = track > 0 && track < 256;
    id3libPutV1Field (v1 + 97, hasTrack ? 28 : ID3_V1_LEN_COMMENT, id3libV1Text (getFrameText (ID3FID_COMMENT)));
    if (hasTrack)
        v1[126] = (juce::uint8) track;

    const auto genre = getGenre().trim();
    int number = 255;
    if (genre.startsWithChar ('(') && genre.indexOfChar (')') > 1 && genre.substring (1, genre.indexOfChar (')')).containsOnly ("0123456789"))
        number = genre.substring (1).getIntValue();
    else
        for (int i = 0; i < (int) (sizeof (id3libGenres) / sizeof (id3libGenres[0])); ++i)
            if (genre == id3libGenres[i])
                number = i;
    v1[127] = (juce::uint8) (number >= 0 && number < 256 ? number : 255);
    return block;
}

juce::String ID3LibImpl::writeLinkedFile()
{
    // The tags are written around the file's audio into a new copy beside it, which replaces the
    // file (with its mode, owner and group) only once it is complete: nothing of the file
    // changes before that, so a write that fails leaves it as it was. id3lib's own update is not
    // used: it writes a copy without checking it and with the writer's mode and owner, drops the
    // byte order mark of empty UTF-16 texts and writes ID3v1 texts it cannot represent as
    // mangled bytes.
    const juce::File target (path);
    if (! target.existsAsFile())
        return "the file is gone";
    if (! mayWriteFile (target))
        return "the file is read-only";
    const auto layout = id3libFileLayout (target);
    if (layout.problem.isNotEmpty())
        return layout.problem;

    juce::MemoryBlock v2;
    if (id3Tag->NumFrames() > 0)
    {
        id3Tag->SetSpec (ID3V2_3_0);
        id3Tag->SetUnsync (false);
        id3Tag->SetExtendedHeader (false);
        // Into a stream that grows: the padding id3lib renders can exceed the size it foretold,
        // and its memory writer does not stop at the end of its buffer.
        std::ostringstream stream (std::ios::out | std::ios::binary);
        ID3_OStreamWriter writer (stream);
        if (id3Tag->Render (writer, ID3TT_ID3V2) == 0)
            return "the tag could not be rendered";
        const auto text = stream.str();
        v2 = id3libFinishRenderedTag (juce::MemoryBlock (text.data(), text.size()), id3libForeignFrames (*id3Tag));
    }
    const auto v1 = id3Tag->NumFrames() > 0 ? renderVersion1Tag() : juce::MemoryBlock();

    // The copy has no name until it is whole, so an embed that is killed leaves no copy behind.
    QLReplacementCopy copy (target);
    const auto expected = (juce::int64) v2.getSize() + (layout.audioEnd - layout.audioStart) + (juce::int64) v1.getSize();
    {
        juce::FileInputStream in (target);
        if (! in.openedOk() || copy.getOpenError().isNotEmpty() || ! in.setPosition (layout.audioStart))
            return "no copy of the file could be made";
        const bool written = copy.write (v2.getData(), v2.getSize())
                             && copy.writeFromStream (in, layout.audioEnd - layout.audioStart)
                             && copy.write (v1.getData(), v1.getSize());
        if (! written)
            return "no copy of the file could be made: " + copy.getWriteError();
    }
    if (copy.getSize() != expected)
        return "no copy of the file could be made";

    const auto replaced = copy.replaceOriginal();
    if (replaced.isNotEmpty())
        return replaced + "; the file is as it was";
    return {};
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
    const auto asVersion3 = id3TagAsVersion3 (block);   // a v2.4 tag, which id3lib does not read
    const auto& bytes = asVersion3.isEmpty() ? block : asVersion3;
    if (! asVersion3.isEmpty() && ! isSafeToParse (bytes.getData(), bytes.getSize()))
    {
        id3libAssertion ("the ID3 block could not be read");
        return;
    }
    if (id3Tag->Parse (static_cast<const uchar*> (bytes.getData()), bytes.getSize()) == 0)
        id3libAssertion ("the ID3 block did not parse");
}

std::shared_ptr<juce::MemoryBlock> ID3LibImpl::renderTag()
{
    const juce::ScopedLock sl (getID3LibLock());
    const auto spec = id3Tag->GetSpec();
    if (spec == ID3V2_UNKNOWN || spec > ID3V2_3_0)
        return {};
    if (id3Tag->Size() == 0 || id3Tag->NumFrames() == 0)
        return {};
    // Into a stream that grows: id3lib's memory writer does not stop at the end of its buffer.
    std::ostringstream stream (std::ios::out | std::ios::binary);
    ID3_OStreamWriter writer (stream);
    if (id3Tag->Render (writer, ID3TT_ID3V2) == 0)
        return {};
    const auto text = stream.str();
    return std::make_shared<juce::MemoryBlock> (id3libFinishRenderedTag (juce::MemoryBlock (text.data(), text.size()),
                                                                         id3libForeignFrames (*id3Tag)));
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
    // Comments and lyrics name their language; "XXX" is the code for one not known.
    if (auto* language = frame->GetField (ID3FN_LANGUAGE))
        language->Set ("XXX");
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
