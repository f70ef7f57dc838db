/*
 * Gives access to a VST 2 plug-in's bank chunk and speaker arrangements. The chunk calls go
 * through JUCE's VSTPluginFormat, while the arrangement query obtains the raw effect pointer from
 * an extensions visitor and calls its dispatcher directly.
 */
#include "QLVST2Host.h"

#include <pluginterfaces/vst2.x/aeffectx.h>

namespace qlvst2
{
bool getBankChunk (juce::AudioPluginInstance& instance, juce::MemoryBlock& chunk)
{
    // Reset first, so a failed call leaves no older bytes; an empty chunk counts as none.
    chunk.reset();
    return juce::VSTPluginFormat::getChunkData (&instance, chunk, false) && chunk.getSize() > 0;
}

bool setBankChunk (juce::AudioPluginInstance& instance, const void* data, int sizeInBytes)
{
    return juce::VSTPluginFormat::setChunkData (&instance, data, sizeInBytes, false);
}

ArrangementResult getSpeakerArrangements (juce::AudioPluginInstance& instance, juce::Array<int>& inputTypes,
                                          juce::Array<int>& outputTypes)
{
    inputTypes.clearQuick();
    outputTypes.clearQuick();

    // JUCE calls visitVSTClient for VST 2 instances, so the pointer stays null for other formats.
    struct Visitor : public juce::ExtensionsVisitor
    {
        void visitVSTClient (const VSTClient& client) override  { effect = static_cast<AEffect*> (client.getAEffectPtr()); }
        AEffect* effect = nullptr;
    } visitor;
    instance.getExtensions (visitor);
    auto* effect = visitor.effect;
    if (effect == nullptr || effect->magic != 0x56737450 || effect->dispatcher == nullptr)
        return ArrangementResult::noHandle;

    // The plug-in points these at its own structures, so they are read here and not freed.
    VstSpeakerArrangement* input = nullptr;
    VstSpeakerArrangement* output = nullptr;
    if (effect->dispatcher (effect, effGetSpeakerArrangement, 0, (t_fstPtrInt) &input, &output, 0.0f) == 0)
        return ArrangementResult::refused;

    // A plug-in reporting more than a VST 2 host can route is read no further than 64 speakers.
    auto read = [] (const VstSpeakerArrangement* arrangement, juce::Array<int>& types)
    {
        if (arrangement == nullptr)
            return;
        // The plug-in's arrangement runs past the eight speakers the struct declares.
        const auto* speakers = arrangement->speakers;
        // A count of -1 reads nothing, and one of 80 reads 64 entries.
        for (int i = 0; i < juce::jlimit (0, 64, (int) arrangement->numChannels); ++i)
            types.add (speakers[i].type);
    };
    read (input, inputTypes);
    read (output, outputTypes);
    return ArrangementResult::reported;
}
}
