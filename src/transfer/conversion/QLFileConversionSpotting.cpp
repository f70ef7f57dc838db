/*
 * Places the files of a finished transfer into an audio workstation through a spotter, and reports
 * how long the placed sound is. Each path in transferredFiles is paired with the channel label in
 * its name, then scanned, given a region name, trimmed by the handles, handed to the spotter, and
 * recorded in the log and metrics. The helpers at the top work on names alone. The list must
 * already be filled, as the write methods of the same class do, and its order matters because a
 * file's index becomes its track or stream number. The length members describe the last readable
 * file.
 */
#include "transfer/conversion/QLFileConversion.h"

#include "foundation/files/NamingExpression.h"
#include "foundation/values/QLCFDictionary.h"
#include "network/metrics/QLMetrics.h"
#include "scanning/gateway/QLAudioScanner.h"
#include "spotting/connectors/QLDAWSpot.h"
#include "transfer/conversion/NamingScheme.h"

#include <algorithm>

namespace
{
/** The channel label of a split file: the text between the last two dots of its name when both
    lie within its last nine characters ("Door Slam.L.wav" -> "L"). */
juce::String spottingChannelLabel (const juce::String& path)
{
    // A path without a slash comes through whole, so bare names work too.
    const auto name = path.fromLastOccurrenceOf ("/", false, false);
    const int last = name.lastIndexOfChar ('.');
    if (last < 0)
        return {};
    const int previous = name.substring (0, last).lastIndexOfChar ('.');
    // The window just fits ".LFE.flac", which is nine characters. In "Take 1.5 Long Name.wav" the
    // earlier dot is at 6, before 22 - 9 = 13, so the name has no label.
    if (previous < 0 || previous < name.length() - 9)
        return {};
    return name.substring (previous + 1, last);
}

/** The file name without an extension of three or more characters. */
juce::String spottingBaseName (const juce::String& name)
{
    const int dot = name.lastIndexOfChar ('.');
    // The three-character minimum keeps short channel labels: "Door Slam.L" stays as it is, while
    // "Door Slam.L.wav" becomes "Door Slam.L".
    if (dot >= 0 && name.length() - dot - 1 >= 3)
        return name.substring (0, dot);
    return name;
}

juce::String spottingFileName (const juce::String& path)
{
    return path.fromLastOccurrenceOf ("/", false, false);
}
}

juce::int64 QLFileConversion::spotTransferredFiles (juce::int64 spotTime, QLDAWSpot* spotter)
{
    // Checked in debug builds only. Later uses test the pointer again, so a null spotter still
    // gets the logging and metrics, with a result of -1.
    jassert (spotter != nullptr);
    const auto daw = options.getProperty ("daw").toString();
    const bool proTools = daw == "Pro Tools";

    // An AAF composition carries its own material into Media Composer.
    if (! transferredFiles.isEmpty() && transferredFiles[0].endsWith ("aaf") && daw.startsWith ("Avid Media Composer"))
        return 1000;

    std::vector<std::pair<juce::String, juce::String>> files;
    for (const auto& path : transferredFiles)
        files.emplace_back (path, spottingChannelLabel (path));
    // Orders split channels by the class's fixed label table, so L, R, C becomes L, C, R and takes
    // indices 0, 1, 2. Labels missing from the table compare equal and come first; the stable sort
    // keeps them in transfer order.
    if (proTools)
        std::stable_sort (files.begin(), files.end(), compareSplitChannelNames);

    // Cleared first so that a run with no readable file leaves zeros, not the lengths of an
    // earlier run.
    spotRegionLength = 0;
    spotTotalFrames = 0;
    const bool intoStreams = (bool) options.getProperty ("spotIntoStreams", false);
    juce::int64 spottedLength = 0;

    for (int j = 0; j < (int) files.size(); ++j)
    {
        const auto& path = files[(size_t) j].first;
        const auto& label = files[(size_t) j].second;
        const juce::File file (path);

        QLAudioScanner scanner (file);
        auto fileMetadata = scanner.getMetadata();
        // A skipped file still uses up its index, so the channels after it keep their own tracks
        // or streams.
        if (fileMetadata == nullptr)
            continue;

        const juce::int64 frames = fileMetadata->hasKey ("TotalFrames") ? fileMetadata->getInt64 ("TotalFrames") : 0;
        spotTotalFrames = frames;
        // A spot time of -1 is a query: the frame count of the first readable file is returned and
        // nothing is spotted.
        if (spotTime == -1)
            return frames;

        // writeSplitFiles leaves channelSuffix at the last channel it named, so it is set back
        // here.
        channelSuffix = firstChannelSuffix;
        const bool labelled = ! interleaved && label.isNotEmpty() && ! (proTools && label.startsWith ("A"));
        const juce::String labelPart = labelled ? "." + label : juce::String();

        juce::String regionName;
        // A RegionName in the metadata is used exactly as given, without the channel label, so
        // split files then share one name.
        if (metadata != nullptr && metadata->getString ("RegionName").isNotEmpty())
            regionName = metadata->getString ("RegionName");
        else
        {
            const auto scheme = options.getProperty ("regionNameScheme").toString();
            // With no scheme, or with "Filename:1", the name stays empty and the fallbacks below
            // build it from the destination or the path.
            if (options.hasProperty ("regionNameScheme") && scheme != "Filename:1")
            {
                NamingExpression evaluator;
                auto record = referenceOriginal ? metadata : fileMetadata;
                regionName = evaluator.evaluate (namingSchemeToExpression (scheme), record.get(), filenameLimit,
                                                 (bool) options.getProperty ("stripIllegals", true));
            }

            if (regionName.isNotEmpty())
                regionName += labelPart;
            else if (destinationBase.isNotEmpty())
                regionName = spottingBaseName (spottingFileName (destinationBase + labelPart + extension));
            else
            {
                regionName = spottingBaseName (spottingFileName (path));
                const int dot = regionName.lastIndexOfChar ('.');
                // Drops a trailing label of at most two characters that starts with "a" in either
                // case: "Door Slam.A1" has its dot at 9, and 12 - 3 = 9, so it becomes "Door
                // Slam".
                if (dot >= 0 && dot >= regionName.length() - 3 && regionName.substring (dot + 1).startsWithIgnoreCase ("a"))
                    regionName = regionName.substring (0, dot);
            }
        }

        spotOntoTrack = (bool) options.getProperty ("spotOntoTrack", true);
        if (spotter != nullptr)
        {
            // The spot calls below carry no path, so the spotter must be told the file and its
            // metadata first.
            spotter->setSourceFile (file);
            spotter->setMetadata (fileMetadata);
        }

        const float rate = (float) fileMetadata->getDouble ("SampleRate", 0.0);
        // The handles are seconds, turned into frames at the file's own rate. At 48000 with 0.5 in
        // and 1.0 out, 480000 frames give start 24000, stop 432000 and a length of 408000. A
        // missing sample rate makes both handles zero, which spots the whole file.
        const int start = (int) (rate * handleIn);
        const int tail = (int) (rate * handleOut);
        spottedLength = frames - start - tail;
        // A negative out handle must not push the stop past the last frame, so it is held at the
        // file's end.
        const int stop = tail < 0 ? (int) frames : (int) (frames - tail);
        jassert (start < stop);
        spotRegionLength = (int) spottedLength;

        const auto log = [] (const juce::String& line) { juce::Logger::writeToLog (line); };
        const auto sourceText = sourcePath;
        log ("---------------------");
        log ("Spotting start: " + juce::Time::getCurrentTime().toString (true, true, true, true));
        log ("Handle Size(seconds):" + juce::String (options.getProperty ("handleSize").toString()));
        if (! sourceText.startsWith ("http"))
            log ("Source FilePath:" + sourceText);
        log ("Source Channel Layout:" + (metadata != nullptr ? metadata->getString ("ChannelLayout") : juce::String()));
        if (metadata != nullptr && metadata->hasKey ("_monitormatrix"))
            log ("Monitor Matrix:" + metadata->getString ("_monitormatrix"));
        log ("Xfer InPoint:" + (metadata != nullptr ? metadata->getString ("_XferInPoint", "0.0") : juce::String ("0.0")));
        log ("Xfer OutPoint:" + (metadata != nullptr ? metadata->getString ("_XferOutPoint", "0.0") : juce::String ("0.0")));
        if (referenceOriginal)
            log ("Referencing original");
        else if (destinationSatisfied)
            log ("Reusing Existing");
        log ("Channel Count:" + juce::String (fileMetadata->getInt ("Channels", 0)));
        if (sumToMono)
            log ("Summing to mono");
        log ("Pitch:" + juce::String (pitch));
        log ("DAW:" + daw);
        log ("Spot As Region:" + juce::String (spotAsRegion ? "true" : "false"));
        log ("Destination FilePath:" + path);
        log ("Region Name:" + regionName);
        log ("File SampleRate:" + juce::String (rate));
        log ("Total Frames:" + juce::String (frames));
        log ("Total Duration(Seconds):" + juce::String (rate > 0.0f ? (double) frames / rate : 0.0));
        log ("HandleFramesIn(Seconds In):" + juce::String (handleIn));
        log ("HandleFramesOut(Seconds From End):" + juce::String (handleOut));
        log ("startSample:" + juce::String (start));
        log ("stopSample:" + juce::String (stop));
        log ("Spotted RegionLength(stopSample-startSample):" + juce::String (stop - start));
        log ("SpotInTime:" + juce::String (spotTime));

        int spotResult = -1;
        const bool binOnly = ! spotOntoTrack;
        if (spotOntoTrack)
        {
            if (spotTime == 0 && syncOffset != 0.0f)
            {
                log ("Thought I had a SyncPoint:" + juce::String (syncOffset));
                jassertfalse;
            }

            // The file index goes in the fourth argument for streams and in the fifth for tracks;
            // the other one stays 0.
            if (intoStreams)
            {
                log ("Spotting into Streams - Spot In Time:" + juce::String (spotTime));
                if (spotter != nullptr)
                    spotResult = spotter->spot (regionName, start, stop, j, 0, (int) spotTime);
            }
            else
            {
                log ("Spotting across Tracks - Spot In Time:" + juce::String (spotTime));
                if (spotter != nullptr)
                    spotResult = spotter->spot (regionName, start, stop, 0, j, (int) spotTime);
            }
        }
        else
        {
            log ("Spotting into Region Bin Only");
            // The -1 in the fourth argument marks a bin-only spot, where the file index is not
            // passed.
            if (spotter != nullptr)
                spotResult = spotter->spot (regionName, start, stop, -1, 0, (int) spotTime);
        }

        // boost::any keeps the exact stored type, so a reader must cast to the same one: entry 5
        // is a juce::int64, entry 6 an int. Changing a type here breaks such casts.
        std::map<int, boost::any> record;
        record[1] = daw;
        record[2] = spotAsRegion;
        record[3] = path;
        record[4] = regionName;
        record[5] = frames;
        record[6] = (int) rate;
        record[7] = handleIn;
        record[8] = handleOut;
        record[9] = start;
        record[10] = stop;
        record[11] = (int) spotTime;
        record[12] = binOnly ? 1 : 0;
        record[13] = intoStreams ? 1 : 0;
        if (auto* metrics = QLMetrics::getInstance())
            metrics->logSpotting (std::move (record));

        // The time printed is the one passed in; spot receives a converted copy and cannot change
        // it.
        log ("Spotting Result:" + juce::String (spotResult) + " time returned: " + juce::String (spotTime));
    }

    // The length of the last readable file, or 0 if there was none. The spotting result does not
    // affect it.
    return spottedLength;
}
