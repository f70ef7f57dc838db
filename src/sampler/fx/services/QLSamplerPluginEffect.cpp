#include "sampler/fx/services/QLSamplerPluginEffect.h"

QLSamplerPluginEffect::QLSamplerPluginEffect (int n)
    : QLSamplerProcessor (juce::jmax (n, (int) minParameters))
{
    for (int i = 0; i < numParameters; ++i)
        parameters[(size_t) i] = 0.0f;
    parameters[xPosIndex] = parameters[yPosIndex] = -1.0f;
}

void QLSamplerPluginEffect::closeEditor (bool forgetVisibility)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (forgetVisibility)
        setParameter (visibleIndex, 0.0f);
}

void QLSamplerPluginEffect::showEditorIfVisible (juce::Component* parent)
{
    if (getParameter (visibleIndex) > 0.5f)
        attachEditor (parent);
}

void QLSamplerPluginEffect::attachEditor (juce::Component*)
{
    // No plug-in is ever loaded yet, so there is no editor to attach.
}

void QLSamplerPluginEffect::unloadPlugin()
{
    JUCE_ASSERT_MESSAGE_THREAD
    setParameter (xPosIndex, -1.0f);
    setParameter (yPosIndex, -1.0f);
    closeEditor (true);
}

juce::String QLSamplerPluginEffect::loadPlugin (const juce::String& format, const juce::String& uniqueId, juce::Component*)
{
    unloadPlugin();
    juce::Logger::writeToLog ("Opening Sampler Plugin: " + format + " " + uniqueId);
    return "Unable to load plugin";
}
