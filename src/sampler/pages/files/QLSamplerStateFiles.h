#pragma once

#include "QLJuce.h"

class QLSamplerAudioProcessor;
class QLSamplerPresetsComponent;
class SamplerPreset;

/**
    The files that carry the sampler's whole state, and the list of recent ones.

    A patch (".fe88") is the engine's serialised SamplerPreset alone; its sounds come back from
    their source files. A preset (".ferrite") is an SQLite file (QLFerriteDatabase) holding that
    message under the row "Test Preset", each sound's field 10 (and 12 for a processed sound's
    unprocessed audio) naming its audio by reference, and beside it one FLAC row per distinct
    reference, so that it restores without the library the sounds came from.

    Saves return a failed result with the reason when anything was not written; the main page
    logs it and shows "Write Error". Message thread.
*/
class QLSamplerStateFiles
{
public:
    /** Encoder and decoder calls of the last write or read (a repeated sound is encoded and
        decoded once). */
    struct Counts
    {
        int references = 0, encodes = 0, decodes = 0;
        /** A write stored the preset row (its audio may still have failed). */
        bool presetStored = false;
    };

    static constexpr const char* presetExtension = ".ferrite";
    static constexpr const char* patchExtension = ".fe88";
    static constexpr int maxRecents = 10;

    /** Writes the engine's state with its audio into the preset file (created when missing; the
        preset row of an earlier save is replaced). A reference that cannot be encoded or stored
        fails the result but the other references are still written. */
    static juce::Result writePresetFile (QLSamplerAudioProcessor& engine, const juce::File& target, Counts* counts = nullptr);

    /** Writes the engine's state bytes through a temporary file that then replaces the target,
        so a failed write keeps the old file. An empty state is refused and writes nothing. */
    static juce::Result writePatchFile (QLSamplerAudioProcessor& engine, const juce::File& target);

    /** Restores the engine from a preset file, its audio read from the file once per reference.
        False, the engine and the file left as they were, when the file holds no preset (empty,
        not SQLite, damaged, no preset table, no "Test Preset" row or one that is no sampler state). */
    static bool readPresetFile (QLSamplerAudioProcessor& engine, const juce::File& file, Counts* counts = nullptr);

    /** Hands the patch file's bytes to the engine; false, the engine left as it was, when the file
        cannot be read, is empty or its bytes are no sampler state. */
    static bool readPatchFile (QLSamplerAudioProcessor& engine, const juce::File& file);

    /** Sets field 10 of every sound of container i to the engine's reference of slot i's sound,
        and field 12 where the sound has unprocessed audio. */
    static void addAudioReferences (SamplerPreset& preset, const QLSamplerAudioProcessor& engine);

    /** Gives the engine the identifier and tags the preset browser knows of an existing target,
        so that a file saved over keeps them. Nothing without a browser or a file. */
    static void carryOverIdentity (QLSamplerAudioProcessor& engine, QLSamplerPresetsComponent* browser, const juce::File& target);

    //==============================================================================
    /** ".fe88" or ".ferrite", in any case. */
    static bool isPatchFile (const juce::File& file);
    static bool isPresetFile (const juce::File& file);
    /** The page's drop filter: no files, or exactly one patch or preset file. */
    static bool acceptsDroppedFiles (const juce::StringArray& files);

    /** Records the file at the top of the recent list as a child of that type ("open" or
        "save") with its "path": an entry with that path moves to the top, a new one is inserted
        there and the list keeps its 10 newest. */
    static void noteRecent (juce::ValueTree recents, const juce::String& type, const juce::File& file);

    /** The library folder ("libraryPath" of the sampler preferences), made when only it is
        missing; else the user is asked for a new one ("Please choose your new ferrite library
        path"), which is stored. An empty File when the user cancels. */
    static juce::File findLibraryFolder (juce::ValueTree ferritePrefs);

    /** The monitor matrix text of a channel selection: the k-th chosen channel b (ascending,
        below 25) maps row b to output k; the other rows map nothing. */
    static juce::String monitorMatrixFor (const juce::BigInteger& channels);
};
