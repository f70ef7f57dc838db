#include "ScriptingTestSupport.h"
#include "ExternalTool.h"

#include "foundation/values/QLCFDictionary.h"
#include "platform/alerts/QLAlertPresenter.h"
#include "transfer/embedding/QLEmbedQueue.h"

// The embed queue's workers load "embedscript" from the program's own Resources (found through
// the script folders the host hands the module set) and leave each file to the program's write:
// the description reaches the file, as exiftool reads it, with no error logged or shown.
using ProgramEmbedModule = qltest::ScriptingFixture;

TEST_F (ProgramEmbedModule, TheEmbedQueuesWorkersLoadTheProgramsEmbedModuleAndWriteThroughIt)
{
    QLApplication::setProgramFolderOverride (juce::File (qltest::testPath ("binary")).getChildFile ("../../src/app"));
    installLuaModuleHooks();
    QLRecordingAlertPresenter alerts;
    QLScopedAlertPresenter scoped (alerts);
    qltest::LogCapture log;
    QLEmbedQueue::deleteInstance();

    auto* L = QLEmbedQueue::getInstance()->getWorkerState (juce::Thread::getCurrentThreadId());
    ASSERT_NE (L, nullptr);
    lua_getglobal (L, "embedMetadata");
    EXPECT_TRUE (lua_isfunction (L, -1));
    lua_settop (L, 0);

    const auto file = support.get().getChildFile ("door.wav");
    ASSERT_TRUE (qltest::runToolOrFail ({ "sox", "-n", "-r", "48000", "-b", "24", file.getFullPathName(), "synth", "0.2", "sine", "300" }));
    QLCFDictionary record;
    record.setString ("Heavy door slam", "Description");
    const auto result = embedMetadataInFiles (file, record, 1, L, false, false, false);
    EXPECT_TRUE (result.wasOk()) << result.getErrorMessage();

    juce::String description;
    ASSERT_TRUE (qltest::runToolOrFail ({ "exiftool", "-s3", "-Description", file.getFullPathName() }, &description));
    EXPECT_EQ (description.trim(), "Heavy door slam");
    EXPECT_FALSE (log.contains ("embedscript")) << log.lines().joinIntoString ("\n");
    EXPECT_FALSE (log.contains ("[ ERROR ]"));
    EXPECT_FALSE (log.contains ("Assertion")) << log.lines().joinIntoString ("\n");
    EXPECT_EQ (alerts.count(), 0);

    QLEmbedQueue::deleteInstance();
    QLApplication::setProgramFolderOverride ({});
}
