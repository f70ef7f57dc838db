#pragma once

#include "QLJuce.h"

#include <boost/shared_ptr.hpp>

class QLCFDictionary;

/*  Translations between ID3 frame identifiers ("TIT2", v2.2 "TT2"), id3lib's frame names
    ("ID3FID_TITLE") and kinds (their enumerator values), and the record's fields. */

/** The id3lib name of a frame identifier; empty for one without a name (also "TMOO", "OWNE", "TDOR"). */
juce::String frameNameFromId (const juce::String& frameId);
/** The id3lib kind (0 to 95) of an exact, case-sensitive name; 0 when there is none. */
int frameKindFromName (const juce::String& name);
/** The record key under which a reader stores a frame: its name with "ID3FID_" made "ID3_";
    empty for a frame without a name. */
const juce::String& id3RecordKeyForFrame (const juce::String& frameId);
/** The number of the frame-kind list's entries (96). */
int numID3FrameKinds();
/** The name of a kind, as the frame-kind list holds it (kind 5 holds no usable name). */
juce::String frameNameOfKind (int kind);
/** Fills the record's fields from a tree of frame texts ("ID3Tags"); a field the record already
    holds is never replaced. */
void fillRecordFromID3Tree (const juce::ValueTree& tree, boost::shared_ptr<QLCFDictionary> record);
