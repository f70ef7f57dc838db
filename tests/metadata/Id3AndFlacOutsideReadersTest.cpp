#include "QLTestSupport.h"
#include "ExternalTool.h"

#include "app/preferences/FlacInterop.h"
#include "foundation/formats/QLXMP.h"
#include "foundation/values/QLCFDictionary.h"
#include "metadata/QLMetadataChunkReaders.h"
#include "scanning/gateway/MetadataIO.h"
#include "scanning/gateway/QLAudioScanner.h"
#include "scripting/host/LuaEmbedSupport.h"
#include "transfer/embedding/QLEmbedQueue.h"

#include <boost/make_shared.hpp>

#include <cstring>
#include <functional>
#include <lua.hpp>
#include <sys/stat.h>

/*  What the MP3 and FLAC writers put into files, judged by readers no one here wrote: mutagen
    (the ID3v2 frames, their text encodings and the ID3v1 tag), ffprobe (the tags as a player sees
    them, and its complaints about damaged frames), ffmpeg (the audio packets), metaflac and
    `flac -t` (the Vorbis comments, and the stream still decoding to its own checksum). Every
    input is made here by ffmpeg, lame, sox or flac. */

namespace
{
using qltest::runExternalTool;

/** The output of a program that must run and succeed; a failure names the command. */
juce::String outsideOutput (const juce::StringArray& arguments, int streams = juce::ChildProcess::wantStdOut)
{
    const auto run = runExternalTool (arguments, streams);
    EXPECT_TRUE (run.started && run.finished && run.exitCode == 0)
        << arguments.joinIntoString (" ") << " -> " << run.exitCode << ": " << run.output;
    return run.output;
}

/** mutagen's view of an MP3 file as JSON: the tag version, every frame by mutagen's key (text,
    and for text frames the encoding numbers) and the ID3v1 fields. */
const char* const mutagenDump = R"PY(
import json, sys
from mutagen.id3 import ID3, ParseID3v1
path = sys.argv[1]
tag = ID3(path, load_v1=False)
frames = {}
for key, frame in tag.items():
    text = str(frame) if hasattr(frame, "text") else "%d bytes" % len(getattr(frame, "data", b""))
    frames[key] = {"text": text, "encoding": int(getattr(frame, "encoding", -1))}
with open(path, "rb") as f:
    data = f.read()
v1 = ParseID3v1(data[-128:]) if data[-128:-125] == b"TAG" else None
print(json.dumps({"version": ".".join(map(str, tag.version)), "frames": frames,
                  "v1": {k: str(v) for k, v in (v1 or {}).items()}}))
)PY";

juce::var mutagenView (const juce::File& file)
{
    return juce::JSON::parse (outsideOutput ({ "/usr/bin/python3", "-c", mutagenDump, file.getFullPathName() }));
}

/** The MD5 of the file's audio packets, as ffmpeg copies them out of the file. */
juce::String audioPacketsMd5 (const juce::File& file)
{
    return outsideOutput ({ "ffmpeg", "-v", "error", "-i", file.getFullPathName(), "-map", "0:a", "-c", "copy", "-f", "md5", "-" }).trim();
}

juce::String mp3FrameText (const juce::var& view, const char* key)
{
    return view["frames"][key]["text"].toString();
}

juce::MemoryBlock fileBytes (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return block;
}

mode_t fileMode (const juce::File& file)
{
    struct stat info {};
    ::stat (file.getFullPathName().toRawUTF8(), &info);
    return info.st_mode & 07777;
}

/** A second of tone from ffmpeg with frames the program does not own: user texts, the encoder
    (TSSE), a recording date and, in v2.4, the sort order of the artist (TSOP, which v2.3 lacks). */
juce::File ffmpegMp3 (const juce::File& file, int id3Version, bool withVersion1)
{
    outsideOutput ({ "ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=440:duration=1", "-ac", "1",
                     "-c:a", "libmp3lame", "-b:a", "64k", "-id3v2_version", juce::String (id3Version),
                     "-write_id3v1", withVersion1 ? "1" : "0", "-metadata", "title=Old title", "-metadata", "artist=Old artist",
                     "-metadata", "mood=calm", "-metadata", "custom=my value", "-metadata", "date=2021",
                     "-metadata", "artist-sort=Artist, Old", file.getFullPathName() });
    return file;
}

/** A second of tone from sox, encoded by lame with its own ID3v2.3 and ID3v1 tags. */
juce::File lameMp3 (const juce::File& file)
{
    const auto wav = file.withFileExtension ("source.wav");
    outsideOutput ({ "sox", "-n", "-r", "44100", "-c", "1", "-b", "16", wav.getFullPathName(), "synth", "1", "sine", "440" });
    outsideOutput ({ "lame", "--quiet", "--add-id3v2", "--tt", "Old title", "--ta", "Old artist", "--tv", "TXXX=mood=calm",
                     "--tv", "TXXX=custom=my value", "--ty", "2021", wav.getFullPathName(), file.getFullPathName() });
    wav.deleteFile();
    return file;
}

/** The frames the record write-back owns: whatever else a file holds must come back unchanged. */
bool ownedByTheWriter (const juce::String& key)
{
    static const juce::StringArray owned { "TIT2", "TIT3", "TPE1", "TOPE", "TCOM", "TPUB", "TIT1", "TCON", "TBPM", "TALB",
                                           "TOAL", "TRCK", "TYER", "TDRC", "TLEN", "APIC", "USLT", "GEOB", "COMM", "TPE4" };
    return owned.contains (key.upToFirstOccurrenceOf (":", false, false));
}

struct OutsideReadersFixture : ::testing::Test
{
    OutsideReadersFixture()
    {
        QLXMP::initialise();
        QLMetadataChunkReaders::install();
    }

    ~OutsideReadersFixture() override  { flacInterop = false; }

    /** The record write-back as the controller does it: the gateway's writer, one writeRecord. */
    static bool writeBack (const juce::File& file, boost::shared_ptr<QLCFDictionary> record, bool unicode, bool keepMarkers = false)
    {
        QLAudioScanner scanner (file);
        std::unique_ptr<MetadataIO> io (scanner.openMetadataIO (true, false, false));
        return io != nullptr && io->writeRecord (record, true, unicode, nullptr, keepMarkers, false);
    }

    /** The embedding scripts' writeID3, with the gateway's writer published as MDWriter: its
        answer as text ("true", "false" or the error). */
    static juce::String scriptWriteID3 (const juce::File& file, const char* table)
    {
        QLAudioScanner scanner (file);
        std::unique_ptr<MetadataIO> io (scanner.openMetadataIO (true, false, true));
        auto* L = luaL_newstate();
        luaL_openlibs (L);
        registerLuaEmbedSupport (L);
        lua_pushlightuserdata (L, io.get());
        lua_setglobal (L, "MDWriter");
        juce::String answer;
        if (luaL_dostring (L, (juce::String ("return tostring(writeID3(") + table + "))").toRawUTF8()) != 0)
            answer = "error: " + juce::String (lua_tostring (L, -1));
        else
            answer = lua_tostring (L, -1);
        lua_close (L);
        return answer;
    }

    qltest::TempFolder temp;
};

TEST_F (OutsideReadersFixture, Mp3WriteBackSetsItsFramesKeepsEveryOtherFrameAndTheAudioOnEveryTagVersion)
{
    const struct
    {
        const char* what;
        std::function<juce::File (const juce::File&)> make;
    } inputs[] = {
        { "ffmpeg, ID3v2.4", [] (const juce::File& f) { return ffmpegMp3 (f, 4, false); } },
        { "ffmpeg, ID3v2.3 and ID3v1", [] (const juce::File& f) { return ffmpegMp3 (f, 3, true); } },
        { "lame, ID3v2.3 and ID3v1", [] (const juce::File& f) { return lameMp3 (f); } },
    };

    int row = 0;
    for (const auto& input : inputs)
    {
        const auto file = input.make (temp.child ("take" + juce::String (++row) + ".mp3"));
        const auto before = mutagenView (file);
        const auto audio = audioPacketsMd5 (file);
        ASSERT_TRUE (audio.startsWith ("MD5=")) << input.what;

        // ü is ISO-8859-1, Ł, ź and the dash are not; Ω has no plain letter.
        auto record = boost::make_shared<QLCFDictionary>();
        record->setString (juce::CharPointer_UTF8 ("T\xc3\xbcren knallen"), "TrackTitle");
        record->setString (juce::CharPointer_UTF8 ("\xc5\x81\xc3\xb3" "d\xc5\xba Orchestra"), "Artist");
        record->setString (juce::CharPointer_UTF8 ("Zwei T\xc3\xbcren \xe2\x80\x93 laut"), "Description");
        record->setString (juce::CharPointer_UTF8 ("\xce\xa9mega"), "CDTitle");
        ASSERT_TRUE (writeBack (file, record, true)) << input.what;

        const auto after = mutagenView (file);
        EXPECT_EQ (juce::String (juce::CharPointer_UTF8 ("T\xc3\xbcren knallen")), mp3FrameText (after, "TIT2")) << input.what;
        EXPECT_EQ (juce::String (juce::CharPointer_UTF8 ("\xc5\x81\xc3\xb3" "d\xc5\xba Orchestra")), mp3FrameText (after, "TPE1")) << input.what;
        EXPECT_EQ (juce::String (juce::CharPointer_UTF8 ("\xce\xa9mega")), mp3FrameText (after, "TALB")) << input.what;

        // Every frame the writer does not own reads back as it was.
        if (auto* frames = before["frames"].getDynamicObject())
            for (const auto& frame : frames->getProperties())
                if (! ownedByTheWriter (frame.name.toString()))
                    EXPECT_EQ (frame.value["text"].toString(), mp3FrameText (after, frame.name.toString().toRawUTF8()))
                        << input.what << ": " << frame.name.toString();
        if (juce::String (input.what).contains ("v2.4"))
        {
            EXPECT_EQ ("calm", mp3FrameText (after, "TXXX:mood")) << input.what;
            EXPECT_EQ ("Artist, Old", mp3FrameText (after, "TSOP")) << input.what;
            EXPECT_TRUE (mp3FrameText (after, "TSSE").startsWith ("Lavf")) << input.what;
            EXPECT_EQ ("2021", mp3FrameText (after, "TDRC")) << input.what;
        }

        // ID3v1 holds ISO-8859-1: its own characters as they are, the others plain or "?".
        EXPECT_EQ (juce::String (juce::CharPointer_UTF8 ("T\xc3\xbcren knallen")), after["v1"]["TIT2"].toString()) << input.what;
        EXPECT_EQ (juce::String (juce::CharPointer_UTF8 ("L\xc3\xb3" "dz Orchestra")), after["v1"]["TPE1"].toString()) << input.what;
        EXPECT_EQ (juce::String (juce::CharPointer_UTF8 ("Zwei T\xc3\xbcren - laut")), after["v1"]["COMM"].toString()) << input.what;
        EXPECT_EQ ("?mega", after["v1"]["TALB"].toString()) << input.what;

        // A player sees the comment: its empty UTF-16 description has its byte order mark.
        const auto tags = juce::JSON::parse (outsideOutput ({ "ffprobe", "-v", "error", "-show_entries", "format_tags", "-of", "json",
                                                             file.getFullPathName() }))["format"]["tags"];
        EXPECT_EQ (juce::String (juce::CharPointer_UTF8 ("Zwei T\xc3\xbcren \xe2\x80\x93 laut")), tags["comment"].toString()) << input.what;
        EXPECT_EQ (juce::String (juce::CharPointer_UTF8 ("T\xc3\xbcren knallen")), tags["title"].toString()) << input.what;
        const auto complaints = outsideOutput ({ "ffprobe", "-v", "warning", file.getFullPathName() }, juce::ChildProcess::wantStdErr);
        EXPECT_FALSE (complaints.containsIgnoreCase ("BOM")) << input.what << ": " << complaints;

        EXPECT_EQ (audio, audioPacketsMd5 (file)) << input.what;
    }
}

TEST_F (OutsideReadersFixture, Mp3WriteBackLeavesAnotherProgramsTitleAndCommentWhereTheRecordHasNone)
{
    // A library keeps no track title and often an empty description: writing such a record back
    // must not put the file's name over the title lame wrote, nor drop lame's comment.
    struct Case { const char* name; const char* trackTitle; const char* description; const char* title; const char* comment; };
    const Case cases[] = {
        { "none", nullptr, nullptr, "Other title", "Other comment" },
        { "empty", "", "", "Other title", "Other comment" },
        { "own", "New title", "New words", "New title", "New words" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto wav = temp.child (juce::String (c.name) + ".source.wav");
        const auto file = temp.child (juce::String ("mp3_") + c.name + ".mp3");
        outsideOutput ({ "sox", "-n", "-r", "44100", "-c", "1", "-b", "16", wav.getFullPathName(), "synth", "1", "sine", "440" });
        outsideOutput ({ "lame", "--quiet", "--add-id3v2", "--tt", "Other title", "--tc", "Other comment", wav.getFullPathName(),
                         file.getFullPathName() });

        auto record = boost::make_shared<QLCFDictionary>();
        record->setString ("Doors", "Category");
        if (c.trackTitle != nullptr)
            record->setString (c.trackTitle, "TrackTitle");
        if (c.description != nullptr)
            record->setString (c.description, "Description");
        ASSERT_TRUE (writeBack (file, record, false));

        const auto tags = juce::JSON::parse (outsideOutput ({ "exiftool", "-j", "-ID3v2_3:all", file.getFullPathName() }))[0];
        juce::StringArray comments;   // "Comment", or "Comment-xxx" for a comment in no named language
        if (auto* object = tags.getDynamicObject())
            for (const auto& property : object->getProperties())
                if (property.name.toString().startsWith ("Comment"))
                    comments.add (property.value.toString());
        EXPECT_EQ (tags["Title"].toString(), c.title);
        EXPECT_EQ (comments.joinIntoString (" | "), c.comment);
        EXPECT_EQ (tags["Genre"].toString(), "Doors");
    }
}

TEST_F (OutsideReadersFixture, Mp3WritesRefuseADamagedOrReadOnlyFileThroughEveryPathAndLeaveItByteForByte)
{
    const struct
    {
        const char* what;
        std::function<void (const juce::File&)> spoil;
    } inputs[] = {
        { "tag size past the end of the file",
          [] (const juce::File& f)
          {
              auto bytes = fileBytes (f);
              const juce::uint8 huge[4] = { 0x7f, 0x7f, 0x7f, 0x7f };
              std::memcpy (static_cast<juce::uint8*> (bytes.getData()) + 6, huge, 4);
              f.replaceWithData (bytes.getData(), bytes.getSize());
          } },
        { "file cut inside the tag",
          [] (const juce::File& f)
          {
              const auto bytes = fileBytes (f);
              const auto* b = static_cast<const juce::uint8*> (bytes.getData());
              const auto tagSize = ((size_t) b[6] << 21) | ((size_t) b[7] << 14) | ((size_t) b[8] << 7) | b[9];
              f.replaceWithData (bytes.getData(), 10 + tagSize / 2);
          } },
        { "read-only file", [] (const juce::File& f) { ::chmod (f.getFullPathName().toRawUTF8(), 0444); } },
        // No reader finds sound in a file of tags alone, so none would read a written tag back.
        { "the tag and no sound after it",
          [] (const juce::File& f)
          {
              const auto bytes = fileBytes (f);
              const auto* b = static_cast<const juce::uint8*> (bytes.getData());
              const auto tagSize = ((size_t) b[6] << 21) | ((size_t) b[7] << 14) | ((size_t) b[8] << 7) | b[9];
              f.replaceWithData (bytes.getData(), 10 + tagSize);
          } },
        { "an empty tag header and two stray bytes",
          [] (const juce::File& f)
          {
              const juce::uint8 bytes[] = { 'I', 'D', '3', 4, 0, 0, 0, 0, 0, 0, 0, 0 };
              f.replaceWithData (bytes, sizeof (bytes));
          } },
    };
    const struct
    {
        const char* what;
        std::function<bool (const juce::File&)> write;
    } paths[] = {
        { "record write-back",
          [] (const juce::File& f)
          {
              auto record = boost::make_shared<QLCFDictionary>();
              record->setString ("New title", "TrackTitle");
              return writeBack (f, record, true);
          } },
        { "transfer embedder",
          [] (const juce::File& f)
          {
              QLCFDictionary record;
              record.setString ("New title", "TrackTitle");
              const auto result = embedMetadataInFiles (f, record, 0, nullptr, 0, 0, 0);
              if (result.failed())
                  EXPECT_TRUE (result.getErrorMessage() == "verification failure" || result.getErrorMessage() == "no mdwriter")
                      << result.getErrorMessage();
              return result.wasOk();
          } },
        { "script writeID3", [] (const juce::File& f) { return scriptWriteID3 (f, "{ ID3_TITLE = 'New title' }") == "true"; } },
    };

    int row = 0;
    for (const auto& input : inputs)
    {
        for (const auto& path : paths)
        {
            const auto what = juce::String (input.what) + ", " + path.what;
            const auto folder = temp.child ("case" + juce::String (++row));
            folder.createDirectory();
            const auto file = ffmpegMp3 (folder.getChildFile ("take.mp3"), row % 2 == 0 ? 3 : 4, false);
            input.spoil (file);
            const auto before = fileBytes (file);
            const auto mode = fileMode (file);

            qltest::LogCapture log;
            EXPECT_FALSE (path.write (file)) << what;
            EXPECT_TRUE (before == fileBytes (file)) << what;
            EXPECT_EQ (mode, fileMode (file)) << what;
            EXPECT_EQ (1, folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*")) << what;
            EXPECT_TRUE (log.contains ("Unable to write the ID3 tag into " + file.getFullPathName())) << what << "\n"
                                                                                                      << log.lines().joinIntoString ("\n");
        }
    }

    // The same paths on a sound file: each reports the write, which the readers see.
    for (const auto& path : paths)
    {
        const auto file = ffmpegMp3 (temp.child (juce::String (path.what).replace (" ", "-") + ".mp3"), 4, false);
        EXPECT_TRUE (path.write (file)) << path.what;
        EXPECT_EQ ("New title", mp3FrameText (mutagenView (file), "TIT2")) << path.what;
    }
}

TEST_F (OutsideReadersFixture, FlacWriteBackKeepsRepeatedCommentsItDoesNotChangeWithInteroperabilityOnOrOff)
{
    const auto wav = temp.child ("source.wav");
    outsideOutput ({ "sox", "-n", "-r", "44100", "-c", "2", "-b", "16", wav.getFullPathName(), "synth", "1", "sine", "440", "sine", "660" });

    for (const bool interop : { true, false })
    {
        const auto what = juce::String ("interoperability ") + (interop ? "on" : "off");
        const auto file = temp.child (interop ? "on.flac" : "off.flac");
        outsideOutput ({ "flac", "--totally-silent", "-f", "-o", file.getFullPathName(), "-T", "ARTIST=First artist",
                         "-T", "ARTIST=Second artist", "-T", "COMPOSER=One", "-T", "COMPOSER=Two", "-T", "TITLE=Old title",
                         "-T", "comment=kept as written", wav.getFullPathName() });
        const auto md5 = outsideOutput ({ "metaflac", "--show-md5sum", file.getFullPathName() });

        // The marker makes the chapter comments be written, which rewrites the comment block
        // with interoperability off too.
        flacInterop = interop;
        auto record = boost::make_shared<QLCFDictionary>();
        record->setString ("New title", "TrackTitle");
        record->setString ("<MARKERS><MARKER id=\"Slam\" inpoint=\"0.5\"/></MARKERS>", "_MarkerList");
        ASSERT_TRUE (writeBack (file, record, false, true)) << what;

        const auto comments = juce::StringArray::fromLines (outsideOutput ({ "metaflac", "--export-tags-to=-", file.getFullPathName() }).trim());
        for (const auto* kept : { "ARTIST=First artist", "ARTIST=Second artist", "COMPOSER=One", "COMPOSER=Two", "comment=kept as written" })
            EXPECT_TRUE (comments.contains (kept)) << what << ": " << kept << " in\n" << comments.joinIntoString ("\n");
        EXPECT_LT (comments.indexOf ("ARTIST=First artist"), comments.indexOf ("ARTIST=Second artist")) << what;
        EXPECT_TRUE (comments.contains (interop ? "TITLE=New title" : "TITLE=Old title")) << what << comments.joinIntoString ("\n");
        EXPECT_TRUE (comments.contains ("chapter001NAME=Slam")) << what << comments.joinIntoString ("\n");

        EXPECT_EQ (md5, outsideOutput ({ "metaflac", "--show-md5sum", file.getFullPathName() })) << what;
        outsideOutput ({ "flac", "--totally-silent", "-t", file.getFullPathName() });
    }
}

// A write-back fuzz finding: a damaged MP3 whose tag is short enough that its length comes from
// decoding, and whose one frame has intensity-stereo bands reaching past its granule. The
// framework's decoder then scales a band past the end of its first channel's spectrum (inside
// its own stream object; scripts/ubsan.supp says why that one report is silenced). Both writers
// must either refuse the file and leave it as it was, or write a record that reads back.
TEST_F (OutsideReadersFixture, Mp3WhoseFrameRunsItsStereoBandsPastTheGranuleIsWrittenOrRefusedWhole)
{
    static const unsigned char damaged[] = {
        0x49, 0x44, 0x33, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x15, 0x54, 0x49,
        0xd7, 0xd7, 0xd7, 0xd7, 0xd7, 0xd7, 0xd7, 0xd7, 0xd7, 0xd7, 0xd7, 0xd7,
        0xd7, 0xd7, 0xd7, 0xd7, 0xd7, 0xd7, 0xd7, 0xd7, 0xd7, 0xd7, 0xd7, 0xd7,
        0xd7, 0xd7, 0xd7, 0xd7, 0xd7, 0xd7, 0xd7, 0xd7, 0xd7, 0xd7, 0xd7, 0xd7,
        0xd7, 0xd7, 0xd7, 0x7b, 0x7b, 0x7b, 0x7b, 0x7b, 0x7b, 0x7b, 0x7b, 0x7b,
        0x7b, 0x7b, 0x7b, 0x7b, 0x7b, 0x7b, 0x7b, 0x7b, 0x7b, 0x7b, 0x7b, 0x7b,
        0x7b, 0x7b, 0x7b, 0x7b, 0x7b, 0x7b, 0x7b, 0x7b, 0x7b, 0x7b, 0x7b, 0x7b,
        0x7b, 0x7b, 0x79, 0x7b, 0x7b, 0x7b, 0x7b, 0x7b, 0x7b, 0x7b, 0x7b, 0x7b,
        0x7b, 0x7b, 0x7b, 0x7b, 0x7b, 0x7b, 0x7b, 0x7b, 0x7b, 0x7b, 0x7b, 0x7b,
        0x7b, 0x7b, 0x7b, 0x7b, 0x7b, 0x7b, 0x7b, 0x7b, 0x7b, 0x7b, 0x7b, 0x7b,
        0x7b, 0x7b, 0x7b, 0x7b, 0x7b, 0x7b, 0x7b, 0x7b, 0x7b, 0x7b, 0x7b, 0x7b,
        0x7b, 0x7b, 0x7b, 0x7b, 0x7b, 0x7b, 0x7b, 0x7b, 0x7b, 0x7b, 0x7b, 0xd7,
        0xd7, 0xd7, 0xd7, 0x34, 0xd7, 0xd7, 0xd7, 0xd7, 0xd7, 0xd7, 0xd7, 0xd7,
        0xd7, 0xd7, 0xd7, 0xd7, 0xd7, 0xd7, 0xd7, 0xd7, 0xd7, 0x00, 0x52, 0x49,
        0x46, 0x46, 0xe8, 0x04, 0x00, 0x00, 0x57, 0x41, 0x56, 0x45, 0x66, 0x6d,
        0x74, 0x20, 0x10, 0x00, 0xd7, 0xd7, 0xd7, 0xd7, 0xd7, 0xd7, 0xd7, 0xd7,
        0x54, 0x30, 0x00, 0x00, 0x00, 0xf0, 0x00, 0x00, 0x00, 0x76, 0x32, 0x2e,
        0x32, 0xfa, 0x00, 0x00, 0x01, 0x00, 0x02, 0x00, 0x80, 0xbb, 0x00, 0x00,
        0x00, 0xee, 0x02, 0x00, 0x04, 0x00, 0x10, 0x00, 0x62, 0x74, 0x69, 0x74,
        0x6c, 0x65, 0xff, 0xfb, 0x65, 0x78, 0x74, 0x75, 0x02, 0x00, 0x00, 0x44,
        0x6f, 0x6f, 0x72, 0x20, 0x73, 0x6c, 0x61, 0x6d, 0x28, 0x90, 0x00, 0x2f,
        0x7a, 0x6f, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x60, 0x70
    };
    for (const bool embedder : { false, true })
    {
        const auto file = temp.child (embedder ? "embedder.mp3" : "gateway.mp3");
        file.replaceWithData (damaged, sizeof (damaged));
        const auto before = fileBytes (file);

        auto record = boost::make_shared<QLCFDictionary>();
        record->setString ("Fuzzed write", "Description");
        const bool written = embedder ? embedMetadataInFiles (file, *record, 0, nullptr, 0, 0, 0).wasOk() : writeBack (file, record, true);
        if (! written)
        {
            EXPECT_TRUE (before == fileBytes (file)) << embedder;
            continue;
        }
        QLAudioScanner again (file);
        std::unique_ptr<MetadataIO> reader (again.isValid() ? again.openMetadataIODefault (true) : nullptr);
        ASSERT_TRUE (reader != nullptr && reader->getMetadata() != nullptr) << embedder;
        EXPECT_EQ ("Fuzzed write", reader->getMetadata()->getString ("Description")) << embedder;
    }
}
} // namespace
