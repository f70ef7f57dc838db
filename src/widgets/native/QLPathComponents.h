#pragma once

#include "QLJuce.h"

/** The portable folder path that records store as Pathname: for a file its folder, for a folder
    the folder itself, as "/Volumes/" + the volume's label (its serial number as signed decimal
    text when the label is empty) + "/" + the folders from the volume root down; a volume's root
    folder gives "/Volumes/" and the label alone. Folders on the start-up volume and other fixed
    mounts are given as they stand (see platform/volumes/QLVolumeTable.h). */
juce::String getPathComponents (const juce::File& file);

/** getPathComponents of a path known to be a folder, without asking the file system what it is. */
juce::String getFolderPathComponents (const juce::File& folder);
