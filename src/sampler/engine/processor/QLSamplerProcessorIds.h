#pragma once

#include "QLJuce.h"

/** What the processor's source files share: the ids its audio-thread rules test, hashed once. */
namespace qlsamplerprocessor
{
struct SamplerIds
{
    const juce::String solo { "layer_solo" }, reverse { "layer_reverse" }, lowNote { "layer_lownote" },
        highNote { "layer_highnote" }, rootNote { "layer_rootnote" }, startOffset { "layer_startoffset" },
        stopOffset { "layer_stopoffset" }, mute { "layer_mute" }, midi { "layer_midi" }, send { "layer_scsnd1" },
        receive { "layer_scrcv1" }, joyX { "layer_joyx" }, joyY { "layer_joyy" }, rndMute { "layer_rndmute" },
        masterFade { "masterfade_vol" }, lfoOneRetrigger { "lfoone_retrigger" }, lfoTwoRetrigger { "lfotwo_retrigger" },
        lfoOneOn { "lfoone_on" }, lfoTwoOn { "lfotwo_on" };
    const int soloHash = solo.hashCode(), reverseHash = reverse.hashCode(), lowHash = lowNote.hashCode(),
              highHash = highNote.hashCode(), rootHash = rootNote.hashCode(), startHash = startOffset.hashCode(),
              stopHash = stopOffset.hashCode(), muteHash = mute.hashCode();
};

inline const SamplerIds& ids()
{
    static const SamplerIds instance;
    return instance;
}

/** A note message whose note and velocity are proper 7-bit data bytes. */
inline bool isPlainNote (const juce::MidiMessage& m) noexcept
{
    return m.getRawDataSize() >= 3 && (m.getRawData()[1] & 0x80) == 0 && (m.getRawData()[2] & 0x80) == 0;
}
}
