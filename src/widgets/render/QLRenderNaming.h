#pragma once

#include "QLJuce.h"

#include <boost/shared_ptr.hpp>

class QLCFDictionary;

/*  What the sampler does with a sound it has just rendered, after the naming panel's settings in
    ferritePrefs: the metadata presets written into the render's record, and the render (with
    its stems) renamed after the current preset or the base name. Message thread only. */

/** Stores the "value" of every preset of ferritePrefs "metadata" whose "valid" and "state" are
    not false under its "src" key in the record; nothing without a record or presets. */
void applyRecordingMetadata (boost::shared_ptr<QLCFDictionary> record);

/** Renames the render after the preset's file name ("usePreset" with "presetPath") or else
    "baseName", numbered "-1", "-2"... while taken, and moves its stems in the "STEMS" folder
    beside it ("<old>-stem..." becomes "<new>-stem..."). The name is made a legal file name
    first, so it never leaves the render's folder, and no move replaces an existing file.
    Answers the render's file afterwards: the given one when there is no name, no such file or
    the move failed. */
juce::File findStemFiles (const juce::File& render);
