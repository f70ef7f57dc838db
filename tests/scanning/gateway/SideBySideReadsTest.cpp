// Files are read side by side, whatever their kinds: while one file's read waits inside its
// format's reader on a disk that stopped answering, reads of every kind on another thread finish.
// The waiting file lies on the suite's FUSE file system (fixtures/QLStalledReadFS.c), whose reads
// of the file's last bytes wait until the test lets them go; its read then finishes whole.
#include "../ScanningTestSupport.h"
#include "../StalledMount.h"

#include "ChunkFileBuilder.h"

#include "scanning/gateway/QLAudioScanner.h"

#include <boost/shared_ptr.hpp>

#include <thread>

namespace
{
using SideBySideReads = qlscantest::ImportFixture;

/** A WAV file whose title (LIST INFO) lies behind its audio, at the file's end. */
juce::File writeWavTitledAtItsEnd (const juce::File& file, const juce::String& title)
{
    juce::MemoryOutputStream format;
    format.writeShort (1);
    format.writeShort (1);
    format.writeInt (48000);
    format.writeInt (96000);
    format.writeShort (2);
    format.writeShort (16);

    juce::MemoryOutputStream info;
    info.write ("INFO", 4);
    info.write ("INAM", 4);
    info.writeInt ((int) title.getNumBytesAsUTF8() + 1);
    info.write (title.toRawUTF8(), title.getNumBytesAsUTF8() + 1);
    if ((title.getNumBytesAsUTF8() + 1) % 2 != 0)
        info.writeByte (0);

    const auto bytes = qltest::ChunkFileBuilder::wave()
                           .chunk ("fmt ", format.getMemoryBlock())
                           .chunk ("data", juce::MemoryBlock (96000, true))
                           .chunk ("LIST", info.getMemoryBlock())
                           .finish();
    file.getParentDirectory().createDirectory();
    file.replaceWithData (bytes.getData(), bytes.getSize());
    return file;
}

/** A ten-second file of the kind made by ffmpeg, titled. */
juce::File writeTitledWithFfmpeg (const juce::File& file, const juce::String& title)
{
    file.getParentDirectory().createDirectory();
    qltest::runToolOrFail ({ "ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=440:duration=10",
                             "-ac", "2", "-metadata", "title=" + title, file.getFullPathName() });
    return file;
}

juce::File writeTitled (const juce::File& file, const juce::String& title)
{
    return file.hasFileExtension ("wav") ? writeWavTitledAtItsEnd (file, title) : writeTitledWithFfmpeg (file, title);
}
}

TEST_F (SideBySideReads, AReadWaitingOnItsDiskHoldsUpNoReadOfAnyKind)
{
    const juce::StringArray kinds { "mp3", "flac", "wav" };
    juce::Array<juce::File> nearby;
    for (const auto& kind : kinds)
        nearby.add (writeTitled (files.child ("nearby/take." + kind), "Nearby " + kind));

    for (const auto& stalledKind : kinds)
    {
        SCOPED_TRACE ("the read of the " + stalledKind.toStdString() + " file waits");
        const auto source = writeTitled (files.child ("sources/late." + stalledKind), "Late " + stalledKind);
        qlscantest::StalledMount mount (files.child ("stalled-" + stalledKind), source, "late." + stalledKind, source.getSize() - 4096);
        if (! mount.isMounted())
            GTEST_SKIP() << mount.whyNot;

        boost::shared_ptr<QLCFDictionary> late;
        {
            qlscantest::ReadReleaseDeadline deadline (mount);
            std::thread reader ([&] { late = QLAudioScanner (mount.folder.getChildFile ("late." + stalledKind)).getMetadata(); });
            const bool waiting = qltest::waitUntil ([&] { return mount.readIsHanging(); });
            EXPECT_TRUE (waiting) << "the read never reached the file's end";

            for (int i = 0; waiting && i < kinds.size(); ++i)
            {
                const auto record = QLAudioScanner (nearby[i]).getMetadata();
                ASSERT_NE (record, nullptr);
                EXPECT_EQ (record->getString ("TrackTitle"), "Nearby " + kinds[i]);
            }
            EXPECT_TRUE (mount.readIsHanging()) << "the other reads finished only once the waiting one went on";
            EXPECT_FALSE (deadline.fired) << "the other reads waited for the waiting one";
            mount.letReadsGo();
            reader.join();
        }
        ASSERT_NE (late, nullptr);
        EXPECT_EQ (late->getString ("TrackTitle"), "Late " + stalledKind);
    }
}
