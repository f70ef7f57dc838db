/*
 * Runs whole sound files through the scanner and checks the records that come out. The helpers
 * make chunk bodies and a stereo WAVE to which a test appends chunks; the finished file is then
 * opened through QLAudioScanner, either straight to a record with getMetadata or by way of a
 * MetadataIO, which also offers narrower modes. InstalledReaders has to come first in a test,
 * since it registers the chunk readers and supplies the folder. The checks cover which chunk wins
 * for a field, the path and type fields, damaged or short files, and that reading opens no file
 * for writing.
 */
#include "QLTestSupport.h"
#include "ChunkFileBuilder.h"
#include "FlacFileBuilder.h"
#include "Mp3FileBuilder.h"

#include "foundation/values/QLCFDate.h"
#include "foundation/values/QLCFDictionary.h"
#include "metadata/QLMetadataChunkReaders.h"
#include "metadata/parser/QLMetadataParser.h"
#include "platform/volumes/QLVolumeTable.h"
#include "scanning/gateway/MetadataIO.h"
#include "scanning/gateway/QLAudioScanner.h"
#include "transfer/relink/QLFileLinker.h"
#include "waveform/pathhash/QLPathHash.h"

#include <boost/make_shared.hpp>

#include <fcntl.h>
#include <sys/inotify.h>
#include <unistd.h>

using qltest::ChunkFileBuilder;

namespace
{
/** The metadata readers installed, and the test's folder counted as the volume "SFX Drive". */
struct InstalledReaders
{
    // Members are set up ahead of the constructor's body, so the folder exists when its path
    // becomes the root of the volume.
    InstalledReaders()
    {
        QLMetadataChunkReaders::install();
        QLVolumeTable::setOverride (temp.get().getFullPathName().toStdString(), "SFX Drive", 1234);
    }
    // Runs before temp is destroyed, so the path can still be asked for and the override doesn't
    // outlive the folder.
    ~InstalledReaders()  { QLVolumeTable::removeOverride (temp.get().getFullPathName().toStdString()); }

    qltest::TempFolder temp;
};

// 602 bytes are a bext body without coding history, zeroed so that the text ends in a zero byte.
// The description field is the first 256 bytes, so the text must be shorter. Offset 338 lies
// behind fields of 256 + 32 + 32 + 10 + 8 bytes and is the lowest byte of the little-endian time
// reference.
juce::MemoryBlock bextWithDescription (const char* description)
{
    juce::MemoryBlock bext (602, true);
    std::memcpy (bext.getData(), description, std::strlen (description));
    static_cast<char*> (bext.getData())[338] = 7;   // BWTimeStamp 7
    return bext;
}

// A LIST body of type INFO with one entry. The size counts the closing zero byte but not the pad:
// "Info title" has 10 bytes, so the size is 11 and a pad byte follows.
juce::MemoryBlock infoWith (const char* id, const juce::String& value)
{
    juce::MemoryOutputStream out;
    out.write ("INFO", 4);
    out.write (id, 4);
    out.writeInt ((int) value.getNumBytesAsUTF8() + 1);
    out.write (value.toRawUTF8(), value.getNumBytesAsUTF8());
    out.writeByte (0);
    if (((value.getNumBytesAsUTF8() + 1) & 1) != 0)
        out.writeByte (0);
    return out.getMemoryBlock();
}

// Lets the parser's own writer encode the record that fill sets up, so the chunk has the form the
// program stores. Any key but QLGZ goes to the QLED writer, so key must be one of these two for
// the lookup to find the entry. The block is returned by value because chunks ends with the
// function.
juce::MemoryBlock storedChunk (const char* key, std::function<void (QLCFDictionary&)> fill)
{
    auto stored = boost::make_shared<QLCFDictionary>();
    fill (*stored);
    KeyedMemoryBlock chunks;
    if (juce::String (key) == "QLGZ")
        QLMetadataParser::writeQlgzChunk (stored, chunks);
    else
        QLMetadataParser::writeQledChunk (stored, chunks);
    return *chunks.get (key);
}

// A frame is 2 channels of 2 bytes, hence frames * 4 bytes of silence. The builder is returned
// unwritten, so chunks added by a test follow the audio.
ChunkFileBuilder stereoWave (int frames)
{
    return ChunkFileBuilder::wave().chunk ("fmt ", qltest::pcmFormat (2, 48000, 16))
                                   .chunk ("data", qltest::silence ((size_t) frames * 4));
}
}

TEST (MetadataGateway, WaveRecordMergesChunksInOrderWithOwnChunksLast)
{
    InstalledReaders installed;
    const auto file = stereoWave (96000)
        .chunk ("bext", bextWithDescription ("from bext"))
        .chunk ("LIST", infoWith ("INAM", "Info title"))
        .chunk ("iXML", juce::String ("<BWFXML><SCENE>12A</SCENE><USER><DESCRIPTION>from user</DESCRIPTION>"
                                      "<MICROPHONE>MKH</MICROPHONE></USER></BWFXML>"))
        .chunk ("nmix", juce::String ("<Designer>nmix designer</Designer>"))
        .chunk ("QLED", storedChunk ("QLED", [] (QLCFDictionary& r)
                                     {
                                         // The stored chunk holds one value that has to win and
                                         // two that the file itself contradicts: 6 channels
                                         // against the 2 in fmt, and time stamp 99 against the 7
                                         // in bext.
                                         r.setString ("stored designer", "Designer");
                                         r.setInt (6, "Channels");
                                         r.setString ("99", "BWTimeStamp");
                                     }))
        .writeTo (installed.temp.child ("DoorSlam.wav"));

    QLAudioScanner scanner (file);
    ASSERT_EQ ("WAVE", scanner.getFileType());
    const auto record = scanner.getMetadata();
    ASSERT_NE (nullptr, record);

    EXPECT_EQ ("from user", record->getString ("Description"));     // iXML USER over bext
    EXPECT_EQ ("MKH", record->getString ("Microphone"));
    EXPECT_EQ ("Info title", record->getString ("TrackTitle"));
    EXPECT_EQ ("stored designer", record->getString ("Designer"));  // own chunk over nmix
    EXPECT_EQ (2, record->getInt ("Channels"));                      // the file's own values stay
    EXPECT_EQ ("7", record->getString ("BWTimeStamp"));
    EXPECT_EQ (48000, record->getInt ("SampleRate"));
    EXPECT_EQ (96000, record->getInt64 ("TotalFrames"));
    // 96000 frames / 48000 per second = 2 s, which Duration shows as minutes, seconds and
    // milliseconds.
    EXPECT_DOUBLE_EQ (2.0, record->getDouble ("_Time"));
    EXPECT_EQ ("00:02.000", record->getString ("Duration"));
    EXPECT_EQ ("WAVE", record->getString ("FileType"));
    EXPECT_EQ ("WAVE", record->getString ("AudioFileType"));
    EXPECT_EQ (file.getSize(), record->getInt64 ("FileSize"));
    // No chunk above holds keywords; they come from the name DoorSlam.wav, parted at the capital
    // letter.
    EXPECT_EQ ("Door Slam", record->getString ("Keywords"));
    EXPECT_EQ (QLCFDictionary::typeDate, record->getValueType ("CreationDate"));
    EXPECT_EQ (QLCFDictionary::typeDate, record->getValueType ("ModificationDate"));
    // Both sides are cut to whole seconds, so a lost fraction of a second doesn't count as a
    // difference.
    EXPECT_EQ (file.getLastModificationTime().toMilliseconds() / 1000,
               QLCFDate ((CFDateRef) record->getValue ("ModificationDate")).toTime (false).toMilliseconds() / 1000);
}

TEST (MetadataGateway, PathFieldsNameTheVolumeAndMapBackToTheFile)
{
    InstalledReaders installed;
    installed.temp.child ("Doors").createDirectory();
    const auto file = stereoWave (10).writeTo (installed.temp.child ("Doors/gate.wav"));

    const auto record = QLAudioScanner (file).getMetadata();
    ASSERT_NE (nullptr, record);

    EXPECT_EQ ("/Volumes/SFX Drive/Doors", record->getString ("Pathname"));
    EXPECT_EQ ("/Volumes/SFX Drive/Doors/gate.wav", record->getString ("FilePath"));
    EXPECT_EQ ("gate.wav", record->getString ("Filename"));
    // The hash is taken over the volume form of the path, so it doesn't depend on where the folder
    // really lies. SHA-1 gives 20 bytes, written as 40 hex digits.
    EXPECT_EQ (sha1OfString ("/Volumes/SFX Drive/Doors/gate.wav"), record->getString ("_FilePathHash"));
    EXPECT_EQ (40, record->getString ("_FilePathHash").length());
    // The stored path has to lead back to the real file, the reverse of the mapping checked above.
    EXPECT_EQ (file, fileLinkOptionsInstance().lookupLinkedPath (record->getString ("FilePath")));
}

TEST (MetadataGateway, SplitSetMemberReadsAsTheWholeSet)
{
    InstalledReaders installed;
    const auto left = ChunkFileBuilder::wave().chunk ("fmt ", qltest::pcmFormat (1, 48000, 16))
                          .chunk ("data", qltest::silence (20)).writeTo (installed.temp.child ("pad.L.wav"));
    ChunkFileBuilder::wave().chunk ("fmt ", qltest::pcmFormat (1, 48000, 16))
        .chunk ("data", qltest::silence (20)).writeTo (installed.temp.child ("pad.R.wav"));

    // Only the left file is opened, and it has one channel. The 2 channels, the layout and the
    // second sibling path can therefore come only from finding pad.R.wav beside it.
    QLAudioScanner scanner (left);
    std::unique_ptr<MetadataIO> io (scanner.openMetadataIODefault (true));
    ASSERT_NE (nullptr, io);
    const auto record = io->getMetadata();

    EXPECT_EQ ("L/R", record->getString ("ChannelLayout"));
    EXPECT_EQ (2, record->getInt ("SplitChannels"));
    EXPECT_EQ (2, record->getInt ("Channels"));
    EXPECT_TRUE (record->getBool ("Split"));
    EXPECT_EQ (2, io->getSiblingPaths().size());
}

TEST (MetadataGateway, OwnChunksOnlyModeStillBuildsTheMarkerList)
{
    InstalledReaders installed;
    const auto file = stereoWave (7447)
        .chunk ("bext", bextWithDescription ("from bext"))
        .chunk ("QLED", storedChunk ("QLED", [] (QLCFDictionary& r)
                                     {
                                         r.setString ("stored", "Notes");
                                         r.setString ("[{\"time\":\"00:00:00.500\",\"name\":\"Half\"}]", "VORB_CHAPTERS");
                                     }))
        .writeTo (installed.temp.child ("own.wav"));

    // 7447 frames at 48 kHz: _Time is 0.155 s, so the chapter lies past the end (3.2).
    QLAudioScanner scanner (file);
    std::unique_ptr<MetadataIO> io (scanner.openMetadataIO (true, true, true));
    ASSERT_NE (nullptr, io);
    const auto record = io->getMetadata();

    EXPECT_EQ ("stored", record->getString ("Notes"));
    // The file does hold both values in bext, so their absence shows that the chunk was passed
    // over, while the chapters of the stored chunk still give a mark.
    EXPECT_FALSE (record->hasKey ("Description"));
    EXPECT_FALSE (record->hasKey ("BWTimeStamp"));
    EXPECT_TRUE (record->getString ("_MarkerList").contains ("Half"));
}

TEST (MetadataGateway, IXmlOnlyModeReadsNothingElse)
{
    InstalledReaders installed;
    const auto file = stereoWave (10)
        .chunk ("bext", bextWithDescription ("from bext"))
        .chunk ("iXML", juce::String ("<BWFXML><USER><TAPE>T9</TAPE></USER></BWFXML>"))
        .writeTo (installed.temp.child ("ixml.wav"));

    // The scanner is a temporary that ends with this statement, so the returned reader has to work
    // without it.
    std::unique_ptr<MetadataIO> io (QLAudioScanner (file).openIXmlOnly());
    ASSERT_NE (nullptr, io);
    EXPECT_EQ ("T9", io->getMetadata()->getString ("Tape"));
    EXPECT_FALSE (io->getMetadata()->hasKey ("Description"));
    ASSERT_NE (nullptr, io->getIXmlChunk());
}

TEST (MetadataGateway, AiffAndAifcFilesAreReadByTheChunkReader)
{
    InstalledReaders installed;
    for (auto* form : { "AIFF", "AIFC" })
    {
        SCOPED_TRACE (form);
        juce::MemoryOutputStream ssnd;
        // 8 zero bytes for the offset and block size, then 4 mono frames of 2 bytes, matching the
        // COMM chunk.
        ssnd.writeInt64 (0);
        ssnd.write (qltest::silence (8).getData(), 8);
        auto comm = qltest::aiffCommon (1, 4, 16, 44100);
        if (juce::String (form) == "AIFC")
        {
            // AIFC adds a compression type and its name to COMM: 4 bytes of type, a zero length
            // byte for an empty name and a pad byte that keeps the body even.
            comm.append ("NONE", 4);
            comm.append ("\0", 1);
            comm.append ("\0", 1);
        }
        const auto file = ChunkFileBuilder::aiff (form).chunk ("COMM", comm).chunk ("SSND", ssnd.getMemoryBlock())
                              .chunk ("ANNO", juce::String ("annotated"))
                              .writeTo (installed.temp.child (juce::String (form) + ".aif"));

        QLAudioScanner scanner (file);
        EXPECT_EQ ("AIFF", scanner.getFileType());
        const auto record = scanner.getMetadata();
        ASSERT_NE (nullptr, record);
        EXPECT_EQ ("annotated", record->getString ("Description"));
        EXPECT_EQ (44100, record->getInt ("SampleRate"));
    }
}

TEST (MetadataGateway, DamagedChunkListKeepsTheChunksFoundBeforeTheDamage)
{
    InstalledReaders installed;
    // The 12 zero bytes read as a chunk header with no name and size 0. The audio and bext lie
    // before them and have to stay in the record.
    const auto file = stereoWave (10)
        .chunk ("bext", bextWithDescription ("before the damage"))
        .zeros (12)
        .writeTo (installed.temp.child ("damaged.wav"));

    const auto record = QLAudioScanner (file).getMetadata();
    ASSERT_NE (nullptr, record);
    EXPECT_EQ ("before the damage", record->getString ("Description"));
    EXPECT_EQ (10, record->getInt64 ("TotalFrames"));
}

TEST (MetadataGateway, ReadingAFileOfEveryKindNeverOpensItForWriting)
{
    // A file closed after it was open for writing tells every watcher of its folder (a sync
    // client, a DAW) that it was written, even when nothing was.
    InstalledReaders installed;
    const auto folder = installed.temp.child ("Kinds");
    ASSERT_TRUE (folder.createDirectory().wasOk());
    juce::MemoryOutputStream ssnd;
    ssnd.writeInt64 (0);
    ssnd.write (qltest::silence (8).getData(), 8);
    const juce::File files[] = {
        stereoWave (480).chunk ("bext", bextWithDescription ("Door")).writeTo (folder.getChildFile ("door.wav")),
        ChunkFileBuilder::aiff ("AIFF").chunk ("COMM", qltest::aiffCommon (1, 4, 16, 44100)).chunk ("SSND", ssnd.getMemoryBlock())
            .writeTo (folder.getChildFile ("door.aif")),
        qltest::writeFlacFile (folder.getChildFile ("door.flac"), 48000, 2, 4800, { "TITLE=Door" }, 0),
        qltest::writeSilentMp3 (folder.getChildFile ("door.mp3"), 20),
    };

    // The files are complete before the watch exists, so the closes from making them aren't seen.
    // Without IN_NONBLOCK the read loop below would wait once the queue is empty.
    const int watch = ::inotify_init1 (IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE (watch, 0);
    ASSERT_GE (::inotify_add_watch (watch, folder.getFullPathName().toRawUTF8(), IN_CLOSE_WRITE | IN_MODIFY | IN_CLOSE_NOWRITE), 0);

    for (const auto& file : files)
    {
        SCOPED_TRACE (file.getFileName().toStdString());
        EXPECT_NE (nullptr, QLAudioScanner (file).getMetadata());
    }

    // Every read is closed by now; the reads' own closes tell that the watch saw them.
    juce::StringArray written, read;
    // Aligned because the bytes are read through inotify_event pointers. One read returns one or
    // more whole events, and the loop ends when read gives -1 on an empty queue.
    alignas (inotify_event) char buffer[8192];
    for (ssize_t got; (got = ::read (watch, buffer, sizeof (buffer))) > 0;)
        for (ssize_t at = 0; at < got;)
        {
            const auto* event = reinterpret_cast<const inotify_event*> (buffer + at);
            const auto name = event->len > 0 ? juce::String::fromUTF8 (event->name) : juce::String();
            ((event->mask & (IN_CLOSE_WRITE | IN_MODIFY)) != 0 ? written : read).addIfNotAlreadyThere (name);
            // Events vary in length: the header plus len, which includes the zero bytes padding
            // the name. Stepping by the header alone would land inside a name.
            at += (ssize_t) sizeof (inotify_event) + event->len;
        }
    ::close (watch);
    EXPECT_TRUE (written.isEmpty()) << "written: " << written.joinIntoString (", ");
    for (const auto& file : files)
        EXPECT_TRUE (read.contains (file.getFileName())) << file.getFileName();
}

TEST (MetadataGateway, AFileWhoseFormContradictsItsNameIsReadAsItsForm)
{
    // The form word at offset 8 decides, read from the file as its reader opens it.
    InstalledReaders installed;
    juce::MemoryOutputStream ssnd;
    ssnd.writeInt64 (0);
    ssnd.write (qltest::silence (8).getData(), 8);
    const auto waveAsAiff = stereoWave (480).writeTo (installed.temp.child ("named.aif"));
    const auto aiffAsWave = ChunkFileBuilder::aiff ("AIFF").chunk ("COMM", qltest::aiffCommon (1, 4, 16, 44100))
                                .chunk ("SSND", ssnd.getMemoryBlock()).writeTo (installed.temp.child ("named.wav"));
    // The two rates differ, so SampleRate shows which reader took the file and not just which
    // label was set.
    const struct { juce::File file; const char* type; int rate; } cases[] = { { waveAsAiff, "WAVE", 48000 }, { aiffAsWave, "AIFF", 44100 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file.getFileName().toStdString());
        qltest::LogCapture log;
        QLAudioScanner scanner (c.file);
        const auto record = scanner.getMetadata();
        ASSERT_NE (nullptr, record);
        EXPECT_EQ (c.type, record->getString ("FileType"));
        EXPECT_EQ (c.rate, record->getInt ("SampleRate"));
        EXPECT_EQ (c.type, scanner.getFileType());
        EXPECT_TRUE (log.contains ("Mismatched FileType label!"));
    }

    // Too short to hold a form: no type, no reader, no record.
    juce::MemoryBlock head ("RIFF\0\0\0\0WA", 10);
    // The 10 bytes end after "WA", two short of the 12 that the RIFF word, the size and the form
    // word take up.
    const auto shortFile = installed.temp.child ("short.wav");
    ASSERT_TRUE (shortFile.replaceWithData (head.getData(), head.getSize()));
    QLAudioScanner scanner (shortFile);
    EXPECT_EQ (nullptr, scanner.getMetadata());
    EXPECT_FALSE (scanner.isValid());
    EXPECT_EQ ("", scanner.getFileType());
}
