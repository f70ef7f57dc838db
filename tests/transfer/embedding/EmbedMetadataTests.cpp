#include "QLTestSupport.h"
#include "QLScopedFileSizeLimit.h"
#include "../TransferPictureFiles.h"

#include "foundation/values/QLCFDictionary.h"
#include "platform/alerts/QLAlertPresenter.h"
#include "scanning/gateway/QLAudioScanner.h"
#include "scripting/modules/LuaModules.h"
#include "transfer/embedding/QLEmbedQueue.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
/** A Lua state like an embed worker's, with the given script run in it. */
struct EmbedState
{
    explicit EmbedState (const char* script)
    {
        luaL_openlibs (L);
        runLuaEmbedSupportRegistrar (L);
        EXPECT_EQ (luaL_dostring (L, script), 0) << lua_tostring (L, -1);
        lua_settop (L, 0);
    }
    ~EmbedState()  { lua_close (L); }

    juce::String global (const char* name)
    {
        lua_getglobal (L, name);
        const juce::String text = lua_tostring (L, -1) != nullptr ? lua_tostring (L, -1) : "";
        lua_pop (L, 1);
        return text;
    }

    lua_State* L = luaL_newstate();
};

/** Records every stem the script sees as "current/total/first;". */
const char* const recordingScript = R"LUA(
    seen = ""
    function embedMetadata (record, own, stems)
        seen = seen .. stems.currentstem .. "/" .. stems.totalstems .. "/" .. tostring (stems.firststem) .. ";"
        return false
    end)LUA";

using FileSizeLimit = qltest::ScopedFileSizeLimit;

QLCFDictionary describedRecord()
{
    QLCFDictionary record;
    record.setString ("Embedded here", "Description");
    return record;
}
}

TEST (EmbedMetadataInFiles, ASplitSetIsWrittenStemByStemWithTheScriptSeeingEach)
{
    qltest::TempFolder folder;
    const auto left = folder.child ("Rain.L.wav"), right = folder.child ("Rain.R.wav");
    ASSERT_TRUE (qltest::writeSineWav (left, 4800));
    ASSERT_TRUE (qltest::writeSineWav (right, 4800));

    EmbedState state (recordingScript);
    const auto result = embedMetadataInFiles (left, describedRecord(), 1, state.L, false, false, false);
    EXPECT_TRUE (result.wasOk()) << result.getErrorMessage();
    EXPECT_EQ (result.getErrorMessage(), "");
    EXPECT_EQ (state.global ("seen"), "1/2/true;2/2/false;");

    juce::String date;
    for (const auto& stem : { left, right })
    {
        auto written = QLAudioScanner (stem).getMetadata();
        ASSERT_NE (written, nullptr);
        EXPECT_EQ (written->getString ("Description"), "Embedded here") << stem.getFileName();
        EXPECT_EQ (written->getString ("Encoder"), "Metadata embedded by Quillon.");
        EXPECT_TRUE (written->getString ("EmbedDate").isNotEmpty());
        if (date.isEmpty())
            date = written->getString ("EmbedDate");
        EXPECT_EQ (written->getString ("EmbedDate"), date) << "one date for every stem";
    }
}

TEST (EmbedMetadataInFiles, ScriptResultsDecideTheWrite)
{
    qltest::TempFolder folder;
    const auto file = folder.child ("Door.wav");
    ASSERT_TRUE (qltest::writeSineWav (file, 4800));

    {
        // True alone: the script wrote the file, so no standard write happens.
        EmbedState state ("function embedMetadata (r, own, s) return true end");
        EXPECT_EQ (embedMetadataInFiles (file, describedRecord(), 1, state.L, false, false, false).getErrorMessage(), "");
        EXPECT_EQ (QLAudioScanner (file).getMetadata()->getString ("EmbedDate"), "");
    }
    {
        // True and a table: the table is the record.
        EmbedState state ("function embedMetadata (r, own, s) r.Description = 'From the script'; return true, r end");
        EXPECT_TRUE (embedMetadataInFiles (file, describedRecord(), 1, state.L, false, false, false).wasOk());
        EXPECT_EQ (QLAudioScanner (file).getMetadata()->getString ("Description"), "From the script");
    }
    {
        // An error: logged and shown with its status, and the call fails.
        QLRecordingAlertPresenter alerts;
        QLScopedAlertPresenter scoped (alerts);
        qltest::LogCapture log;
        EmbedState state ("function embedMetadata (r, own, s) error ('broken hook') end");
        const auto result = embedMetadataInFiles (file, describedRecord(), 1, state.L, false, false, false);
        EXPECT_EQ (result.getErrorMessage(), "script error");
        EXPECT_TRUE (log.contains ("[ ERROR ] 2:"));
        EXPECT_TRUE (log.contains ("broken hook"));
        ASSERT_TRUE (qltest::waitUntil ([&] { return alerts.count() > 0; }));
        EXPECT_EQ (alerts.alerts().back().title, "ERROR");
    }
}

TEST (EmbedMetadataInFiles, FilesThatCannotTakeARecordAreToldApart)
{
    qltest::TempFolder folder;
    const auto text = folder.child ("notes.txt");
    ASSERT_TRUE (text.replaceWithText ("not a sound"));

    // No sound file: nothing to do, and that is no failure.
    auto result = embedMetadataInFiles (text, describedRecord(), 0, nullptr, false, false, false);
    EXPECT_TRUE (result.wasOk());
    EXPECT_EQ (text.loadFileAsString(), "not a sound");

    // A sound file that is not there was not embedded into.
    result = embedMetadataInFiles (folder.child ("gone.wav"), describedRecord(), 0, nullptr, false, false, false);
    EXPECT_EQ (result.getErrorMessage(), "no mdwriter");
    EXPECT_FALSE (folder.child ("gone.wav").exists());
}

TEST (EmbedMetadataInFiles, AStemThatDoesNotHoldTheNewDateFailsVerification)
{
    qltest::TempFolder folder;
    const auto left = folder.child ("Wind.L.wav"), right = folder.child ("Wind.R.wav");
    ASSERT_TRUE (qltest::writeSineWav (left, 480));
    ASSERT_TRUE (qltest::writeSineWav (right, 96000));

    qltest::LogCapture log;
    juce::Result result = juce::Result::ok();
    {
        // The small stem may grow, the big one may not: its write cannot reach the disk.
        FileSizeLimit limit (right.getSize());
        result = embedMetadataInFiles (left, describedRecord(), 0, nullptr, false, false, false);
    }
    EXPECT_EQ (result.getErrorMessage(), "verification failure");
    EXPECT_TRUE (log.contains (right.getFullPathName()));
    EXPECT_TRUE (log.contains ("Filename"));   // the stem's record, as read back
    EXPECT_EQ (QLAudioScanner (left).getMetadata()->getString ("Description"), "Embedded here");
}

TEST (EmbedMetadataInFiles, ARecordWithoutAPictureAsksForItsRemoval)
{
    qltest::TempFolder folder;
    const auto file = folder.child ("Bird.wav");
    ASSERT_TRUE (qltest::writeSineWav (file, 4800));

    std::vector<std::pair<bool, bool>> seen;   // (has Picture, Picture is null) per write
    setMetadataEmbedder ([&seen] (const juce::File&, const QLCFDictionary& record, lua_State*)
    {
        seen.emplace_back (record.hasKey ("Picture"), record.isNull ("Picture"));
        return juce::Result::ok();
    });
    auto withPicture = describedRecord();
    withPicture.setData (juce::MemoryBlock ("\x89PNG", 4), "Picture");
    EXPECT_TRUE (embedMetadataInFiles (file, describedRecord(), 0, nullptr, false, false, false).wasOk());
    EXPECT_TRUE (embedMetadataInFiles (file, withPicture, 0, nullptr, false, false, false).wasOk());
    setMetadataEmbedder ({});

    ASSERT_EQ (seen.size(), 2u);
    EXPECT_EQ (seen[0], std::make_pair (true, true));
    EXPECT_EQ (seen[1], std::make_pair (true, false));
}

TEST (QLEmbedQueue, OneStatePerThreadKeptForItsLife)
{
    // No embed script is installed here, which is the user's choice and no error to show.
    QLRecordingAlertPresenter alerts;
    QLScopedAlertPresenter scoped (alerts);
    QLEmbedQueue::deleteInstance();   // a fresh queue, whatever ran before
    auto* queue = QLEmbedQueue::getInstance();
    const auto here = juce::Thread::getCurrentThreadId();
    auto* first = queue->getWorkerState (here);
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (queue->getWorkerState (here), first);

    lua_State* other = nullptr;
    std::thread worker ([&] { other = QLEmbedQueue::getInstance()->getWorkerState (juce::Thread::getCurrentThreadId()); });
    worker.join();
    EXPECT_NE (other, nullptr);
    EXPECT_NE (other, first);

    QLEmbedQueue::deleteInstance();
    EXPECT_EQ (alerts.count(), 0);
}

// Embedding a record into the MP3 it was scanned from: where the record holds the library's
// 512-pixel copy of the file's 1200-pixel cover, the file keeps its own cover byte for byte; a
// picture the user gave the record is written in its place.
TEST (EmbedMetadataInFiles, AFileKeepsItsOwnCoverInPlaceOfTheLibrarysCopyOfIt)
{
    qltest::TempFolder folder;
    juce::MemoryBlock cover, chosen;
    ASSERT_TRUE (picturetest::writeCover (folder.child ("cover.jpg"), 1200).loadFileAsData (cover));
    ASSERT_TRUE (picturetest::writeCover (folder.child ("chosen.jpg"), 300).loadFileAsData (chosen));

    for (const bool userPicture : { false, true })
    {
        SCOPED_TRACE (userPicture ? "a picture the user chose" : "the library's copy");
        const auto mp3 = picturetest::writeMp3WithCover (folder.child (userPicture ? "Chosen.mp3" : "Copy.mp3"),
                                                         folder.child ("cover.jpg"));
        ASSERT_EQ (picturetest::pictureExiftoolReads (mp3, folder.child ("read")), cover);
        auto record = picturetest::libraryRecordOf (mp3);
        ASSERT_NE (*record->getData ("Picture"), cover);
        record->setString ("Embedded here", "Description");
        if (userPicture)
            record->setData (chosen, "Picture");

        EXPECT_TRUE (embedMetadataInFiles (mp3, *record, 0, nullptr, false, false, false).wasOk());
        const auto got = picturetest::pictureExiftoolReads (mp3, folder.child ("read"));
        EXPECT_TRUE (got == (userPicture ? chosen : cover)) << got.getSize() << " " << cover.getSize() << " " << chosen.getSize();
    }
}
