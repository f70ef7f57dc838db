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

private:
    StaticInititalizer();

    std::vector<std::pair<juce::Identifier, juce::String>> frameToField;
    std::map<juce::String, juce::String> idToName;
    std::map<juce::String, juce::String> nameToId;
};
