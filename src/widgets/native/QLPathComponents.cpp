/*
 * Reduces a file to its folder, then turns that folder's full path into the portable form through
 * UTF-8 text.
 */
#include "widgets/native/QLPathComponents.h"

#include "platform/volumes/QLVolumeTable.h"
#include "platform/text/QLUTF8Text.h"

juce::String getPathComponents (const juce::File& file)
{
    // A path that does not exist counts as a file, so its parent is used.
    return getFolderPathComponents (file.isDirectory() ? file : file.getParentDirectory());
}

juce::String getFolderPathComponents (const juce::File& folder)
{
    const auto portable = QLVolumeTable::portableFolderPath (folder.getFullPathName().toStdString());
    return QLUTF8Text::toString (portable.c_str());
}
