/*
 * Exercises the store that maps MIDI controllers and on-screen controls to processor parameters,
 * using two dummy processors with three parameters each. Mappings come in as stored rows, through
 * direct control assignment or by arming a controller and touching a parameter, and are read back
 * as a tree or as rows for one processor. The store is shared by the whole process, so the fixture
 * removes its own processors after each test. A counter on mappingsChanged shows how often the
 * store notifies.
 */
#include "QLTestSupport.h"

#include "foundation/audio/QLPlainAudioProcessor.h"
#include "sampler/engine/services/QLMidiLearn.h"

namespace
{
// Handles no audio. Its parameters "Param 0" to "Param 2" run from 0 to 1 and start at 0, so a
// controller that reaches one of them shows in its value.
class QLLearnTestProcessor : public QLPlainAudioProcessor
{
public:
    explicit QLLearnTestProcessor (juce::String processorName) : name (std::move (processorName))
    {
        for (int i = 0; i < 3; ++i)
            addParameter (new juce::AudioParameterFloat (juce::ParameterID ("p" + juce::String (i), 1),
                                                         "Param " + juce::String (i), 0.0f, 1.0f, 0.0f));
    }
    const juce::String getName() const override  { return name; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    const juce::String name;
};

/** Leaves the process-wide store as it found it (empty) whatever a test does. */
struct MidiLearnFixture : public ::testing::Test
{
    QLMidiLearn::Ptr learn { QLMidiLearn::getInstance() };
    QLLearnTestProcessor first { "first" }, second { "second" };
    int changes = 0;
    // Declared after the counter, so it disconnects before the counter goes.
    boost::signals2::scoped_connection counting { learn->mappingsChanged.connect ([this] { ++changes; }) };

    ~MidiLearnFixture() override
    {
        // The store refers to processors by address, and these two are destroyed right after this
        // body.
        learn->forgetInstance (&first);
        learn->forgetInstance (&second);
    }

    // Builds rows of the shape restoreInstanceMappings reads. The objects are reference counted
    // and belong to the var that wraps them, so nothing has to be deleted.
    static juce::var stored (std::initializer_list<std::pair<int, int>> rows)
    {
        juce::Array<juce::var> list;
        for (auto [controller, parameter] : rows)
        {
            auto* row = new juce::DynamicObject();
            row->setProperty ("controller", controller);
            row->setProperty ("parameter", parameter);
            list.add (juce::var (row));
        }
        return list;
    }
};

TEST_F (MidiLearnFixture, AssignmentTreeListsItemsInInsertionOrderAndIsInvalidWhenEmpty)
{
    EXPECT_FALSE (learn->getAssignmentTree().isValid());

    learn->restoreInstanceMappings (stored ({ { 7, 2 }, { 1, 0 } }), &first);
    learn->assignControl (&second, 3, 1);

    const auto tree = learn->getAssignmentTree();
    ASSERT_TRUE (tree.hasType ("tree"));
    ASSERT_EQ (tree.getNumChildren(), 3);
    const auto item = tree.getChild (0);
    EXPECT_TRUE (item.hasType ("item"));
    EXPECT_EQ ((int) item["cc"], 7);
    EXPECT_EQ (item["plug"].toString(), "first");
    // The tree carries the processor's address as an integer, which findInstance turns back into
    // the processor.
    EXPECT_EQ ((juce::int64) item["ptr"], (juce::int64) (juce::pointer_sized_int) &first);
    EXPECT_EQ ((int) item["param"], 2);
    EXPECT_EQ (item["name"].toString(), "Param 2");
    EXPECT_EQ ((int) tree.getChild (1)["cc"], 1);
    // Controls share the "cc" property with controllers but are listed from 128 up, so control 3
    // appears as 131.
    EXPECT_EQ ((int) tree.getChild (2)["cc"], 128 + 3);
    EXPECT_EQ (tree.getChild (2)["plug"].toString(), "second");
    // The restore of two rows counts once and the assignment once.
    EXPECT_EQ (changes, 2);
}

TEST_F (MidiLearnFixture, ForgettingOneProcessorKeepsTheOthersInOrder)
{
    learn->restoreInstanceMappings (stored ({ { 5, 0 } }), &second);
    learn->restoreInstanceMappings (stored ({ { 6, 1 } }), &first);
    // Restoring adds to what the processor already has: its row for controller 5 stays in front of
    // 2 and 9.
    learn->restoreInstanceMappings (stored ({ { 2, 2 }, { 9, 0 } }), &second);

    learn->forgetInstance (&first);
    const auto tree = learn->getAssignmentTree();
    ASSERT_EQ (tree.getNumChildren(), 3);
    EXPECT_EQ ((int) tree.getChild (0)["cc"], 5);
    EXPECT_EQ ((int) tree.getChild (1)["cc"], 2);
    EXPECT_EQ ((int) tree.getChild (2)["cc"], 9);
    EXPECT_EQ (learn->findInstance ((juce::int64) (juce::pointer_sized_int) &first), nullptr);
    EXPECT_EQ (learn->findInstance ((juce::int64) (juce::pointer_sized_int) &second), &second);

    learn->forgetInstance (nullptr);   // only notifies
    // Three restores and two calls of forgetInstance make five.
    EXPECT_EQ (changes, 5);
}

TEST_F (MidiLearnFixture, InstanceMappingsRoundTripAndSkipMalformedRows)
{
    // A processor without mappings gives a void value, not an empty list.
    EXPECT_TRUE (learn->getInstanceMappings (&first).isVoid());
    EXPECT_TRUE (learn->getInstanceMappings (nullptr).isVoid());

    auto rows = stored ({ { 11, 1 }, { 12, 2 } });
    rows.append (juce::var ("not an object"));
    auto* half = new juce::DynamicObject();
    // This row has no "parameter" and is skipped, as is the string before it, while the two
    // complete rows are still taken.
    half->setProperty ("controller", 13);
    rows.append (juce::var (half));
    learn->restoreInstanceMappings (rows, &first);
    learn->restoreInstanceMappings (juce::var ("not a list"), &first);
    learn->restoreInstanceMappings (stored ({ { 14, 0 } }), nullptr);

    const auto mappings = learn->getInstanceMappings (&first);
    ASSERT_TRUE (mappings.isArray());
    ASSERT_EQ (mappings.size(), 2);
    EXPECT_EQ ((int) mappings[0]["controller"], 11);
    EXPECT_EQ ((int) mappings[0]["parameter"], 1);
    EXPECT_EQ ((int) mappings[1]["controller"], 12);
    EXPECT_EQ (learn->getNumMappings(), 2);
    EXPECT_EQ (changes, 3);   // every call notifies, even one that adds nothing
}

TEST_F (MidiLearnFixture, ControlAssignmentsReplaceTheirParameterAndGoByControl)
{
    learn->assignControl (&first, 0, 1);
    learn->assignControl (&second, 0, 1);    // the same control and parameter: replaces
    learn->assignControl (&second, 0, 2);
    learn->assignControl (&first, 1, 1);
    auto tree = learn->getAssignmentTree();
    // Four calls leave three entries, since the second took the place of the first: control 0 to
    // parameters 1 and 2 of the second processor, and control 1 to parameter 1 of the first.
    ASSERT_EQ (tree.getNumChildren(), 3);
    EXPECT_EQ (tree.getChild (0)["plug"].toString(), "second");

    // The assignment of control 0 to parameter 2 belongs to the second processor, yet it goes
    // although the first is passed: control and parameter decide.
    learn->removeControlAssignment (&first, 0, 2);
    EXPECT_EQ (learn->getAssignmentTree().getNumChildren(), 2);
    learn->removeControlAssignments (1);
    tree = learn->getAssignmentTree();
    ASSERT_EQ (tree.getNumChildren(), 1);
    // What is left is control 0, listed as 128 + 0.
    EXPECT_EQ ((int) tree.getChild (0)["cc"], 128);
}

TEST_F (MidiLearnFixture, ArmedLearnTakesTheTouchedParameterAndQueuedControllersReachIt)
{
    std::vector<bool> states;
    boost::signals2::scoped_connection shown (learn->learningChanged.connect ([&] (bool on) { states.push_back (on); }));
    learn->setLearningMode (true);
    learn->toggleLearning();
    // Toggling right after switching on switches off again, and each step is announced once.
    EXPECT_EQ (states, (std::vector<bool> { true, false }));

    learn->parameterTouched (&first, 0);   // nothing armed: only recorded
    EXPECT_EQ (learn->getLastTouched().processor, &first);
    EXPECT_EQ (learn->getNumMappings(), 0);

    // Gives the controller an owner first, so that learning has an earlier assignment to remove.
    learn->restoreInstanceMappings (stored ({ { 20 + 127, 0 } }), &second);
    learn->armController (20 + 127);
    EXPECT_TRUE (learn->isWaitingForParameter());
    // The touch completes the armed learn: the controller now belongs to parameter 2 of the first
    // processor, and the waiting ends.
    learn->parameterTouched (&first, 2);
    EXPECT_FALSE (learn->isWaitingForParameter());
    ASSERT_EQ (learn->getNumMappings(), 1);   // the controller's earlier assignment went
    EXPECT_EQ ((int) learn->getInstanceMappings (&first)[0]["parameter"], 2);

    learn->beginListening();
    // Controller 20 of this message is looked up as 20 + 127 = 147, the number armed above. The
    // message is only queued here and takes effect in applyPendingControllers().
    learn->queueLiveMessage (juce::MidiMessage::controllerEvent (1, 20, 127));
    learn->applyPendingControllers();
    // The controller value 127 is the top of its range and becomes 1.0. The second processor's
    // parameter stays at 0, since its mapping is gone.
    EXPECT_FLOAT_EQ (first.getParameters()[2]->getValue(), 1.0f);
    EXPECT_FLOAT_EQ (second.getParameters()[0]->getValue(), 0.0f);
}
}
