#pragma once

#include "QLJuce.h"

#include <utility>
#include <vector>

/** The ID3 tables, built once per process and read without locks afterwards: which frame fills
    which record field (in the order that decides between frames naming the same field), and the
    pairs of id3lib frame names and frame identifiers. Used through the functions of ID3Interface. */
class StaticInititalizer : public juce::DeletedAtShutdown
{
public:
    static StaticInititalizer* getInstance();
    ~StaticInititalizer() override;

    /** (frame identifier, record key), in the order fillRecordFromID3Tree consults them; the
        identifiers made once, for the frame trees' properties. */
    const std::vector<std::pair<juce::Identifier, juce::String>>& getFrameToField() const noexcept  { return frameToField; }

    /** The id3lib name of a frame identifier; empty when the table holds none. */
    juce::String nameForId (const juce::String& frameId) const;
    /** The frame identifier of an id3lib name; empty when the table holds none. */
    juce::String idForName (const juce::String& name) const;
    /** The record key of a frame identifier (its id3lib name with "ID3_" for "ID3FID_"), the
        table's own string: every reading thread asks, and a copy of it would count references
        to a string they all share. Empty when the table holds none. */
    const juce::String& recordKeyForId (const juce::String& frameId) const;

private:
    StaticInititalizer();

    std::vector<std::pair<juce::Identifier, juce::String>> frameToField;
    std::map<juce::String, juce::String> idToName;
    std::map<juce::String, juce::String> nameToId;
    std::map<juce::String, juce::String> idToRecordKey;
};
