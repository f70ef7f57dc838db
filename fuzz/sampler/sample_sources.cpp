// The sounds a sampler preset names, as they are read whole into memory: a preset store's sample
// blob (QLFerriteDatabase::loadSampleData; the store is made once, the input stored as the one
// sample's data each run) and a file of the preset's samples folder (QLSlotAudioFile::read).
// The first byte picks the site (bit 0) and, for a file, its name (bits 1 and 2: .wav, .aif,
// .flac or .mp3).
#include "FuzzSupport.h"

#include "sampler/engine/slot/QLSlotAudioFile.h"
#include "sampler/presets/store/QLFerriteDatabase.h"

#include <boost/make_shared.hpp>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    qlfuzz::silenceLogging();
    const qlfuzz::Split input (data, size);

    if ((input.selector & 1) != 0)
    {
        static const char* const names[] = { "sound.wav", "sound.aif", "sound.flac", "sound.mp3" };
        QLSlotAudioFile::read (qlfuzz::scratchFile ("sample_sources", names[(input.selector >> 1) & 3], input.bytes, input.length));
        return 0;
    }

    static QLFerriteDatabase store (qlfuzz::scratchFolder ("sample_sources"), "samples.ferrite");
    static const int presetId = store.storePreset (QLFerriteDatabase::presetRowName, boost::make_shared<juce::MemoryBlock> ("preset", 6));
    if (input.length == 0)
        return 0;
    store.storeSampleData (presetId, "fuzz", boost::make_shared<juce::MemoryBlock> (input.bytes, input.length));
    store.loadSampleData ("fuzz");
    return 0;
}
