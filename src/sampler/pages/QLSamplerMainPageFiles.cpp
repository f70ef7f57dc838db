#include "sampler/pages/main/QLFerriteMainPage.h"

// The page's file operations and velocity curves. Each is a placeholder that logs and reports
// nothing done until the preset and patch files arrive.

juce::File QLFerriteMainPage::getLibraryFolder()
{
    juce::Logger::writeToLog ("getLibraryFolder: not available yet");
    return {};
}

juce::Result QLFerriteMainPage::savePreset (const juce::File& target)
{
    juce::Logger::writeToLog ("savePreset: not available yet: " + target.getFullPathName());
    return juce::Result::fail ("Preset files cannot be written yet");
}

juce::Result QLFerriteMainPage::savePatch (const juce::File& target)
{
    juce::Logger::writeToLog ("savePatch: not available yet: " + target.getFullPathName());
    return juce::Result::fail ("Patch files cannot be written yet");
}

void QLFerriteMainPage::noteSavedFile (const juce::File& file)
{
    juce::Logger::writeToLog ("noteSavedFile: not available yet: " + file.getFullPathName());
}

void QLFerriteMainPage::openFile (const juce::File& file, bool)
{
    juce::Logger::writeToLog ("openFile: not available yet: " + file.getFullPathName());
}

void QLFerriteMainPage::loadPatchFile (const juce::File& file)
{
    juce::Logger::writeToLog ("loadPatchFile: not available yet: " + file.getFullPathName());
}

void QLFerriteMainPage::loadPresetFile (const juce::File& file)
{
    juce::Logger::writeToLog ("loadPresetFile: not available yet: " + file.getFullPathName());
}

bool QLFerriteMainPage::isInterestedInFileDrag (const juce::StringArray&)
{
    return false;
}

void QLFerriteMainPage::loadFileIntoSlot (const juce::File& file, int)
{
    juce::Logger::writeToLog ("loadFileIntoSlot: not available yet: " + file.getFullPathName());
}

void QLFerriteMainPage::loadFileChannelsIntoSlot (const juce::File& file, const juce::BigInteger&, int)
{
    juce::Logger::writeToLog ("loadFileChannelsIntoSlot: not available yet: " + file.getFullPathName());
}

void QLFerriteMainPage::loadSoundTreeIntoSlot (juce::ValueTree, int)
{
    juce::Logger::writeToLog ("loadSoundTreeIntoSlot: not available yet");
}

void QLFerriteMainPage::removeSlot (int index)
{
    juce::Logger::writeToLog ("removeSlot: not available yet: " + juce::String (index));
}

void QLFerriteMainPage::buildVelocityCurves()
{
    juce::Logger::writeToLog ("buildVelocityCurves: not available yet");
}

void QLFerriteMainPage::applyVelocityCurve (juce::ValueTree)
{
    juce::Logger::writeToLog ("applyVelocityCurve: not available yet");
}
