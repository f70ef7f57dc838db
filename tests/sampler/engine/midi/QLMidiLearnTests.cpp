/*
 * Tests the process-wide table that binds controller numbers to processor parameters and sets
 * those parameters when a controller moves. Messages come by two routes: live() queues one for a
 * timer, while sampler() queues a block and processes it on the calling thread, with 127 added to
 * its numbers. Rows are made by learning a touched parameter, by selecting a control before a
 * touch, by direct assignment or by restoring stored rows. The fixture resets the shared table
 * after each test and supplies its own clock.
 */
#include "../../SamplerTestSupport.h"

#include "foundation/audio/QLPlainAudioProcessor.h"
#include "platform/text/QLJSONReader.h"
#include "sampler/engine/midi/QLMidiLearn.h"

#include <atomic>
#include <functional>
#include <thread>

namespace
{
/** A parameter that tells a hook when MIDI learn sets it. */
class QLHookedParameter : public juce::AudioParameterFloat
{
public:
    // The range of 0 to 1 makes normalised and plain value the same, and the start at 0 shows
    // whether a controller has set the parameter.
    QLHookedParameter (int index)
        : juce::AudioParameterFloat (juce::ParameterID ("p" + juce::String (index), 1), "Param " + juce::String (index),
                                     juce::NormalisableRange<float> (0.0f, 1.0f), 0.0f) {}
    // Runs inside the call that sets the parameter, and so under any lock held by that caller.
    std::function<void (float)> onChange;

protected:
    void valueChanged (float value) override
    {
        if (onChange)
            onChange (value);
    }
};

class QLLearnTestProcessor : public QLPlainAudioProcessor
{
public:
    explicit QLLearnTestProcessor (juce::String processorName) : name (std::move (processorName))
    {
        for (int i = 0; i < 6; ++i)
            addParameter (new QLHookedParameter (i));
    }
    const juce::String getName() const override  { return name; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    float value (int index) const  { return getParameters()[index]->getValue(); }
    // The cast holds because the constructor adds no other kind of parameter.
    QLHookedParameter& parameter (int index)  { return *static_cast<QLHookedParameter*> (getParameters()[index]); }
    const juce::String name;
};

// Atomic, since the clock may be read from another thread. It counts milliseconds and is not reset
// between tests; only the time passed since a touch matters.
std::atomic<juce::int64> fakeNow { 1000000 };

/** Leaves the process-wide table as it found it (empty) whatever a test does; the clock is the
    test's own, so that a touch ages without waiting. */
struct MidiLearnFixture : public ::testing::Test
{
    QLMidiLearn::Ptr learn { QLMidiLearn::getInstance() };
    QLLearnTestProcessor first { "first" }, second { "second" };
    int changes = 0;
    // Declared after learn and changes, because its initialiser uses both.
    boost::signals2::scoped_connection counting { learn->mappingsChanged.connect ([this] { ++changes; }) };

    MidiLearnFixture()
    {
        learn->setClock ([] { return fakeNow.load(); });
        learn->startLiveInput();
    }

    ~MidiLearnFixture() override
    {
        learn->setLearning (false);
        learn->selectControl (0, false);
        // The rows refer to these two processors, so they have to leave the table before the
        // members are destroyed.
        learn->removeProcessor (&first);
        learn->removeProcessor (&second);
        // The clock set by the constructor would otherwise stay in the shared object after the
        // test.
        learn->setClock (nullptr);
    }

    /** A control change of the live input, handled by the timer. */
    void live (int number, int value)
    {
        const int before = learn->getNumMessagesHandled();
        // The channel follows from the number and stays within 1 to 16: controller 7 is sent on
        // channel 8 and controller 100 on channel 5.
        learn->queueLiveMessage (juce::MidiMessage::controllerEvent (1 + number % 16, number, value));
        // The count goes up as soon as the message is queued, but its effect waits for the timer;
        // hence the wait until nothing is pending.
        ASSERT_EQ (learn->getNumMessagesHandled(), before + 1);
        ASSERT_TRUE (qltest::waitUntil ([this] { return learn->getNumLivePending() == 0; }));
    }

    void sampler (int number, int value)
    {
        juce::MidiBuffer block;
        block.addEvent (juce::MidiMessage::controllerEvent (1, number, value), 0);
        // Queueing and processing both happen on the calling thread, so the result is there on
        // return and a test can run this from a thread of its own.
        learn->queueSamplerMidi (block);
        learn->processSamplerQueue();
    }

    static juce::var stored (std::initializer_list<std::pair<int, int>> rows)
    {
        juce::Array<juce::var> list;
        for (auto [controller, parameter] : rows)
        {
            // The juce::var made from it below holds a reference and frees the object with the
            // last one.
            auto* row = new juce::DynamicObject();
            row->setProperty ("controller", controller);
            row->setProperty ("parameter", parameter);
            list.add (juce::var (row));
        }
        return list;
    }
};

TEST_F (MidiLearnFixture, ControllerHundredSwitchesLearningOnlyAtItsEnds)
{
    std::vector<bool> states;
    boost::signals2::scoped_connection shown (learn->learningChanged.connect ([&] (bool on) { states.push_back (on); }));
    live (100, 127);
    EXPECT_TRUE (learn->isLearning());
    live (100, 64);
    EXPECT_TRUE (learn->isLearning());
    live (100, 0);
    EXPECT_FALSE (learn->isLearning());
    // The value 64 neither changes the state nor announces anything, so there are two notices for
    // three messages.
    EXPECT_EQ (states, (std::vector<bool> { true, false }));
    EXPECT_EQ (learn->getNumMappings(), 0);   // 100 is never bound
}

TEST_F (MidiLearnFixture, ATouchOlderThanThreeSecondsIsForgottenAndAFreshOneIsLearned)
{
    learn->setLearning (true);
    learn->parameterTouched (&first, 5);
    // 3500 ms is past the limit of three seconds: the touch is dropped, but learning stays on for
    // the next one.
    fakeNow += 3500;
    live (7, 100);
    EXPECT_EQ (learn->getNumMappings(), 0);
    EXPECT_EQ (learn->getArmedProcessor(), nullptr);
    EXPECT_TRUE (learn->isLearning());

    qltest::LogCapture log;
    learn->parameterTouched (&first, 5);
    fakeNow += 2900;
    live (7, 100);
    ASSERT_EQ (learn->getNumMappings(), 1);
    EXPECT_TRUE (log.contains ("Mapping Cache:1"));
    // A successful binding ends learning, while the expired touch above did not.
    EXPECT_FALSE (learn->isLearning());
    // The message that creates the row also sets the parameter.
    EXPECT_FLOAT_EQ (first.value (5), 100.0f / 127.0f);
    EXPECT_EQ (changes, 1);

    // Learning 7 again onto another parameter replaces its rows.
    learn->setLearning (true);
    learn->parameterTouched (&second, 2);
    live (7, 127);
    const auto tree = learn->getMappingTree();
    // The old row belonged to another processor and still went: learning replaces by controller
    // number alone.
    ASSERT_EQ (tree.getNumChildren(), 1);
    EXPECT_EQ (tree.getChild (0)["plug"].toString(), "second");
    EXPECT_EQ ((int) tree.getChild (0)["param"], 2);
    EXPECT_FLOAT_EQ (second.value (2), 1.0f);
}

TEST_F (MidiLearnFixture, OneControllerDrivesEveryRowAndTheSamplerStreamIsOffsetBy127)
{
    learn->restoreMappings (stored ({ { 7, 1 } }), &first);
    learn->restoreMappings (stored ({ { 7, 3 } }), &second);
    live (7, 127);
    EXPECT_FLOAT_EQ (first.value (1), 1.0f);
    EXPECT_FLOAT_EQ (second.value (3), 1.0f);

    // Sampler control n is stored as number 128 + n, so control 2 has the row 130.
    learn->assignControl (&first, 2, 4);
    sampler (3, 127);   // control change 3 of the sampler's stream is sampler control 2 (130)
    EXPECT_FLOAT_EQ (first.value (4), 1.0f);
    sampler (7, 0);     // 127 + 7: no row
    // Had the stream's 7 not been offset, the live row for 7 would have set this parameter to 0.
    EXPECT_FLOAT_EQ (first.value (1), 1.0f);
}

TEST_F (MidiLearnFixture, WithAnEmptyTableTheSamplerStreamIsNeitherQueuedNorKept)
{
    juce::MidiBuffer block;
    block.addEvent (juce::MidiMessage::controllerEvent (1, 3, 127), 0);
    learn->queueSamplerMidi (block);   // empty table: not queued
    // The row is added only now; had the block been kept, processing it would set parameter 0 to
    // 1.
    learn->assignControl (&first, 2, 0);
    learn->processSamplerQueue();
    EXPECT_FLOAT_EQ (first.value (0), 0.0f);

    learn->queueSamplerMidi (block);   // queued ...
    learn->removeProcessor (&first);
    learn->processSamplerQueue();      // ... and dropped by the block that finds the table empty
    // The same row again, so a block left in the queue would show up in the parameter.
    learn->assignControl (&first, 2, 0);
    learn->processSamplerQueue();
    EXPECT_FLOAT_EQ (first.value (0), 0.0f);
}

TEST_F (MidiLearnFixture, AParameterIndexBeyondTheProcessorIsSkippedWithAnAssertion)
{
    // The row with the impossible index comes first, which shows that the rows after it are still
    // served.
    learn->restoreMappings (stored ({ { 9, 40 }, { 9, 1 } }), &first);
    qltest::LogCapture log;
    live (9, 127);
    EXPECT_EQ (qlsamplertest::countAssertions (log), 1);
    EXPECT_FLOAT_EQ (first.value (1), 1.0f);
}

TEST_F (MidiLearnFixture, ASelectedControlBindsTheNextTouchedParameter)
{
    std::vector<bool> selections;
    boost::signals2::scoped_connection shown (learn->controlSelectionChanged.connect ([&] (bool on) { selections.push_back (on); }));
    learn->selectControl (2, true);
    EXPECT_TRUE (learn->isControlPending());
    learn->parameterTouched (&first, 4);
    EXPECT_FALSE (learn->isControlPending());
    auto tree = learn->getMappingTree();
    ASSERT_EQ (tree.getNumChildren(), 1);
    EXPECT_EQ ((int) tree.getChild (0)["cc"], 130);
    EXPECT_EQ ((int) tree.getChild (0)["param"], 4);
    EXPECT_EQ (changes, 1);
    // Binding ends the selection without a notice on this signal; only the selection itself was
    // announced.
    EXPECT_EQ (selections, (std::vector<bool> { true }));

    // Touching the parameter of the processor's earliest row keeps the selection waiting.
    learn->selectControl (5, true);
    learn->parameterTouched (&first, 4);
    EXPECT_TRUE (learn->isControlPending());
    EXPECT_EQ (learn->getNumMappings(), 1);

    // Another parameter binds; the same binding again adds nothing.
    learn->parameterTouched (&first, 1);
    EXPECT_EQ (learn->getNumMappings(), 2);
    learn->selectControl (5, true);
    learn->parameterTouched (&first, 1);
    EXPECT_EQ (learn->getNumMappings(), 2);
    EXPECT_FALSE (learn->isControlPending());
    // The repeated binding ends the selection but adds no row and announces no change.
    EXPECT_EQ (changes, 2);

    // Without a selection a touch only arms.
    learn->parameterTouched (&second, 3);
    EXPECT_EQ (learn->getNumMappings(), 2);
    // A touch is remembered even though learning is off.
    EXPECT_EQ (learn->getArmedProcessor(), &second);
    EXPECT_EQ (learn->getArmedParameterIndex(), 3);
}

TEST_F (MidiLearnFixture, ControlAssignmentsReplaceTheirParameterAndGoByControl)
{
    learn->assignControl (&first, 0, 1);
    // Control and parameter together identify a row here; the processor does not, so the row of
    // the first one is replaced.
    learn->assignControl (&second, 0, 1);   // the same control and parameter: replaces
    learn->assignControl (&second, 0, 2);
    learn->assignControl (&first, 1, 1);
    learn->assignControl (nullptr, 1, 1);   // only announces
    auto tree = learn->getMappingTree();
    ASSERT_EQ (tree.getNumChildren(), 3);
    EXPECT_EQ (tree.getChild (0)["plug"].toString(), "second");
    // Five calls give five notices, including the replacement and the call with a null processor.
    EXPECT_EQ (changes, 5);

    // Processors are looked up by their address as an integer, the same number that the tree shows
    // as "ptr".
    EXPECT_EQ (learn->findMappedProcessor ((juce::int64) (juce::pointer_sized_int) &first), &first);
    // The row for control 0 and parameter 2 belongs to the second processor and is removed all the
    // same: control and parameter decide.
    learn->unassignControl (&first, 0, 2);
    EXPECT_EQ (learn->getMappingTree().getNumChildren(), 2);
    learn->unassignAllOfControl (1);
    tree = learn->getMappingTree();
    ASSERT_EQ (tree.getNumChildren(), 1);
    EXPECT_EQ ((int) tree.getChild (0)["cc"], 128);
    // Its last row went with control 1 (number 129), and a processor without rows is not found.
    EXPECT_EQ (learn->findMappedProcessor ((juce::int64) (juce::pointer_sized_int) &first), nullptr);
}

TEST_F (MidiLearnFixture, SavedMappingsRoundTripInInsertionOrderAndSkipMalformedRows)
{
    // Without rows the result is void, not an empty list.
    EXPECT_TRUE (learn->saveMappings (&first).isVoid());
    EXPECT_TRUE (learn->saveMappings (nullptr).isVoid());
    EXPECT_FALSE (learn->getMappingTree().isValid());

    learn->selectControl (2, true);
    learn->parameterTouched (&first, 4);
    auto rows = stored ({ { 11, 1 }, { 12, 2 } });
    rows.append (juce::var ("not an object"));
    auto* half = new juce::DynamicObject();
    half->setProperty ("controller", 13);
    // Neither the plain string nor the object without "parameter" becomes a row, and the two good
    // rows before them are kept.
    rows.append (juce::var (half));
    learn->restoreMappings (rows, &first);
    learn->restoreMappings (juce::var ("not a list"), &first);
    learn->restoreMappings (stored ({ { 14, 0 } }), nullptr);
    learn->restoreMappings (learn->saveMappings (&second), &second);   // void: adds nothing

    const auto saved = learn->saveMappings (&first);
    // The order is that in which the rows were added, not by number: the selected control came
    // first, as 128 + 2 = 130.
    EXPECT_EQ (juce::JSON::toString (saved, true),
               R"([{"controller": 130, "parameter": 4}, {"controller": 11, "parameter": 1}, {"controller": 12, "parameter": 2}])");
    // One notice for the touch and one for each of the four restores.
    EXPECT_EQ (changes, 5);   // every call announces, even one that adds nothing

    const auto tree = learn->getMappingTree();
    ASSERT_TRUE (tree.hasType ("tree"));
    ASSERT_EQ (tree.getNumChildren(), 3);
    const auto item = tree.getChild (1);
    EXPECT_TRUE (item.hasType ("item"));
    EXPECT_EQ ((int) item["cc"], 11);
    EXPECT_EQ (item["plug"].toString(), "first");
    EXPECT_EQ ((juce::int64) item["ptr"], (juce::int64) (juce::pointer_sized_int) &first);
    EXPECT_EQ ((int) item["param"], 1);
    EXPECT_EQ (item["name"].toString(), "Param 1");
}

TEST_F (MidiLearnFixture, StoredNumbersOfAnySizeRestoreAsClampedRows)
{
    // Found by fuzzing stored mappings: a controller of 43 digits read as a double, whose
    // conversion to int is undefined.
    const auto rows = QLJSONReader::read (
        R"([{"controller": 2222222222222222222222222222222222222222226, "parameterltnr": 160, "parameter": -1},)"
        R"( {"controller": 7.9, "parameter": "3"}, {"controller": -1e300, "parameter": 9223372036854775807}])");
    learn->restoreMappings (rows, &first);
    // Values outside the int range end at its limits, 7.9 loses its fraction and the text "3" is
    // read as a number. The parameter -1 is kept as it is.
    EXPECT_EQ (juce::JSON::toString (learn->saveMappings (&first), true),
               R"([{"controller": 2147483647, "parameter": -1}, {"controller": 7, "parameter": 3}, {"controller": -2147483648, "parameter": 2147483647}])");
}

TEST_F (MidiLearnFixture, ARestoreWhileTheTableIsBusyAddsNothingAndASlotCanStillList)
{
    learn->restoreMappings (stored ({ { 20, 0 } }), &first);
    int listed = -1;
    qltest::LogCapture log;
    // The parameter is set under the table's lock (by the live input's timer).
    first.parameter (0).onChange = [&] (float)
    {
        // The timer holds the lock during this call, so the restore gives up with an assertion and
        // adds no row, while listing the table still works.
        learn->restoreMappings (stored ({ { 21, 1 } }), &second);
        listed = learn->getMappingTree().getNumChildren();
    };
    live (20, 127);
    // The hook refers to local variables, so it is removed before they go out of scope.
    first.parameter (0).onChange = nullptr;
    EXPECT_EQ (qlsamplertest::countAssertions (log), 1);
    EXPECT_EQ (listed, 1);
    EXPECT_EQ (learn->getNumMappings(), 1);
}

TEST_F (MidiLearnFixture, LearningFromTheSamplerStreamOnAnotherThreadAnnouncesOnTheMessageThread)
{
    // This unrelated row is needed because an empty table would not queue the sampler's block at
    // all.
    learn->restoreMappings (stored ({ { 127 + 50, 0 } }), &second);   // the table is not empty
    learn->setLearning (true);
    learn->parameterTouched (&first, 3);
    // Drops the notice of the restore above, so that only the learning is counted.
    changes = 0;
    std::vector<std::pair<bool, bool>> learningSeen;   // state, on the message thread
    boost::signals2::scoped_connection shown (learn->learningChanged.connect ([&] (bool on)
    {
        learningSeen.push_back ({ on, juce::MessageManager::getInstance()->isThisTheMessageThread() });
    }));
    bool mappingOnMessageThread = false;
    boost::signals2::scoped_connection mapped (learn->mappingsChanged.connect ([&]
    {
        mappingOnMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
    }));

    std::thread audio ([&] { sampler (8, 127); });
    audio.join();
    // The parameter is set on the other thread before join() returns; the notices arrive later on
    // the message thread and have to be waited for.
    EXPECT_FLOAT_EQ (first.value (3), 1.0f);
    ASSERT_TRUE (qltest::waitUntil ([&] { return changes == 1 && ! learningSeen.empty(); }));
    EXPECT_TRUE (mappingOnMessageThread);
    // Only the end of learning is seen, as its start came before the connection was made.
    EXPECT_EQ (learningSeen, (std::vector<std::pair<bool, bool>> { { false, true } }));
    EXPECT_EQ ((int) learn->saveMappings (&first)[0]["controller"], 127 + 8);
}
}
