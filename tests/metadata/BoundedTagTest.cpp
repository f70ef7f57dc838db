// MP3 files whose ID3v2 tag says it holds more than the program reads of a tag: TagLib is handed
// the frames within the bounds, the rest is passed over with a note, and the audio is read as
// before. The large frames are holes in sparse files, so that no test writes hundreds of MB.
#include "Mp3FileBuilder.h"
#include "QLTestSupport.h"

#include "metadata/id3/QLBoundedTagStream.h"
#include "metadata/id3/TagLibID3Reader.h"

#include <fcntl.h>
#include <unistd.h>

namespace
{
// One frame for writeTagged. With declared at -1, the size field and the bytes come from body;
// from 0 up, declared is written as the size and the file position skips that far without using
// body.
struct Frame
{
    juce::String id;
    juce::MemoryBlock body;   // empty with a declared size: a hole of that size
    juce::int64 declared = -1;
};

// The body is the encoding byte and then the UTF-8 bytes, which match Latin-1 for ASCII values
// such as those used here: "Harbour horn" makes 1 + 12 = 13 bytes.
Frame text (const juce::String& id, const juce::String& value)
{
    Frame f { id, {}, -1 };
    f.body.append ("\0", 1);   // Latin-1
    f.body.append (value.toRawUTF8(), (size_t) value.getNumBytesAsUTF8());
    return f;
}

Frame hole (const juce::String& id, juce::int64 size)  { return { id, {}, size }; }

// Writes four bytes, highest first. Synchsafe puts seven bits in each byte, so 200 becomes 00 00
// 01 48, against 00 00 00 C8 in plain form. That limits it to sizes below 256 MB, which the 200 MB
// used further down respects.
void putSize (juce::uint8* out, juce::int64 size, bool synchsafe)
{
    for (int i = 0; i < 4; ++i)
        out[i] = (juce::uint8) (synchsafe ? (size >> (7 * (3 - i))) & 0x7f : (size >> (8 * (3 - i))) & 0xff);
}

/** The frames as a tag of the version (3 or 4) with the header flags, then silent MPEG frames;
    the holes are left unwritten. */
juce::File writeTagged (const juce::File& file, int version, int flags, const std::vector<Frame>& frames, int padding = 64)
{
    juce::MemoryBlock sound;
    qltest::writeSilentMp3 (file.getSiblingFile ("audio.mp3"), 40).loadFileAsData (sound);

    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    EXPECT_GE (fd, 0);
    // Writing starts behind the ten header bytes, since the header needs the tag size and is
    // written last.
    juce::int64 pos = 10;
    auto put = [&] (const void* data, size_t size)
    {
        EXPECT_EQ (::pwrite (fd, data, size, (off_t) pos), (ssize_t) size);
        pos += (juce::int64) size;
    };

    if ((flags & 0x40) != 0)
    {
        // The v2.3 size leaves out its own four bytes (6 for 10 bytes written) and is plain; the
        // v2.4 size counts them (10) and is synchsafe, with the number of flag bytes following it.
        juce::uint8 extended[10] = {};
        putSize (extended, version == 3 ? 6 : 10, version == 4);
        if (version == 4)
            extended[4] = 1;
        put (extended, version == 3 ? 10 : 6 + 4);
    }
    for (const auto& f : frames)
    {
        juce::uint8 header[10] = {};
        std::memcpy (header, f.id.toRawUTF8(), 4);
        const auto size = f.declared >= 0 ? f.declared : (juce::int64) f.body.getSize();
        putSize (header + 4, size, version == 4);
        put (header, 10);
        if (f.declared >= 0)
            pos += f.declared;
        else
            put (f.body.getData(), f.body.getSize());
    }
    const juce::MemoryBlock zeros ((size_t) padding, true);
    put (zeros.getData(), zeros.getSize());
    // Taken before the footer goes out, because the tag size covers neither the ten header bytes
    // nor the footer.
    const auto tagSize = pos - 10;
    if (version == 4 && (flags & 0x10) != 0)
    {
        juce::uint8 footer[10] = { '3', 'D', 'I', (juce::uint8) version, 0, (juce::uint8) flags };
        putSize (footer + 6, tagSize, true);
        put (footer, 10);
    }
    put (sound.getData(), sound.getSize());

    // Goes to offset 0 directly rather than through put, which would write at pos, by now the end
    // of the file.
    juce::uint8 header[10] = { 'I', 'D', '3', (juce::uint8) version, 0, (juce::uint8) flags };
    putSize (header + 6, tagSize, true);
    EXPECT_EQ (::pwrite (fd, header, 10, 0), 10);
    ::close (fd);
    return file;
}
}

// TPE1 stands behind the large frames, so reading it shows that the walk stepped over the hole and
// found the next header. The third case adds up: 40 MB fits under 64 MB, 40 + 40 = 80 MB does not,
// so the first picture stays as the cover and the second is noted.
TEST (BoundedTag, FramesOverTheBoundsArePassedOverAndTheOthersRead)
{
    constexpr juce::int64 mb = 1 << 20;
    struct Case
    {
        const char* name;
        int version, flags;
        std::vector<Frame> frames;
        bool coverKept;
        const char* note;
    };
    const std::vector<Case> cases {
        { "v2.3, a picture over the bound between two texts", 3, 0,
          { text ("TIT2", "Harbour horn"), hole ("APIC", 100 * mb), text ("TPE1", "Quay crew") }, false,
          "Embedded picture left out, larger than 64 MB (104857600 bytes): " },
        { "v2.4 with an extended header and a footer, an object over the bound", 4, 0x40 | 0x10,
          { text ("TIT2", "Harbour horn"), hole ("GEOB", 70 * mb), text ("TPE1", "Quay crew") }, false,
          "ID3 frame left out, larger than 64 MB (73400320 bytes): \"GEOB\" in " },
        { "v2.4, two pictures within the frame bound but over the tag's", 4, 0,
          { text ("TIT2", "Harbour horn"), hole ("APIC", 40 * mb), hole ("APIC", 40 * mb), text ("TPE1", "Quay crew") }, true,
          "Embedded picture left out, past the first 64 MB of the tag (41943040 bytes): " },
    };

    qltest::TempFolder folder;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = writeTagged (folder.child ("tagged.mp3"), c.version, c.flags, c.frames);
        TagLibID3Reader reader (file);
        const auto tree = reader.getFrameTree();
        EXPECT_EQ (tree.getProperty ("TIT2").toString(), "Harbour horn");
        EXPECT_EQ (tree.getProperty ("TPE1").toString(), "Quay crew");
        EXPECT_EQ (reader.getFrontCover() != nullptr, c.coverKept);
        ASSERT_EQ (reader.getReadNotes().size(), 1) << reader.getReadNotes().joinIntoString ("\n");
        EXPECT_EQ (reader.getReadNotes()[0], c.note + file.getFullPathName());
        // The MPEG frames lie behind the full tag, skipped frames included, so leaving a frame out
        // must not shift where the audio is looked for.
        const auto audio = reader.getAudioProperties();
        EXPECT_EQ ((int) audio.getProperty ("SampleRate"), 44100);
        EXPECT_EQ ((int) audio.getProperty ("Channels"), 2);
        EXPECT_GT ((juce::int64) audio.getProperty ("TotalFrames"), 0);
    }
}

TEST (BoundedTag, ATagThatCannotBeWalkedIsLeftOutAndOneWithinTheBoundIsTagLibsAlone)
{
    qltest::TempFolder folder;
    // Unsynchronised as a whole before v2.4: the frame sizes are known only once the tag is read.
    const auto unsynchronised = writeTagged (folder.child ("unsync.mp3"), 3, 0x80,
                                             { text ("TIT2", "Harbour horn"), hole ("APIC", 100 << 20) });
    TagLibID3Reader reader (unsynchronised);
    // TIT2 comes before the large picture and would fit, yet it is missing as well: the tag is
    // dropped as a whole.
    EXPECT_FALSE (reader.getFrameTree().hasProperty ("TIT2"));
    ASSERT_EQ (reader.getReadNotes().size(), 1);
    EXPECT_TRUE (reader.getReadNotes()[0].startsWith ("ID3 tag left out, larger than 64 MB")) << reader.getReadNotes()[0];
    EXPECT_EQ ((int) reader.getAudioProperties().getProperty ("SampleRate"), 44100);

    const auto small = writeTagged (folder.child ("small.mp3"), 4, 0, { text ("TIT2", "Harbour horn"), hole ("APIC", 1 << 20) });
    // A null stream means the tag needs no bounding; the reader still delivers the frames and has
    // no note to give.
    EXPECT_EQ (QLBoundedTagStream::open (small), nullptr);
    TagLibID3Reader plain (small);
    EXPECT_EQ (plain.getFrameTree().getProperty ("TIT2").toString(), "Harbour horn");
    EXPECT_TRUE (plain.getReadNotes().isEmpty());

    // A header that claims more than the file holds: the frames there are, nothing past the end.
    const auto cut = folder.child ("cut.mp3");
    {
        juce::MemoryBlock bytes;
        writeTagged (folder.child ("whole.mp3"), 3, 0, { text ("TIT2", "Harbour horn"), text ("TPE1", "Quay crew") }).loadFileAsData (bytes);
        auto* header = static_cast<juce::uint8*> (bytes.getData());
        // Changes just the size in the ID3 header, to 200 MB and so past the 64 MB bound, while
        // the frames and the file length stay as they were.
        putSize (header + 6, 200 << 20, true);
        ASSERT_TRUE (cut.replaceWithData (bytes.getData(), bytes.getSize()));
    }
    TagLibID3Reader truncated (cut);
    EXPECT_EQ (truncated.getFrameTree().getProperty ("TIT2").toString(), "Harbour horn");
    EXPECT_TRUE (truncated.getReadNotes().isEmpty());
}
