/*
 * Drives the monitor with a hand-moved millisecond clock to pin how long a stored message can be
 * read back. A second test checks that parameter lookup by id is exact, an unmatched id giving an
 * entry whose own id is empty.
 */
#include "QLTestSupport.h"

#include "sampler/engine/midi/QLSamplerMidiMonitor.h"
#include "sampler/engine/parameters/QLSamplerValueMappings.h"

namespace
{
TEST (QLSamplerMidiMonitor, AMessageStaysVisibleForThreeSeconds)
{
    juce::int64 now = 1'000'000;
    QLSamplerMidiMonitor monitor;
    // The lambda holds now by reference, so adding to the variable moves the monitor's time
    // without sleeping.
    monitor.setClock ([&] { return now; });
    EXPECT_FALSE (monitor.getLastMessage().isController());

    const auto cc = juce::MidiMessage::controllerEvent (1, 7, 100);
    monitor.store (cc);
    now += 2999;
    const auto seen = monitor.getLastMessage();
    EXPECT_TRUE (seen.isController());
    EXPECT_EQ (seen.getControllerNumber(), 7);
    EXPECT_EQ (seen.getControllerValue(), 100);

    now += 2;   // 3001 ms after it came
    EXPECT_FALSE (monitor.getLastMessage().isController());
}

TEST (FindSamplerParameterInfo, ComparesIdsCaseSensitively)
{
    EXPECT_EQ (findSamplerParameterInfo ("layer_gain").id, "layer_gain");
    EXPECT_EQ (findSamplerParameterInfo ("layer_gain").displayName, "Start Gain");
    EXPECT_TRUE (findSamplerParameterInfo ("Layer_gain").id.empty());
    EXPECT_TRUE (findSamplerParameterInfo ("LAYER_GAIN").id.empty());
}
}
