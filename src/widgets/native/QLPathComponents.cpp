#include "widgets/native/QLPathComponents.h"

#include "platform/volumes/QLVolumeTable.h"

juce::String getPathComponents (const juce::File& file)
{
    const auto folder = file.isDirectory() ? file : file.getParentDirectory();
    const auto portable = QLVolumeTable::portableFolderPath (folder.getFullPathName().toStdString());
    return juce::String::fromUTF8 (portable.c_str());
}
