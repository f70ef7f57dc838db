#pragma once

#include "QLJuce.h"

/**
    Writes a REAPER project (".rpp") that places sounds on tracks: one track per sampler layer,
    one item per sound with its offset in the source, length, play rate, gain, position and
    reversal. The project is built as a ValueTree ("REAPER_PROJECT" > "tracks" > "track" >
    "item"), then rendered as text. It does not talk to REAPER.

    Names are written with line breaks turned into blanks, and an item whose source path holds a
    double quote or a line break is left out (and logged): either would end its line early and
    could add lines of its own to the project.
*/
struct QLReaperProjRender
{
    static juce::ValueTree writeProject (int sampleRate);
    static juce::ValueTree addTrack (juce::ValueTree project, const juce::String& name);
    /** inFraction/outFraction: the region within the file (outFraction 0: the end);
        startOffset/stopOffset: the played part within the region (fractions of it). */
    static juce::ValueTree buildTracks (juce::ValueTree track, const juce::File& source, float inFraction,
                                        float outFraction, float startOffset, float stopOffset, float pitchRatio,
                                        float semitones);
    /** The project text, newlines as CR LF. */
    static juce::String render (const juce::ValueTree& project);
    /** Replaces the file with the rendered text (UTF-8 without a byte-order mark). */
    static bool writeToFile (const juce::ValueTree& project, const juce::File& file);
};
