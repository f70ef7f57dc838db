// The tags that preset files carry (Sampler preset fields 11 and 12): the first byte chooses
// what the rest is.
//  0: serialised SamplerPreset bytes (a ".fe88" patch): the tags are read, written back with a
//     fixed tag object and read again; whatever the bytes hold, a message that takes the tags
//     gives them back with the uuid it was given, and one that does not parse takes nothing.
//  1: a whole ".ferrite" file (an SQLite database of any schema): opened by the preset store,
//     its tags read and written, its preset and a sample loaded.
#include "FuzzSupport.h"

#include "sampler/presets/store/QLFerriteDatabase.h"
#include "sampler/presets/tags/QLSamplerTagUtils.h"

namespace
{
juce::var fuzzTags()
{
    auto* object = new juce::DynamicObject();
    object->setProperty ("Category", "AIRCRAFT>JETS");
    object->setProperty ("Mood", "dark");
    return juce::var (object);
}

void fuzzPresetBytes (const uint8_t* data, size_t size)
{
    juce::String uuid;
    QLSamplerTagUtils::readTagsFromPresetData (data, size, uuid);

    juce::String written;
    const auto bytes = QLSamplerTagUtils::writeTagsIntoPresetData (data, size, fuzzTags(), written);
    if (bytes == nullptr)
        return;

    juce::String back;
    const auto tags = QLSamplerTagUtils::readTagsFromPresetData (bytes->getData(), bytes->getSize(), back);
    if (back != written || written.length() == 0 || tags["Category"].toString() != "AIRCRAFT>JETS")
        std::abort();
}

void fuzzPresetFile (const uint8_t* data, size_t size)
{
    // In the target's scratch folder, which goes with the process.
    const auto file = qlfuzz::scratchFile ("preset_tags", "fuzz.ferrite", data, size);
    const auto folder = file.getParentDirectory();

    juce::String uuid;
    QLSamplerTagUtils::readTagsFromPresetFile (file, uuid);
    QLSamplerTagUtils::writeTagsToPresetFile (file, fuzzTags(), uuid);
    {
        QLFerriteDatabase store (folder, file.getFileName());
        store.loadPreset (QLFerriteDatabase::presetRowName);
        store.loadSampleData ("1a2b3c");
    }
    file.deleteFile();
}
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    qlfuzz::silenceLogging();
    if (size == 0)
        return 0;

    if (data[0] == 1)
        fuzzPresetFile (data + 1, size - 1);
    else
        fuzzPresetBytes (data + 1, size - 1);
    return 0;
}
