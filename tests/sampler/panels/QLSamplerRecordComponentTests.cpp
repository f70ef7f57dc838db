/*
 * Checks a slot's recorder panel in both directions: presses on its button become "record_on"
 * records in the control queue, and a finished recording travels from the recorder through the
 * panel to the page's file callback. The fixture installs that callback and notes each file and
 * the thread it came on. The hand-over is posted, so it needs the message loop to run and the
 * panel to be still alive and inside a page at that moment.
 */
#include "../SamplerWidgetTestSupport.h"
#include "../pages/main/SamplerPageTestSupport.h"

#include "sampler/engine/slot/QLLayerParameterHolder.h"
#include "sampler/engine/slot/QLSamplerControlQueue.h"
#include "sampler/engine/slot/QLSynthesiser.h"
#include "sampler/fx/chain/QLSamplerRecord.h"
#include "sampler/pages/record/QLSamplerToggleRecButton.h"
#include "sampler/panels/rack/QLSamplerRecordComponent.h"

#include <cstring>
#include <thread>

namespace
{
// Empties the queue into pairs of parameter hash and value. These sit at bytes 4 and 8 of the
// record, and the other bytes are ignored because the panel has a single parameter to tell apart.
std::vector<std::pair<int32_t, float>> drainRecorderRecords (QLSamplerControlQueue& queue)
{
    std::vector<std::pair<int32_t, float>> sent;
    queue.drain ([&] (const QLSamplerControlQueue::Record& r)
    {
        unsigned char raw[16];
        std::memcpy (raw, &r, sizeof (raw));
        int32_t hash;
        float value;
        std::memcpy (&hash, raw + 4, 4);
        std::memcpy (&value, raw + 8, 4);
        sent.emplace_back (hash, value);
    });
    return sent;
}

struct RecorderPanelFixture : ::testing::Test, qlsamplertest::SamplerPageFixture
{
    RecorderPanelFixture()
    {
        layer = &engine->getSlot (1)->getHolder();
        recorder = dynamic_cast<QLSamplerRecord*> (layer->getProcessor ("record"));
        panel = std::make_unique<QLSamplerRecordComponent> (*layer, recorder);
        // Stands in for the page's owner. Besides the path it keeps whether the call came on the
        // message thread, which is the point of the worker test.
        page->fileCallback = [this] (const juce::File& file)
        {
            received.add (file.getFullPathName());
            onMessageThread = juce::MessageManager::existsAndIsCurrentThread();
        };
        // First reports from the construction are delivered and then dropped, in this order, so
        // that the click test starts with an empty queue.
        qltest::deliverPostedMessages();
        engine->getControlQueue()->clear();
    }

    QLLayerParameterHolder* layer = nullptr;
    QLSamplerRecord* recorder = nullptr;
    std::unique_ptr<QLSamplerRecordComponent> panel;
    juce::StringArray received;
    bool onMessageThread = false;
};

TEST_F (RecorderPanelFixture, ThePanelIsTheSlotRecorderWithOneRecordButton)
{
    ASSERT_NE (recorder, nullptr);
    EXPECT_EQ (panel->getComponentID(), "record");
    EXPECT_EQ (juce::String (QLSamplerRecordComponent::title), "SLOT RECORDER");
    EXPECT_EQ (QLSamplerRecordComponent::titleWidth, 120);
    EXPECT_EQ (panel->getWidth(), 200);
    // The height is expected to come from the laid-out tree, so the layout is run before it is
    // read.
    panel->resized();
    EXPECT_EQ (panel->getHeight(), 100) << "as high as its laid-out tree";
    EXPECT_EQ (panel->getRecordButton().getBounds(), juce::Rectangle<int> (5, 7, 108, 25));
    EXPECT_EQ (panel->findSamplerValue ("record_on"), &panel->getRecordButton());
    qlsamplertest::snapshot (*panel, "slot-recorder-panel");
}

TEST_F (RecorderPanelFixture, AShortClickLatchesRecordingAndAHoldRecordsUntilRelease)
{
    auto& button = panel->getRecordButton();
    const auto recordOn = juce::String ("record_on").hashCode();
    // Calls the button's mouse handlers directly. Down and up are separate so that the hold can be
    // placed between them.
    auto press = [&button] (bool down)
    {
        const auto e = qlsamplertest::mouseAt (button, { 5.0f, 5.0f });
        if (down)
            button.mouseDown (e);
        else
            button.mouseUp (e);
    };

    press (true);
    press (false);
    // The button's report arrives through the message loop, so each step waits for a pending
    // record before it drains.
    ASSERT_TRUE (qltest::waitUntil ([&] { return engine->getControlQueue()->getNumPending() > 0; }));
    EXPECT_EQ (drainRecorderRecords (*engine->getControlQueue()), (std::vector<std::pair<int32_t, float>> { { recordOn, 1.0f } }));
    // The first click left recording on, so the same gesture now sends 0. The button is off again
    // before the hold begins.
    press (true);
    press (false);
    ASSERT_TRUE (qltest::waitUntil ([&] { return engine->getControlQueue()->getNumPending() > 0; }));
    EXPECT_EQ (drainRecorderRecords (*engine->getControlQueue()), (std::vector<std::pair<int32_t, float>> { { recordOn, 0.0f } })) << "when on";

    press (true);
    button.timerCallback();   // what holding 200 ms does
    ASSERT_TRUE (qltest::waitUntil ([&] { return engine->getControlQueue()->getNumPending() > 0; }));
    EXPECT_EQ (drainRecorderRecords (*engine->getControlQueue()), (std::vector<std::pair<int32_t, float>> { { recordOn, 1.0f } }));
    // After a hold the release itself switches off. After a short click the release left recording
    // on.
    press (false);
    ASSERT_TRUE (qltest::waitUntil ([&] { return engine->getControlQueue()->getNumPending() > 0; }));
    EXPECT_EQ (drainRecorderRecords (*engine->getControlQueue()), (std::vector<std::pair<int32_t, float>> { { recordOn, 0.0f } }));
}

TEST_F (RecorderPanelFixture, ARecordingFromAWorkerReachesThePagesFileCallbackOnTheMessageThread)
{
    // The panel finds the page through its parents, so it has to be on the page before the call
    // arrives.
    page->addAndMakeVisible (*panel);
    const juce::File file ("/tmp/recorded/Slot 2 take.wav");
    std::thread worker ([this, file] { recorder->recordingFinished (file); });
    // Joining proves that the worker's call has returned. No messages have run since, so the file
    // must not have arrived yet.
    worker.join();
    EXPECT_TRUE (received.isEmpty()) << "posted, not called on the worker";
    ASSERT_TRUE (qltest::waitUntil ([this] { return ! received.isEmpty(); }));
    EXPECT_EQ (received, juce::StringArray (file.getFullPathName()));
    EXPECT_TRUE (onMessageThread);
}

TEST_F (RecorderPanelFixture, APanelGoneBeforeThePostedCallOrWithoutAPageHandsNothingOn)
{
    page->addAndMakeVisible (*panel);
    recorder->recordingFinished (juce::File ("/tmp/a.wav"));
    // Deletes the panel between posting and delivery. The waiting call has to notice this and do
    // nothing.
    panel.reset();   // before the posted call runs
    qltest::deliverPostedMessages();
    EXPECT_TRUE (received.isEmpty());

    // No page above the panel: the assertion and nothing else.
    qltest::LogCapture log;
    // A second panel on the same recorder, built after the first one is gone and given no parent,
    // so the search for a page fails.
    QLSamplerRecordComponent orphan (*layer, recorder);
    recorder->recordingFinished (juce::File ("/tmp/b.wav"));
    qltest::deliverPostedMessages();
    // The log text names a source line, so moving that assertion in the panel's source means
    // changing this string too.
    EXPECT_TRUE (log.contains ("QLSamplerRecordComponent.cpp:84"));
    EXPECT_TRUE (received.isEmpty());

    // A page without its file callback says so too.
    page->fileCallback = {};
    // Now there is a page but no callback on it, so the report comes from the page's source
    // instead of the panel's.
    page->addAndMakeVisible (orphan);
    recorder->recordingFinished (juce::File ("/tmp/c.wav"));
    qltest::deliverPostedMessages();
    EXPECT_TRUE (log.contains ("QLSamplerMainPage.cpp:61"));
    page->removeChildComponent (&orphan);
}
}
