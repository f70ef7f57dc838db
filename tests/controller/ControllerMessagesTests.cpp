/*
 * Delivers the controller's messages, timer ticks and modal window events through the message loop
 * and checks what each one does. Messages are made with new and handed to post(); they are
 * reference counted and released after delivery, so the tests hold no pointer to them. Effects
 * appear only while the loop runs, hence the waitUntil() calls, and where nothing should happen
 * the loop is run a little longer before checking. The alert tests install a recording presenter
 * and choose the answer through it.
 */
#include "ControllerTestSupport.h"

#include "foundation/threads/BoostVoidSignalMessage.h"
#include "controller/messages/QLGenericModalDocumentWindow.h"
#include "controller/messages/ShowResultsCallBack.h"
#include "controller/messages/TimerCallback.h"
#include "controller/messages/WaveformCallbackMessage.h"
#include "waveform/reader/QLWaveformReader.h"
#include "platform/alerts/QLAlertPresenter.h"

namespace qltest
{
TEST (BoostVoidSignalMessage, APostedMessageCallsOnceAndAnUnpostedOneNever)
{
    auto calls = std::make_shared<std::atomic<int>>(0);
    auto released = std::make_shared<int> (0);
    // Observes the callable's captures without keeping them alive; it expires only when every copy
    // of the callable is gone.
    std::weak_ptr<int> watch = released;

    std::thread poster ([calls, released]
    {
        (new BoostVoidSignalMessage ([calls, released] { ++*calls; }))->post();
    });
    // The thread's function holds copies of the captures too, so it has to finish before their
    // release can be checked.
    poster.join();

    // The Ptr holds the only reference, so clearing it destroys the message undelivered. Were it
    // called after all, the count would jump by 100.
    juce::MessageManager::MessageBase::Ptr unposted = new BoostVoidSignalMessage ([calls] { *calls += 100; });
    unposted = nullptr;
    released.reset();

    EXPECT_TRUE (waitUntil ([&] { return calls->load() > 0; }));
    // Shows that the message never posted is never called.
    runMessageLoopFor (50);
    EXPECT_EQ (calls->load(), 1);
    // The delivered message went, and the callable's captures with it.
    EXPECT_TRUE (watch.expired());
}

TEST (TimerCallback, CallsItsFunctionOnEveryTick)
{
    int ticks = 0;
    // Declared after `ticks`, so it is destroyed first and cannot tick into a dead variable.
    TimerCallback timer ([&ticks] { ++ticks; });
    EXPECT_TRUE (timer.hasCallback());

    timer.startTimer (5);
    EXPECT_TRUE (waitUntil ([&] { return ticks >= 2; }));
}

TEST (TimerCallback, AnEmptyFunctionIsRefusedAndNeverCalled)
{
    LogCapture log;
    // The inner braces are the argument, an empty function.
    TimerCallback timer {{}};

    EXPECT_FALSE (timer.hasCallback());
    EXPECT_EQ (countAssertions (log), 1);
    EXPECT_NO_THROW (timer.timerCallback());
    EXPECT_FALSE (timer.isTimerRunning());
}

TEST (QLGenericModalDocumentWindow, TheCloseButtonEndsTheModalLoopWithOne)
{
    QLGenericModalDocumentWindow window ("Mirror Log Viewer", juce::Colour (0xffd3d3d3), juce::DocumentWindow::allButtons, true);
    window.centreWithSize (600, 600);
    window.setVisible (true);

    // Queued before the loop starts and delivered by runModalLoop() itself, which blocks until the
    // window is closed, so the captured reference stays valid.
    juce::MessageManager::callAsync ([&window] { window.closeButtonPressed(); });
    EXPECT_EQ (window.runModalLoop(), 1);
}

using WaveformMessage = ControllerFixture;

TEST_F (WaveformMessage, TheReaderLoadsTheOverviewByThePathTextAndNoReaderDoesNothing)
{
    auto reader = boost::make_shared<QLWaveformReader>();
    juce::StringArray asked, announced;
    // Stands in for the real loading and answers with one block, which is the ":1" in the
    // announcement expected below.
    reader->provider = [&asked] (const juce::String& path)
    {
        asked.add (path);
        return QLWaveformReader::Blocks { boost::make_shared<juce::MemoryBlock> (16, true) };
    };
    reader->blocksReady.connect ([&announced] (const QLWaveformReader::Blocks& blocks, const juce::String& path)
    {
        announced.add (path + ":" + juce::String (blocks.size()));
    });

    (new QLAppController::WaveformCallbackMessage (reader, "http://server/door.wav", "/Volumes/FX/door.wav"))->post();
    (new QLAppController::WaveformCallbackMessage (nullptr, "http://server/rain.wav", "rain"))->post();
    reader = nullptr;   // the message keeps it alive

    EXPECT_TRUE (waitUntil ([&] { return ! announced.isEmpty(); }));
    // Shows that the message without a reader asks and announces nothing.
    runMessageLoopFor (30);
    // The reader is asked by the third constructor argument, the path text, and not by the URL in
    // the second.
    EXPECT_EQ (asked, juce::StringArray ("/Volumes/FX/door.wav"));
    EXPECT_EQ (announced, juce::StringArray ("/Volumes/FX/door.wav:1"));
}

using ShowResults = ControllerFixture;

TEST_F (ShowResults, ConfirmingShowsTheFailedRecordsUnderTheirTitle)
{
    QLRecordingAlertPresenter alerts;
    QLScopedAlertPresenter scoped (alerts);
    attached().setCurrentDatabase (listOf ({ 31, 7, 12 }));   // a list is shown only over a database

    auto ids = boost::make_shared<std::vector<int>> (std::vector<int> { 31, 7, 12 });
    (new ShowResultsCallBack (ids, nullptr))->post();
    EXPECT_TRUE (waitUntil ([&] { return alerts.count() == 1; }));

    const auto shown = alerts.alerts();
    ASSERT_EQ (shown.size(), 1u);
    EXPECT_EQ (shown[0].title, "Embedding Error");
    EXPECT_EQ (shown[0].text, "Some files failed while verifying their embedded metadata(this could be a permission error, "
                              "or a really mangled soundfile).  Would you like to see a list of these files now?");
    EXPECT_EQ (shown[0].buttons, juce::StringArray ({ "OK", "Cancel" }));

    EXPECT_EQ (content.handedFilter.getProperty ("vector", {}).toString(), "Embed Error");
    // The ids keep the order in which they were handed over; they are not sorted.
    EXPECT_EQ (juce::JSON::toString (content.handedFilter.getProperty ("items", {}), true), "[31, 7, 12]");
    // The fallback -1 tells a missing order from an order of 0.
    EXPECT_EQ (content.handedFilter.getProperty ("order", -1), juce::var (0));
    EXPECT_TRUE (content.handedReplace);
}

TEST_F (ShowResults, CancellingOrAnEmptyListKeepsTheResults)
{
    QLRecordingAlertPresenter alerts;
    QLScopedAlertPresenter scoped (alerts);
    attached();

    // Answers are button indices, so 1 is "Cancel" and 0 is "OK".
    alerts.setAnswer (1);
    (new ShowResultsCallBack (boost::make_shared<std::vector<int>> (std::vector<int> { 1, 2, 3 }), nullptr))->post();
    EXPECT_TRUE (waitUntil ([&] { return alerts.count() == 1; }));
    // Back to "OK", so that in the second case only the empty list can be what keeps the results.
    // The alert is still shown for it.
    alerts.setAnswer (0);

    (new ShowResultsCallBack (boost::make_shared<std::vector<int>>(), nullptr))->post();
    EXPECT_TRUE (waitUntil ([&] { return alerts.count() == 2; }));

    // The filter starts out void and stays so if nothing was handed to the content.
    EXPECT_TRUE (content.handedFilter.isVoid());
}
}
