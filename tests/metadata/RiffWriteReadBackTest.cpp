/*
 * Runs metadata writes over freshly generated audio files and checks the bytes and the outside
 * readers' views before and after. The fixture makes an input in its temporary folder,
 * writeThrough sends it down one of the paths in rrbPaths, and expectValuesOf and
 * expectSoundChunkList judge the result. The rrb helpers walk the chunk list on their own, without
 * the program's reader, so a mistake there cannot hide itself. Tests that damage a file edit its
 * bytes in memory and put them back before the write. One test also repeats the write in a child
 * process under another user, which sets up the XMP and chunk reader support again because it has
 * no fixture.
 */
#include "QLTestSupport.h"
#include "QLTestChild.h"
#include "LuaTestState.h"
#include "RiffOutsideReaders.h"

#include "foundation/formats/QLXMP.h"
#include "foundation/values/QLCFDictionary.h"
#include "metadata/QLMetadataChunkReaders.h"
#include "scanning/gateway/MetadataIO.h"
#include "scanning/gateway/QLAudioScanner.h"
#include "scripting/host/LuaEmbedSupport.h"
#include "transfer/embedding/QLEmbedQueue.h"

#include <boost/make_shared.hpp>

#include <functional>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

/*  WAV and RF64 files made by sox and ffmpeg, written through the program's three write paths
    (the record write-back as the controller calls it, the transfers' embedder and the embedding
    scripts' chunk functions), then judged by readers no one here wrote: exiftool for the values
    and the chunk list, ffmpeg and ffprobe for the sample bytes and what they complain of, sox and
    mediainfo for the length.
    Damaged files are repaired when nothing is lost by it and refused, byte for byte unchanged,
    otherwise; a file the user may not write is never changed. */

namespace
{
// The value decides both how writeThrough writes and which tags expectValuesOf looks for, so the
// two must be given the same one.
enum class RrbPath { writeBack, embedder, script };

const char* rrbPathName (RrbPath path)
{
    // The default branch stands for the script path, as in writeThrough, so a value added to the
    // enum would be reported under the script's name until it gets a case here.
    switch (path)
    {
        case RrbPath::writeBack: return "record write-back";
        case RrbPath::embedder:  return "transfer embedder";
        default:                 return "script chunk functions";
    }
}

// The tests that loop over this array cover a path only if it is listed here; adding it to the
// enum is not enough.
constexpr RrbPath rrbPaths[] = { RrbPath::writeBack, RrbPath::embedder, RrbPath::script };

// The three results are joined into one string, so three successful calls give "truetruetrue" and
// a partial write shows which call failed by its place. The texts must match the ones
// expectValuesOf looks for on the script path.
constexpr const char* rrbScript = "local a = writeBEXT { BWDescription = 'Rain on a tin roof', BWOriginator = 'Field kit' } "
                                  "local b = writeLIST { INAM = 'Tin roof' } "
                                  "local c = writeIXML({ PROJECT = 'Storms' }, nil) "
                                  "return tostring(a) .. tostring(b) .. tostring(c)";

// The result of the load is not checked: a file that cannot be read gives an empty block, which
// then fails the comparisons made on it.
juce::MemoryBlock rrbBytes (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return bytes;
}

// A value that would reach past the end reads as 0 instead of touching memory outside the block,
// so the chunk walk can be run on files that were cut short.
juce::uint32 rrbLE32 (const juce::MemoryBlock& bytes, size_t offset)
{
    return offset + 4 <= bytes.getSize() ? juce::ByteOrder::littleEndianInt (static_cast<const char*> (bytes.getData()) + offset) : 0;
}

// Used for the ds64 fields, which are 64 bits wide; it has the same rule as rrbLE32 for values
// past the end.
juce::uint64 rrbLE64 (const juce::MemoryBlock& bytes, size_t offset)
{
    return offset + 8 <= bytes.getSize() ? juce::ByteOrder::littleEndianInt64 (static_cast<const char*> (bytes.getData()) + offset) : 0;
}

// Overwrites four bytes in place without a bounds check, so the caller must make sure offset + 4
// lies inside the block.
void rrbPutLE32 (juce::MemoryBlock& bytes, size_t offset, juce::uint32 value)
{
    // The lowest byte goes first: 0x7FFFFF00 is stored as 00 FF FF 7F.
    for (int i = 0; i < 4; ++i)
        static_cast<juce::uint8*> (bytes.getData())[offset + (size_t) i] = (juce::uint8) (value >> (8 * i));
}

/** One chunk of a RIFF or RF64 file as its header says. */
struct RrbChunk
{
    juce::String id;
    // Position of the four-letter id, not of the body, which starts 8 bytes later.
    size_t offset = 0;
    // Body length without the 8 header bytes and without the pad byte; it is the claimed length
    // and may run past the end of the file.
    juce::uint64 size = 0;
};

/** The chunk headers in file order, as far as they lie inside the file (an RF64 data size is
    taken from ds64). */
std::vector<RrbChunk> rrbChunks (const juce::MemoryBlock& bytes)
{
    std::vector<RrbChunk> chunks;
    // In an RF64 file the 32-bit size of the data chunk is only a marker, and the real one stands
    // in ds64.
    const bool rf64 = bytes.getSize() >= 4 && std::memcmp (bytes.getData(), "RF64", 4) == 0;
    juce::uint64 ds64Data = 0;
    // The first 12 bytes are the RIFF or RF64 id, its size and the WAVE id. The walk goes on while
    // a whole 8-byte header fits.
    for (size_t pos = 12; pos + 8 <= bytes.getSize();)
    {
        RrbChunk chunk { juce::String (static_cast<const char*> (bytes.getData()) + pos, 4), pos, rrbLE32 (bytes, pos + 4) };
        // The ds64 body starts with the 64-bit RIFF size, so the data size follows at 8 + 8 = 16
        // bytes from the chunk's id. This relies on ds64 coming before data, as it does in RF64.
        if (chunk.id == "ds64")
            ds64Data = rrbLE64 (bytes, pos + 16);
        if (rf64 && chunk.id == "data")
            chunk.size = ds64Data;
        chunks.push_back (chunk);
        // Bodies of odd length are followed by a pad byte that their size does not count: 999
        // bytes of audio move the walk on by 8 + 999 + 1 = 1008. Without it the next header would
        // be read one byte too early.
        pos += 8 + (size_t) chunk.size + (size_t) (chunk.size & 1);
    }
    return chunks;
}

// Gives the first chunk with this id. When there is none the result has an empty id and offset 0,
// which is also where the file's own header starts, so a caller that cannot be sure should check
// the id first.
RrbChunk rrbFind (const juce::MemoryBlock& bytes, const char* id)
{
    for (auto& chunk : rrbChunks (bytes))
        if (chunk.id == id)
            return chunk;
    return {};
}

/** The tags of the exiftool view that describe the file's contents (not the file system's). */
juce::StringPairArray rrbContentTags (const juce::var& tags)
{
    // Stays empty when the view is not an object, for instance because exiftool gave no usable
    // answer.
    juce::StringPairArray content;
    if (auto* object = tags.getDynamicObject())
        for (auto& property : object->getProperties())
        {
            const auto name = property.name.toString();
            // File dates, sizes and the like change with each write and would drown the comparison
            // of the contents.
            if (! name.startsWith ("System:") && ! name.startsWith ("ExifTool:") && name != "SourceFile")
                content.set (name, property.value.toString());
        }
    return content;
}

/** Temporary copies and kept originals that an edit left in the folder. */
int rrbLeftovers (const juce::File& folder)
{
    // The search does not go into subfolders and counts across the whole folder, so leftovers of
    // an earlier round in the same test would show up here too.
    return folder.findChildFiles (juce::File::findFiles, false, "tempFile*").size()
         + folder.findChildFiles (juce::File::findFiles, false, ".keep-*").size();
}

juce::String rrbTag (const juce::var& tags, const char* name)
{
    // A missing tag reads as empty text, so comparing against a non-empty value also checks that
    // the tag exists.
    return tags.getProperty (name, {}).toString();
}

/** Everything exiftool says is wrong with the file (empty when nothing). */
juce::String rrbComplaints (const juce::var& tags)
{
    // The blank between the two parts is trimmed away when both are missing, so a file without
    // complaints compares equal to "".
    return (rrbTag (tags, "ExifTool:Error") + " " + rrbTag (tags, "ExifTool:Warning")).trim();
}

struct RiffReadBack : ::testing::Test
{
    RiffReadBack()
    {
        // Both set-ups must come before the first scanner or embedder is used; rrbWriteAsNobody
        // does them itself.
        QLXMP::initialise();
        QLMetadataChunkReaders::install();
    }

    /** A file made by sox or ffmpeg: the program and its arguments, the output path last. */
    juce::File make (const juce::String& name, juce::StringArray arguments)
    {
        const auto file = temp.child (name);
        // The arguments were passed by value, so adding the path does not change the caller's
        // list. ffmpeg takes the output path last.
        arguments.add (file.getFullPathName());
        riffcheck::outputOf (arguments);
        EXPECT_TRUE (file.existsAsFile()) << arguments.joinIntoString (" ");
        return file;
    }

    // Makes a 48 kHz sine. The length is in sox's notation, where a trailing "s" means sample
    // frames: "1001s" in 8-bit mono is 1001 bytes of audio, an odd chunk. WAV stores 8-bit samples
    // unsigned and wider ones signed, hence the choice of encoding.
    juce::File sox (const juce::String& name, int bits, int channels, const juce::String& length)
    {
        const auto file = temp.child (name);
        riffcheck::outputOf ({ "sox", "-n", "-r", "48000", "-b", juce::String (bits), "-c", juce::String (channels), "-e",
                               bits == 8 ? "unsigned-integer" : "signed-integer", file.getFullPathName(), "synth", length, "sine", "440" });
        EXPECT_TRUE (file.existsAsFile()) << name;
        return file;
    }

    // Makes 16-bit mono at 48 kHz. The -y lets a test make the same name again for its next path
    // without ffmpeg refusing to overwrite, and -rf64 always forces the RF64 form even for a short
    // file.
    juce::File ffmpeg (const juce::String& name, const juce::String& seconds, bool rf64)
    {
        juce::StringArray arguments { "ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=440:duration=" + seconds,
                                      "-ar", "48000", "-c:a", "pcm_s16le" };
        if (rf64)
            arguments.addArray ({ "-rf64", "always" });
        return make (name, arguments);
    }

    // Builds a new dictionary for each call, so a write cannot pass changes on to the next one.
    // FXName is looked for as the XMP title, Description as the XMP description.
    static boost::shared_ptr<QLCFDictionary> record()
    {
        auto values = boost::make_shared<QLCFDictionary>();
        values->setString ("Thunder far away", "Description");
        values->setString ("Storm over the hills", "FXName");
        return values;
    }

    /** Writes through one path; true when the path reported success. */
    static bool writeThrough (RrbPath path, const juce::File& file)
    {
        switch (path)
        {
            case RrbPath::writeBack:
            {
                // As the controller does: the whole record read, then merged and written back.
                QLAudioScanner scanner (file);
                // An invalid scanner gives no writer, and the path then reports failure instead of
                // using a null pointer. The writer is declared after the scanner and so is
                // destroyed before it.
                std::unique_ptr<MetadataIO> io (scanner.isValid() ? scanner.openMetadataIO (true, false, false) : nullptr);
                return io != nullptr && io->writeRecord (record(), true, false, nullptr, true, false);
            }
            case RrbPath::embedder:
                return embedMetadataInFiles (file, *record(), 0, nullptr, 0, 0, 0).wasOk();
            default:
            {
                // Declared before the scanner and the writer, so the Lua state is destroyed last.
                LuaTestState lua;
                if (registerLuaEmbedSupport (lua) != 1)
                    return false;
                QLAudioScanner scanner (file);
                std::unique_ptr<MetadataIO> io (scanner.isValid() ? scanner.openMetadataIO (true, false, false) : nullptr);
                if (io == nullptr)
                    return false;
                // Light userdata is a bare pointer that Lua neither owns nor frees; io keeps the
                // writer alive while the script runs.
                lua_pushlightuserdata (lua, io.get());
                lua_setglobal (lua, "MDWriter");
                const auto result = lua.eval (rrbScript);
                // The three chunk functions must agree: a mix such as "truefalsetrue" would mean a
                // file written in part, and fails the test whatever the caller expected.
                EXPECT_TRUE (result == "truetruetrue" || result == "falsefalsefalse") << result;
                return result == "truetruetrue";
            }
        }
    }

    /** What the path wrote, read back by exiftool. */
    static void expectValuesOf (RrbPath path, const juce::var& tags)
    {
        // The whole view goes into the failure message, so a value that landed under another tag
        // can be found there.
        const auto all = juce::JSON::toString (tags);
        // The script fills bext, LIST and iXML, so its values appear under RIFF and XML tags. The
        // other two paths are given the record and are checked through XMP.
        if (path == RrbPath::script)
        {
            EXPECT_EQ ("Rain on a tin roof", rrbTag (tags, "RIFF:Description")) << all;
            EXPECT_EQ ("Field kit", rrbTag (tags, "RIFF:Originator")) << all;
            EXPECT_EQ ("Tin roof", rrbTag (tags, "RIFF:Title")) << all;
            EXPECT_EQ ("Storms", rrbTag (tags, "XML:BwfxmlProject")) << all;
        }
        else
        {
            EXPECT_EQ ("Thunder far away", rrbTag (tags, "XMP-dc:Description")) << all;
            EXPECT_EQ ("Storm over the hills", rrbTag (tags, "XMP-dc:Title")) << all;
        }
    }

    /** The RIFF (or ds64) size matches the length, the length is even and every chunk ends inside it. */
    static void expectSoundChunkList (const juce::File& file)
    {
        // Expects a file long enough for its header and at least one chunk. The ASSERT further
        // down leaves this function only, not the calling test.
        const auto bytes = rrbBytes (file);
        const bool rf64 = std::memcmp (bytes.getData(), "RF64", 4) == 0;
        EXPECT_EQ (0u, bytes.getSize() & 1);
        if (rf64)
        {
            // RF64 marks the 32-bit size as unused and keeps the real one at the start of the ds64
            // body, at 12 + 8 = 20 when ds64 is the first chunk.
            EXPECT_EQ (0xFFFFFFFFu, rrbLE32 (bytes, 4));
            EXPECT_EQ ("ds64", rrbChunks (bytes).front().id);
            EXPECT_EQ ((juce::uint64) bytes.getSize() - 8, rrbLE64 (bytes, 20));
        }
        else
        {
            // The size does not count the id and the size field themselves: a file of 2044 bytes
            // must say 2036.
            EXPECT_EQ ((juce::uint32) bytes.getSize() - 8, rrbLE32 (bytes, 4));
        }
        const auto chunks = rrbChunks (bytes);
        ASSERT_FALSE (chunks.empty());
        const auto& last = chunks.back();
        // Because each header is found from the sizes before it, a wrong size early in the list
        // also tends to show here. Stray bytes after the last chunk fail it as well.
        EXPECT_EQ (bytes.getSize(), last.offset + 8 + last.size + (last.size & 1)) << last.id;
    }

    qltest::TempFolder temp;
};

// Holds a way to make the file instead of a file, so each path starts from an input no other path
// has touched.
struct RrbInput
{
    const char* name;
    std::function<juce::File (RiffReadBack&, const juce::String&)> make;
};

std::vector<RrbInput> rrbSoundInputs()
{
    return {
        { "sox 8-bit mono, odd length", [] (RiffReadBack& t, const juce::String& n) { return t.sox (n, 8, 1, "1001s"); } },
        { "sox 16-bit stereo", [] (RiffReadBack& t, const juce::String& n) { return t.sox (n, 16, 2, "2400s"); } },
        { "sox 24-bit mono, odd length", [] (RiffReadBack& t, const juce::String& n) { return t.sox (n, 24, 1, "333s"); } },
        { "ffmpeg 16-bit with LIST INFO", [] (RiffReadBack& t, const juce::String& n) { return t.ffmpeg (n, "0.1", false); } },
        { "ffmpeg RF64", [] (RiffReadBack& t, const juce::String& n) { return t.ffmpeg (n, "0.1", true); } },
        // The write-back fuzz target's finding: an INFO entry whose name no XML element can carry
        // made the program's own chunk unreadable, so the record did not read back (and the
        // embedder reported no write over a changed file).
        { "ffmpeg with an INFO entry named \"IS*T\"", [] (RiffReadBack& t, const juce::String& n)
          {
              // The LIST body opens with "INFO" at offset + 8, so the first entry's name starts at
              // offset + 12 and its third letter is at offset + 14. Swapping one byte leaves all
              // sizes valid; the check before it makes sure that the entry is ISFT.
              const auto file = t.ffmpeg (n, "0.1", false);
              auto bytes = rrbBytes (file);
              const auto list = rrbFind (bytes, "LIST");
              EXPECT_EQ (0, std::memcmp (static_cast<const char*> (bytes.getData()) + list.offset + 12, "ISFT", 4));
              static_cast<char*> (bytes.getData())[list.offset + 14] = '*';
              file.replaceWithData (bytes.getData(), bytes.getSize());
              return file;
          } },
    };
}

TEST_F (RiffReadBack, EveryPathWritesValuesOthersReadAndKeepsTheSamplesAndOtherChunks)
{
    int row = 0;
    for (const auto& input : rrbSoundInputs())
    {
        for (auto path : rrbPaths)
        {
            const auto what = juce::String (input.name) + ", " + rrbPathName (path);
            SCOPED_TRACE (what);
            // The counter gives each round its own file name, since all rounds share one folder.
            const auto file = input.make (*this, "take" + juce::String (++row) + ".wav");
            const auto before = riffcheck::exiftoolTags (file);
            const auto digest = riffcheck::audioDigest (file);
            const auto frames = riffcheck::soxFrames (file);
            // A failed ffmpeg run gives empty text, and two empty digests would compare equal
            // further down.
            ASSERT_TRUE (digest.startsWith ("MD5=")) << digest;

            ASSERT_TRUE (writeThrough (path, file));
            // A second write leaves nothing of the first behind it.
            ASSERT_TRUE (writeThrough (path, file));

            const auto after = riffcheck::exiftoolTags (file);
            EXPECT_EQ ("", rrbComplaints (after));
            expectValuesOf (path, after);
            expectSoundChunkList (file);

            // What the file said before is still said, but for what this path rewrote.
            const auto kept = rrbContentTags (before), now = rrbContentTags (after);
            // Goes through the earlier tags only, so tags added by the write are allowed while a
            // lost or altered one fails.
            for (auto& key : kept.getAllKeys())
            {
                if (path == RrbPath::script && (key == "RIFF:Software" || key.startsWith ("RIFF:Unknown")))
                    continue;   // the INFO list the script wrote replaces ffmpeg's
                if (key == "Composite:Duration" || key == "RIFF:RIFFSize64")
                    continue;   // the file's size, and exiftool's estimate from it (the samples are checked below)
                EXPECT_EQ (kept[key], now[key]) << key;
            }

            EXPECT_EQ (digest, riffcheck::audioDigest (file));
            EXPECT_EQ (frames, riffcheck::soxFrames (file));
            EXPECT_EQ ("", riffcheck::decodeWarnings (file));
            EXPECT_EQ (0, rrbLeftovers (temp.get()));
        }
    }
}

TEST_F (RiffReadBack, AnOddChunkWrittenLastIsPaddedWhereverItSits)
{
    // Two project names one byte apart: one of the two iXML bodies is odd.
    for (const char* project : { "Storm", "Storms" })
    {
        SCOPED_TRACE (project);
        const auto file = sox (juce::String ("ixml-") + project + ".wav", 16, 1, "100s");
        {
            // The block ends the writer and the scanner before the file is read back, so the
            // checks see it as it is after closing.
            LuaTestState lua;
            ASSERT_EQ (1, registerLuaEmbedSupport (lua));
            QLAudioScanner scanner (file);
            std::unique_ptr<MetadataIO> io (scanner.openMetadataIO (true, false, false));
            ASSERT_NE (nullptr, io);
            lua_pushlightuserdata (lua, io.get());
            lua_setglobal (lua, "MDWriter");
            EXPECT_EQ ("true", lua.eval ((juce::String ("return tostring(writeIXML({ PROJECT = '") + project + "' }, nil))").toRawUTF8()));
        }
        const auto bytes = rrbBytes (file);
        // With iXML at the very end, no later chunk would reveal a missing pad byte; the even
        // length and the end position checked next do.
        EXPECT_EQ ("iXML", rrbChunks (bytes).back().id);
        expectSoundChunkList (file);
        const auto tags = riffcheck::exiftoolTags (file);
        EXPECT_EQ ("", rrbComplaints (tags));
        EXPECT_EQ (project, rrbTag (tags, "XML:BwfxmlProject"));
    }
}

TEST_F (RiffReadBack, AFileCutShortInsideItsAudioIsRepairedToWhatItHolds)
{
    struct Case
    {
        const char* name;
        std::function<juce::File (RiffReadBack&)> make;
    };
    const Case cases[] = {
        { "ffmpeg RF64", [] (RiffReadBack& t) { return t.ffmpeg ("cut-rf64.wav", "0.5", true); } },
        { "ffmpeg plain WAV", [] (RiffReadBack& t) { return t.ffmpeg ("cut-plain.wav", "0.5", false); } },
        { "sox 24-bit, cut to an odd length", [] (RiffReadBack& t) { return t.sox ("cut-24.wav", 24, 1, "4802s"); } },
    };

    for (const auto& c : cases)
    {
        for (auto path : { RrbPath::writeBack, RrbPath::embedder })
        {
            SCOPED_TRACE (juce::String (c.name) + ", " + rrbPathName (path));
            const auto file = c.make (*this);
            auto bytes = rrbBytes (file);
            const auto data = rrbFind (bytes, "data");
            ASSERT_EQ ("data", data.id);
            // Cut whole frames off the end (an odd number of 3-byte frames leaves an odd length).
            const auto frameBytes = (size_t) (juce::ByteOrder::littleEndianShort (static_cast<const char*> (bytes.getData())
                                                                                + rrbFind (bytes, "fmt ").offset + 8 + 12));
            const size_t cutFrames = 1001;
            // Drops what follows the claimed audio as well as the 1001 frames, so the file ends
            // inside the data chunk while its header keeps the old size. For the 24-bit file 4802
            // * 3 = 14406 bytes become 14406 - 3003 = 11403, an odd length.
            bytes.setSize (bytes.getSize() - cutFrames * frameBytes - (bytes.getSize() - data.offset - 8 - (size_t) data.size));
            file.replaceWithData (bytes.getData(), bytes.getSize());
            const auto present = (juce::uint64) (bytes.getSize() - data.offset - 8);
            // Taken after the cut, so it covers the audio that is left, which the repair has to
            // keep byte for byte.
            const auto digest = riffcheck::audioDigest (file);

            ASSERT_TRUE (writeThrough (path, file));

            const auto tags = riffcheck::exiftoolTags (file);
            EXPECT_EQ ("", rrbComplaints (tags));
            expectValuesOf (path, tags);
            expectSoundChunkList (file);
            EXPECT_EQ ("", riffcheck::decodeWarnings (file));
            EXPECT_EQ (digest, riffcheck::audioDigest (file));
            // For the 24-bit case 11403 / 3 = 3801 frames, which is 4802 - 1001.
            EXPECT_EQ ((juce::int64) (present / frameBytes), riffcheck::soxFrames (file));
            EXPECT_EQ ((juce::int64) (present / frameBytes), riffcheck::mediainfoFrames (file));
            const auto repaired = rrbBytes (file);
            EXPECT_EQ (present, rrbFind (repaired, "data").size);
            if (std::memcmp (repaired.getData(), "RF64", 4) == 0)
            {
                // With ds64 first, its data size stands at 12 + 8 + 8 = 28 and its sample count at
                // 36. The count has to be repaired too, as ffprobe's duration is compared with it.
                EXPECT_EQ (present, rrbLE64 (repaired, 28));
                EXPECT_EQ (present / frameBytes, rrbLE64 (repaired, 36));
                EXPECT_EQ (juce::String (present / frameBytes),
                           riffcheck::outputOf ({ "ffprobe", "-v", "error", "-show_entries", "stream=duration_ts", "-of", "csv=p=0",
                                                  file.getFullPathName() }, false).trim());
            }
        }
    }
}

TEST_F (RiffReadBack, AChunkListThatCannotBeWalkedIsRefusedAndTheFileLeftAsItWas)
{
    struct Case
    {
        const char* name;
        // Changes the bytes in memory; the test then writes them to the file and keeps them as the
        // reference for the comparison.
        std::function<void (juce::MemoryBlock&)> damage;
    };
    const Case cases[] = {
        { "cut inside \"fmt \"", [] (juce::MemoryBlock& b) { b.setSize (rrbFind (b, "fmt ").offset + 8 + 10); } },
        { "LIST size past the end", [] (juce::MemoryBlock& b) { rrbPutLE32 (b, rrbFind (b, "LIST").offset + 4, 0x7FFFFF00u); } },
        { "chunk behind the audio claims more than the file holds",
          [] (juce::MemoryBlock& b)
          {
              // The header claims 0x03E8 = 1000 bytes but ten follow. The length 18 is passed
              // because the text contains zero bytes. The RIFF size is brought up to date so that
              // the chunk's own size is the one thing wrong.
              b.append ("cart\xE8\x03\0\0ten bytes!", 18);
              rrbPutLE32 (b, 4, (juce::uint32) b.getSize() - 8);
          } },
        { "RF64 without ds64",
          [] (juce::MemoryBlock& b)
          {
              // Changes the id alone, so nothing in the file supplies the 64-bit sizes that RF64
              // relies on.
              std::memcpy (b.getData(), "RF64", 4);
          } },
    };

    int row = 0;
    for (const auto& c : cases)
    {
        for (auto path : rrbPaths)
        {
            const auto what = juce::String (c.name) + ", " + rrbPathName (path);
            SCOPED_TRACE (what);
            const auto file = ffmpeg ("damaged" + juce::String (++row) + ".wav", "0.05", false);
            auto bytes = rrbBytes (file);
            c.damage (bytes);
            file.replaceWithData (bytes.getData(), bytes.getSize());

            // Must exist before the write, whose message it is to catch.
            qltest::LogCapture log;
            EXPECT_FALSE (writeThrough (path, file));
            EXPECT_TRUE (rrbBytes (file) == bytes);
            EXPECT_TRUE (log.contains ("cannot be walked; the file is left as it is")) << log.lines().joinIntoString ("\n");
            EXPECT_EQ (0, rrbLeftovers (temp.get()));
        }
    }
}

/** A write as nobody, of a file it may not write in a folder it may write. */
QLTEST_CHILD_PROCESS (rrbWriteAsNobody)
{
    // The group goes first, because a process that has given up root may no longer change it. A
    // failure returns 3, which the parent sees as a wrong exit code.
    if (::getuid() == 0 && (::setgid (65534) != 0 || ::setuid (65534) != 0))
        return 3;
    QLXMP::initialise();
    QLMetadataChunkReaders::install();
    const juce::File file (arguments[0]);
    // Any other word means the record write-back, so the words here and in the parent must stay in
    // step.
    const auto path = arguments[1] == "embedder" ? RrbPath::embedder : arguments[1] == "script" ? RrbPath::script : RrbPath::writeBack;
    qltest::LogCapture log;
    const bool written = RiffReadBack::writeThrough (path, file);
    // The parent compares this line as a whole. "refused" tells a write turned down at opening
    // from one that failed for another reason.
    std::printf ("written:%d refused:%d\n", written ? 1 : 0, log.contains ("Unable to open updateStream") ? 1 : 0);
    std::fflush (stdout);
    return 0;
}

TEST_F (RiffReadBack, AFileTheUserMayNotWriteIsNeverChangedWhateverItsState)
{
    struct Case
    {
        const char* name;
        std::function<void (juce::MemoryBlock&)> damage;
    };
    const Case cases[] = {
        { "sound", [] (juce::MemoryBlock&) {} },
        { "cut short inside its audio", [] (juce::MemoryBlock& b) { b.setSize (b.getSize() - 100); } },
        { "trailing zero bytes", [] (juce::MemoryBlock& b) { b.append (juce::MemoryBlock (10, true).getData(), 10); } },
        { "odd last chunk without its pad byte",
          [] (juce::MemoryBlock& b)
          {
              // The chunk claims three bytes and has three, but the pad byte due after an odd body
              // is absent, and the RIFF size matches that odd length.
              b.append ("umid\3\0\0\0abc", 11);
              rrbPutLE32 (b, 4, (juce::uint32) b.getSize() - 8);
          } },
    };

    int row = 0;
    for (const auto& c : cases)
    {
        for (auto path : rrbPaths)
        {
            const auto what = juce::String (c.name) + ", " + rrbPathName (path);
            SCOPED_TRACE (what);
            const auto file = ffmpeg ("locked" + juce::String (++row) + ".wav", "0.05", false);
            auto bytes = rrbBytes (file);
            c.damage (bytes);
            file.replaceWithData (bytes.getData(), bytes.getSize());

            // Read-only by its mode: refused even to root, whom the system would let write it.
            ASSERT_EQ (0, ::chmod (file.getFullPathName().toRawUTF8(), 0444));
            {
                qltest::LogCapture log;
                EXPECT_FALSE (writeThrough (path, file));
                EXPECT_TRUE (log.contains ("Unable to open updateStream")) << log.lines().joinIntoString ("\n");
            }
            struct stat info {};
            ASSERT_EQ (0, ::stat (file.getFullPathName().toRawUTF8(), &info));
            // The mask drops the file type and keeps the permission bits, so a write that loosened
            // the mode to get through would be noticed.
            EXPECT_EQ (0444u, info.st_mode & 07777);
            EXPECT_TRUE (rrbBytes (file) == bytes);

            // Writable by its owner but not by this user, in a folder this user may write (so a
            // rename over the file would go through): an ordinary user's view of a shared file.
            ASSERT_EQ (0, ::chmod (file.getFullPathName().toRawUTF8(), 0644));
            // The folder's mode is remembered here and put back once the child is done.
            struct stat folder {};
            ASSERT_EQ (0, ::stat (temp.get().getFullPathName().toRawUTF8(), &folder));
            ASSERT_EQ (0, ::chmod (temp.get().getFullPathName().toRawUTF8(), 0777));
            {
                // A process of its own is needed because giving up root cannot be undone, and the
                // remaining rounds still need the parent's rights.
                qltest::ChildProcess child ("rrbWriteAsNobody", { file.getFullPathName(), path == RrbPath::embedder ? "embedder"
                                                                                        : path == RrbPath::script ? "script" : "writeBack" });
                juce::String line, lines;
                while (child.readLine (line, qltest::waitMilliseconds))
                    lines << line << "\n";
                EXPECT_EQ (0, child.waitForExit (qltest::waitMilliseconds));
                EXPECT_EQ ("written:0 refused:1\n", lines);
            }
            ASSERT_EQ (0, ::chmod (temp.get().getFullPathName().toRawUTF8(), folder.st_mode & 07777));
            EXPECT_TRUE (rrbBytes (file) == bytes);
            EXPECT_EQ (0, rrbLeftovers (temp.get()));
        }
    }
}

TEST_F (RiffReadBack, ARebuiltFileKeepsItsOwnerGroupModeAndExtendedAttributes)
{
    struct Case
    {
        const char* name;
        std::function<juce::File (RiffReadBack&)> make;
        RrbPath path;
    };
    const Case cases[] = {
        // ffmpeg's bext holds no coding history; the script's is longer, so the file is rebuilt.
        { "grown bext",
          [] (RiffReadBack& t)
          {
              return t.make ("bext.wav", { "ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i", "sine=duration=0.1",
                                           "-c:a", "pcm_s16le", "-write_bext", "1", "-metadata", "description=Old" });
          },
          RrbPath::script },
        { "repair of a file cut short",
          [] (RiffReadBack& t)
          {
              const auto file = t.ffmpeg ("repair.wav", "0.1", false);
              auto bytes = rrbBytes (file);
              // Takes 500 frames of 16-bit mono off the end while the header goes on claiming
              // them.
              bytes.setSize (bytes.getSize() - 1000);
              file.replaceWithData (bytes.getData(), bytes.getSize());
              return file;
          },
          RrbPath::writeBack },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = c.make (*this);
        const auto bytesBefore = rrbBytes (file);
        const auto path = file.getFullPathName().toStdString();
        // Handing a file to another owner needs root rights on Linux, so the test stops here
        // without them.
        ASSERT_EQ (0, ::chown (path.c_str(), 65534, 65534));
        ASSERT_EQ (0, ::chmod (path.c_str(), 0640));
        // Where the file system keeps extended attributes, they stay with the file.
        const bool xattrs = ::setxattr (path.c_str(), "user.ql.note", "kept", 4, 0) == 0;
        struct stat before {};
        ASSERT_EQ (0, ::stat (path.c_str(), &before));

        ASSERT_TRUE (writeThrough (c.path, file));

        struct stat after {};
        ASSERT_EQ (0, ::stat (path.c_str(), &after));
        EXPECT_NE (before.st_ino, after.st_ino);   // it was rebuilt, not edited in place
        // A new file starts with the owner and mode of the process that makes it, so these values
        // can match only if they were carried over to the rebuilt one.
        EXPECT_EQ (0640u, after.st_mode & 07777);
        EXPECT_EQ (65534u, after.st_uid);
        EXPECT_EQ (65534u, after.st_gid);
        if (xattrs)
        {
            // getxattr adds no terminating zero; the zeroed array supplies it after the four
            // bytes.
            char value[16] = {};
            EXPECT_EQ (4, ::getxattr (path.c_str(), "user.ql.note", value, sizeof (value)));
            EXPECT_STREQ ("kept", value);
        }
        const auto tags = riffcheck::exiftoolTags (file);
        EXPECT_EQ ("", rrbComplaints (tags));
        expectValuesOf (c.path, tags);
        expectSoundChunkList (file);
        EXPECT_EQ ("", riffcheck::decodeWarnings (file));
        EXPECT_EQ (0, rrbLeftovers (temp.get()));
        file.deleteFile();
    }
}
} // namespace
