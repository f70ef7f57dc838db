#include "app/preferences/QLApplication.h"

#include "platform/files/RegularFileRead.h"
#include "platform/system/QLSystemFolders.h"
#include "search/documents/QLMetatagTree.h"

// The default keys of every preference tree. They run once per start, after the stored trees and
// the Lua preference tables and before the facility preferences; nothing listens yet, so none of
// this is written to the preferences file until something in a tree changes.

namespace
{
struct QLDefaultKey
{
    const char* key;
    juce::var value;
    bool everyStart;
};

void applyDefaultKeys (juce::ValueTree& tree, std::initializer_list<QLDefaultKey> keys)
{
    for (auto& entry : keys)
        QLApplication::setPropertyIfMissing (tree, entry.key, entry.value, entry.everyStart);
}

// The user's documents folder, or the home folder where an account has none: the default
// transfer path must be a folder that exists, or the first transfer is refused.
juce::String documentsPath()
{
    return QLSystemFolders::existingUserFolder (juce::File::userDocumentsDirectory).getFullPathName();
}

// Single-precision 0.8 and 0.01 as they were always stored.
const double defaultAuditionVolume = (double) 0.8f;
const double defaultAuditionFadeOut = (double) 0.01f;
}

void QLApplication::setPropertyIfMissing (juce::ValueTree& tree, const juce::Identifier& key, const juce::var& value, bool force)
{
    if (force || ! tree.hasProperty (key))
        tree.setProperty (key, value, nullptr);
}

void QLApplication::setDefaults()
{
    const juce::var yes (true), no (false);
    // Looked up once: the documents folder is read from the desktop's folder settings file.
    const auto documents = documentsPath();

    applyDefaultKeys (valuePrefs, {
        { "bitDepth", 16, false }, { "sampleRate", 48000, false }, { "daw", "Pro Tools", false },
        { "referenceOriginal", no, false }, { "fileType", "wav", false }, { "interleaved", yes, false },
        { "filenameLimit", 31, false }, { "useIXMLChannelNames", no, false }, { "xferPath", documents, false },
        { "auditionVolume", defaultAuditionVolume, false }, { "filenameScheme", "<Filename:1>", false },
        { "regionNameScheme", "<Filename:1>", false }, { "sumToMono", no, false }, { "buildFolderStructure", no, false },
        { "useMonoExtension", yes, false }, { "checkIllegals", yes, false }, { "spotIntoStreams", yes, false },
        { "autodetectSession", yes, false }, { "spotOntoTrack", yes, false }, { "activateDAW", yes, false },
        { "spotAsRegion", no, false }, { "handleSize", 0.0, false }, { "autoFadeOut", 0.0, false },
        { "alteredTag", "MOD", false }, { "alteredPosition", "2", false }, { "embedMetadataOnXfers", yes, false },
        { "logScans", no, false }, { "scanOption", 0, false }, { "crashToStereo", yes, false },
        { "selectionTimerPeriod", 10, false }, { "clearPlayHistoryOnLaunch", 1, false },
        { "clearMarkHistoryOnLaunch", 0, false }, { "discardChangeOnFocusLost", 1, false },
        { "drawBackgroundTexture", 1, false }, { "wildcardSearch", 1, false }, { "xferOption", 0, true },
        { "allowScripting", no, true }, { "vstTail", 1.0, false }, { "decodeMS", yes, false } });

    applyDefaultKeys (ferritePrefs, {
        { "writeStems", no, false }, { "bitDepth", 24, false }, { "sampleRate", 48000, false },
        { "interleaved", yes, false }, { "fileType", "wav", false }, { "filenameScheme", "FE88_<Filename:1>", false },
        { "daw", "ProTools", false }, { "filenameLimit", 31, false }, { "checkIllegals", yes, false },
        { "xferOption", 0, false }, { "embedMetadataOnXfers", yes, false }, { "processThruPlugins", yes, false },
        { "followMainPrefs", no, false }, { "useSourceRateDepth", no, false }, { "drawPositionLines", yes, false },
        { "libraryPath", supportFolder.getChildFile ("Ferrite").getFullPathName(), false } });
    ferritePrefs.getOrCreateChildWithName ("controllers", nullptr);

    if (! displayPrefs.getChildWithName ("filterBrowserFields").isValid())
    {
        juce::ValueTree fields ("filterBrowserFields");
        fields.setProperty ("filter0", "Artist", nullptr);
        fields.setProperty ("filter1", "CDTitle", nullptr);
        fields.setProperty ("filter2", "Category", nullptr);
        displayPrefs.appendChild (fields, nullptr);
    }

    applyDefaultKeys (extraPrefs, {
        { "auditionFadeOut", defaultAuditionFadeOut, false }, { "rescanBehavior", 1, false },
        { "scanIntoFolders", yes, false }, { "visualizePlayHistory", yes, false }, { "preciseDuration", yes, false },
        { "identAudioLevel", -40, false }, { "identSilenceLevel", -80, false }, { "identAudioDuration", 0.2, false },
        { "identSilenceDuration", 0.2, false }, { "helpVisible", yes, false }, { "viewSpectrum", no, true },
        { "skipsilence", yes, false } });

    auto naming = extraPrefs.getOrCreateChildWithName ("namingpresets", nullptr);

    if (naming.getNumChildren() == 0)
    {
        const char* const presets[][2] = {
            { "Filename", "<Filename:1>" },
            { "Description & Category", "<Description:2>_<Category:1>" },
            { "Description(TitleCase(WordCaps), remove spaces)", "<Description:wc:ns:1>" },
            { "Description & Source", "<Description:2>_<Source:1>" },
            { "Filename with Pitch", "<Filename:1>_<Pitch:1>" } };

        for (auto& preset : presets)
        {
            juce::ValueTree item ("item");
            item.setProperty ("name", preset[0], nullptr);
            item.setProperty ("value", preset[1], nullptr);
            naming.appendChild (item, nullptr);
        }
    }

    auto overview = extraPrefs.getOrCreateChildWithName ("ovPrefs", nullptr);
    applyDefaultKeys (overview, {
        { "viewArtwork", yes, false }, { "viewTimeline", yes, false }, { "viewIdentMarkers", yes, false },
        { "viewTrackLabels", yes, false }, { "viewExtraControls", yes, false }, { "viewMarkers", yes, false },
        { "waveformDrag", yes, false }, { "zoomLevel", 5.0, false }, { "maxDurationToView", -1.0, false },
        { "verticalZoom", 1.0, true } });

    applyDefaultKeys (colours, {
        { "mainWinBGColor", "FF30373A", false }, { "controlTextColor", "FFFFFFFF", false },
        { "playedColor", "FFCCAC4D", false }, { "textSelectionColor", "FF605555", false },
        { "waveColor", "FFA3A3A3", false }, { "waveBGColor", "FF191919", false },
        { "mdPanelBGColor", "FF2B2B2B", false }, { "mdPanelLabelColor", "FFDFB934", false },
        { "summaryBGColor", "FF333333", false }, { "summaryTextColor", "FFDEDEDE", false },
        { "tableScrollbarColour", "ff343434", false }, { "selectionColor", "ff2f6089", false },
        { "waveSelectionColor", "ff2f6089", false }, { "bgColor", "ff000000", false },
        { "tableBGColor", "FF212D32", false }, { "tableFontColor", "fff4f4f4", false },
        { "tableGridColor", "FF363B44", false }, { "highlightedTextColor", "ffaaaaaa", false },
        { "identColor", "ff9e938b", false }, { "mdPanelScrollbarColor", "ff5c5c70", false },
        { "mdPanelTextColor", "fffcfcfc", false }, { "spottingBGColor", "FF1D293D", false },
        { "spottingTextColor", "FFD7D7D7", false }, { "spottingSelectionColor", "FFA0A4E6", false },
        { "spottingScrollColor", "FF7275A4", false }, { "toolbarBGColor", "FF333333", false },
        { "toolbarIconColor", "FFF3F3BC", false }, { "toolbarTextColor", "ffeeeeee", false },
        { "fbBackgroundColour", "FF090325", false }, { "fbTextColour", "ffeeeeee", false },
        { "fbSelectionColour", "FF787878", false }, { "fbOutlineColour", "FF515151", false },
        { "fbHeadingColour", "FFececec", false }, { "fbScrollbarColour", "FF7D7D7D", false } });

    auto mini = v5Prefs.getOrCreateChildWithName ("mini", nullptr);
    applyDefaultKeys (mini, { { "waveformColour", "ffd3d3d3", false }, { "width", "100", false }, { "height", "50", false } });
    auto upload = v5Prefs.getOrCreateChildWithName ("uploadPrefs", nullptr);
    applyDefaultKeys (upload, { { "flac", yes, false }, { "hogCPU", yes, false } });

    applyDefaultKeys (v5Prefs, {
        { "filterArtwork", yes, false }, { "tableWordWrap", no, false }, { "tableRowHeight", 15.0, false },
        { "tableFontSize", 12.0, false }, { "tableFont", "<Sans-Serif>", false }, { "altRowColors", no, false },
        { "automarkColumn", no, false }, { "artworkColumn", no, false }, { "resetPitch", no, false },
        { "clearTermsOnLock", no, false }, { "displayAllOnLocalDBChange", yes, false },
        { "persistantAuditionVolume", no, false }, { "autoLock", yes, true }, { "autoPlay", no, false },
        { "dirserviceip", "192.168.1.10", false }, { "dirserviceport", "4001", false }, { "useBonjour", yes, false },
        { "useS3", no, false }, { "useHTTP", no, false }, { "httpurl", "http://127.0.0.1/", false },
        { "checkhttp", yes, false }, { "defaultDB", "Quillon_DB", false }, { "autodetect", yes, false },
        { "useLibraryWeighting", yes, false }, { "dspimages", yes, false }, { "spectrumColour", 1, false },
        { "recallRackState", yes, false }, { "typeahead", yes, false }, { "typeaheadtabledata", yes, false },
        { "typeaheadmetatag", yes, false }, { "typeaheaducs", yes, false }, { "ucslang", "Category", false },
        { "ucszoom", 1.0, false }, { "checkDupes", yes, true }, { "sqllimit", 100000, false },
        { "tooltipTime", 2.5, false }, { "scanGeo", no, false }, { "scanShootDate", yes, false },
        { "embedGeo", no, false }, { "cantarMode", no, false }, { "flacInterop", yes, false },
        { "commitRegions", no, false }, { "httpserver", no, false }, { "autosuggest", yes, false },
        { "mdpanelfollowfieldorder", yes, false }, { "addHTTPParams", yes, false }, { "spotfloating", yes, false },
        { "checkForUpdate", yes, false }, { "unifyDSPWindows", no, false }, { "skipSilenceAudioLevel", -85.0, false },
        { "autoSpin", no, false }, { "eToEdit", yes, false }, { "leftSummaryOnTextChange", no, true },
        { "rewireAuditionThruCentre", no, false }, { "filenameSearch", no, false }, { "useAuditionLevel", yes, false },
        { "useThesaurus", no, false } });

    auto screenset = v5Prefs.getOrCreateChildWithName ("currentscreenset", nullptr);

    if (screenset.getNumChildren() == 0)
        for (auto* field : { "Filename", "Description", "Source", "Duration", "Category" })
        {
            juce::ValueTree column ("column");
            column.setProperty ("field", field, nullptr);
            column.setProperty ("width", juce::String (field) == "Description" ? 800 : 100, nullptr);
            screenset.appendChild (column, nullptr);
        }

    auto metatags = temp.getOrCreateChildWithName ("metatags", nullptr);
    auto metatagFile = supportFolder.getChildFile ("metatags.json");

    if (metatagFile.existsAsFile())
    {
        juce::String text;
        if (qlfiles::readStartText (metatagFile, qlfiles::maxSettingsFileBytes, text, qlfiles::WhenTooLarge::setAside)
                == qlfiles::ReadOutcome::read
            && ! metatagsFromJSON (text, metatags))
            juce::Logger::writeToLog ("Unable to parse metatags");
    }

    auto composite = v5Prefs.getOrCreateChildWithName ("composite", nullptr);
    applyDefaultKeys (composite, {
        { "filenameScheme", "<Filename:1>", false }, { "fileType", "wav", false }, { "xferPath", documents, false },
        { "filenameLimit", 62, false }, { "spacing", 0.2, false }, { "active", "m", false } });
}
