#pragma once

#include "QLJuce.h"

#include <functional>

/** The "Playlists" page of the left panel: the playlists of the open database (a tree of
    "playlist" children with "recid" and "name"). Records dropped on a playlist and a playlist
    picked are reported through the two callbacks, which the main content sets. */
class QLPlaylistComponent : public juce::Component
{
public:
    QLPlaylistComponent() = default;

    /** Shows a database's playlist tree (an invalid tree shows none). */
    void setPlaylistTree (const juce::ValueTree& tree);
    juce::ValueTree getPlaylistTree() const  { return playlists; }

    std::function<void (const juce::ValueTree& playlist, const juce::var& records)> recordsDropped;
    std::function<void (const juce::ValueTree& playlist)> playlistSelected;

    void paint (juce::Graphics&) override;

private:
    juce::ValueTree playlists;

    JUCE_DECLARE_NON_COPYABLE (QLPlaylistComponent)
};
