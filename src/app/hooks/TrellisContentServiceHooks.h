#pragma once

#include "QLJuce.h"

#include "controller/loadedsound/playerAttributes.h"

#include <boost/shared_ptr.hpp>
#include <boost/signals2/connection.hpp>
#include <functional>

class FilepathComponentListener;
class QLCFDictionary;
class QLDatabaseController;

/**
    The controller operations behind the main content's control and service callbacks (the
    facet and summary panels, playlists, the database signals, the spotting panel, the overview's
    marker and sampler signals, the recorder and the path display). The controller sits in a
    library above the content, so it fills these in when it installs its program hooks; tests
    fill them with stand-ins. An empty hook makes its callback do nothing (a query answers
    empty).
*/
struct TrellisContentServiceHooks
{
    /** The record ids of the selected result rows; null when none is selected or no database
        is open. */
    std::function<boost::shared_ptr<juce::BigInteger>()> selectedRecIDs;
    /** Connects a receiver to the controller's database-replaced announcement (the current
        database was reloaded in place). */
    std::function<boost::signals2::connection (std::function<void (QLDatabaseController*)>)> connectDatabaseReplaced;
    /** Rebuilds the summary tab from the current results. */
    std::function<void()> refreshSummary;

    // The spotting panel.
    /** The library record of a spot item (by its UMID, else its source file); null for none. */
    std::function<boost::shared_ptr<QLCFDictionary> (juce::ValueTree item)> recordForSpotItem;
    /** Where a spot item's stored source path is read now: the file, its relinked file, or empty. */
    std::function<juce::String (const juce::String& storedPath)> sourcePathForSpotItem;
    std::function<void()> reloadDatabase;
    /** The spotting panel's swap toggle: the spot folder into the browser, or back. */
    std::function<void()> toggleSpotDatabase;
    std::function<void()> stopPlayback;
    /** Loads a sound chosen in the spotting panel or the transfer history and plays it from its
        in point; an empty sound loads nothing. */
    std::function<void (const playerAttributes&)> playChosenItem;
    /** The controller's monitor matrix as text, empty when none. */
    std::function<juce::String()> monitorMatrix;
    /** The controller's pitch ratio. */
    std::function<float()> pitchRatio;

    // The overview's strip and markers.
    std::function<void (juce::ValueTree markers)> writeMarkers;
    /** Loads the loaded sound's sampler properties ("_ferriteProps"). */
    std::function<void()> loadSamplerProps;
    /** Loads the loaded sound's sampler preset into slot 1. */
    std::function<void()> loadSamplerPreset;
    /** Recalls the plug-in rack stored with the loaded sound. */
    std::function<void()> recallRack;

    /** The recorder's settings tree, which the REC button drives; invalid without one. */
    std::function<juce::ValueTree()> recorderSettings;
    /** Who takes the clicks on the transfer path display; null for none. */
    std::function<FilepathComponentListener*()> pathListener;

    static TrellisContentServiceHooks& get();
};
