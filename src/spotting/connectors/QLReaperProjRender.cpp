/*
 * Builds a REAPER project in memory as a ValueTree, then turns that tree into the project's text
 * and writes it to disk. The order of calls is project, then track, then items on that track, and
 * rendering comes last because it reads only what the tree holds at that moment. The steps share
 * no state but the tree itself, whose handles all refer to the same nodes, so a change through a
 * returned handle shows up in the rendered text. Building an item opens the sound file to turn
 * fractions into seconds; rendering does not open it again.
 */
#include "spotting/connectors/QLReaperProjRender.h"
#include "platform/files/FileReplacement.h"

#include "foundation/values/QLCFDictionary.h"
#include "scanning/gateway/QLAudioScanner.h"

namespace
{
// Render adds the braces around this text itself, so it must stay without them.
juce::String reaperUuid()
{
    // Dashed 8-4-4-4-12 lower-case form.
    return juce::Uuid().toDashedString().toLowerCase();
}

// Each break character becomes one blank, so a CR LF pair leaves two. Names are written without
// quotes, so a double quote in one is kept as it is.
juce::String reaperNameText (const juce::var& value)
{
    return value.toString().replaceCharacters ("\r\n", "  ");
}

// A path is refused and not altered as a name is, because a changed path would no longer point to
// the sound.
bool reaperPathIsSafe (const juce::String& path)
{
    return ! path.containsAnyOf ("\"\r\n");
}
}

// The time is whole seconds since 1970, the millisecond clock divided by 1000. The null pointers
// here and below mean that no undo manager records the changes.
juce::ValueTree QLReaperProjRender::writeProject (int sampleRate)
{
    juce::ValueTree project ("REAPER_PROJECT");
    project.setProperty ("version", "0.1", nullptr);
    project.setProperty ("creator", "QUILLON", nullptr);
    project.setProperty ("time", (int) (juce::Time::currentTimeMillis() / 1000), nullptr);
    project.setProperty ("samplerate", sampleRate, nullptr);
    return project;
}

// The project comes by value, but a ValueTree is a handle to a shared node, so the caller's
// project gains the track.
juce::ValueTree QLReaperProjRender::addTrack (juce::ValueTree project, const juce::String& name)
{
    auto tracks = project.getChildWithName ("tracks");
    // The first call finds no "tracks" child and gets an invalid tree; later calls reuse the node
    // made here.
    if (! tracks.isValid())
    {
        tracks = juce::ValueTree ("tracks");
        project.appendChild (tracks, nullptr);
    }

    juce::ValueTree track ("track");
    track.setProperty ("uid", reaperUuid(), nullptr);
    track.setProperty ("name", name, nullptr);
    tracks.appendChild (track, nullptr);
    return track;
}

// Adds one item for the source to the track and returns it, so the caller can still set what is
// not set here, such as the gain and reversal that render reads, or move the position from 0.
juce::ValueTree QLReaperProjRender::buildTracks (juce::ValueTree track, const juce::File& source, float inFraction,
                                                 float outFraction, float startOffset, float stopOffset, float pitchRatio,
                                                 float semitones)
{
    jassert (source.existsAsFile());
    jassert (track.isValid() && track.hasType ("track"));

    juce::ValueTree item ("item");
    // The two identifiers are drawn separately: render writes "uid" as GUID and "itemuid" as
    // IGUID.
    item.setProperty ("uid", reaperUuid(), nullptr);
    item.setProperty ("itemuid", reaperUuid(), nullptr);
    item.setProperty ("position", "0", nullptr);

    QLAudioScanner scanner (source);
    if (auto metadata = scanner.getMetadata())
    {
        if (outFraction == 0.0f)
            outFraction = 1.0f;

        // The offsets are fractions of the region, not of the file. With 96000 frames, a region of
        // 0.25 to 0.75 spans frames 24000 to 72000; offsets of 0.5 and 1 then play frames 48000 to
        // 72000.
        const float total = (float) scanner.getTotalFrames();
        const auto regionStart = (juce::int64) (total * inFraction);
        const auto regionEnd = (juce::int64) (total * outFraction);
        const auto regionLength = regionEnd - regionStart;
        const auto playStart = regionStart + (juce::int64) ((float) regionLength * startOffset);
        const auto playEnd = regionStart + (juce::int64) ((float) regionLength * stopOffset);

        // A missing sample rate reads as 1.0, which the assertion reports in debug builds.
        const float rate = (float) metadata->getDouble ("SampleRate", 1.0);
        jassert (rate > 1.0f);
        const float fileSeconds = total / rate;

        const float middleC = (float) juce::MidiMessage::getMidiNoteInHertz (60);
        // Turns semitones into a frequency, counted from MIDI note 69 at 440 Hz, and divides by
        // middle C, so 0 semitones gives 1 and 12 gives 2. The pitch ratio then multiplies that.
        const float reaperRate = (440.0f * std::pow (2.0f, (semitones + 60.0f - 69.0f) / 12.0f)) / middleC * pitchRatio;
        const float sofs = fileSeconds * (float) playStart / total;
        // An end frame of 0 stands for the end of the file.
        const float end = playEnd == 0 ? fileSeconds : fileSeconds * (float) playEnd / total;
        // Faster playback makes the item shorter: 0.5 seconds of source at rate 2 takes 0.25
        // seconds on the timeline.
        const float length = (end - sofs) / reaperRate;

        item.setProperty ("reaperrate", (double) reaperRate, nullptr);
        item.setProperty ("sofs", (double) sofs, nullptr);
        item.setProperty ("length", (double) length, nullptr);
        item.setProperty ("type", scanner.getFileType(), nullptr);
        // Each item added overwrites this, so the track takes the channel count of the last source
        // whose metadata could be read.
        track.setProperty ("channels", metadata->getInt ("Channels", 0), nullptr);
    }

    item.setProperty ("loop", false, nullptr);
    item.setProperty ("mute", false, nullptr);
    item.setProperty ("name", source.getFileName(), nullptr);
    item.setProperty ("source", source.getFullPathName(), nullptr);
    track.appendChild (item, nullptr);
    return item;
}

juce::String QLReaperProjRender::render (const juce::ValueTree& project)
{
    juce::String text;
    // The indent is written after the line break, so it applies to the following line and not to
    // the content passed with it.
    auto line = [&text] (const juce::String& content, int indent)
    {
        text << content << "\n" << juce::String::repeatedString (" ", indent);
    };

    line ("<" + project.getType().toString() + " " + project["version"].toString() + " \"" + project["creator"].toString()
              + "\" " + project["time"].toString(), 1);
    line ("PROJOFFS 3600 0 0", 1);
    line ("MAXPROJLEN 0 600", 1);
    line ("PLAYRATE 1 0 0.25 4", 1);
    line ("SAMPLERATE " + project["samplerate"].toString() + " 0 0", 1);

    const auto tracks = project.getChildWithName ("tracks");
    // A project without tracks gives an invalid tree here, and the loop runs zero times.
    for (const auto& track : tracks)
    {
        line ("<TRACK {" + track["uid"].toString() + "}", 1);
        line ("NAME " + reaperNameText (track["name"]), 1);
        line ("NCHAN " + track["channels"].toString(), 1);
        line ("ISBUS 0 0", 1);
        // A property that was never set reads as false, so a track is muted only on request.
        if ((bool) track["muted"])
            line ("MUTESOLO 1 0 0", 2);
        line ("AUTOMODE 0", 1);
        line ("VOLPAN 1 0 -1 -1 1", 1);
        line ("TRACKID {" + track["uid"].toString() + "}", 1);

        for (const auto& item : track)
        {
            if (! item.hasType ("item"))
                continue;

            if (! reaperPathIsSafe (item["source"].toString()))
            {
                // Line breaks are blanked here too, so the log entry stays on one line.
                juce::Logger::writeToLog ("Reaper project: item left out, its path holds a quote or a line break:"
                                          + item["source"].toString().replaceCharacters ("\r\n", "  "));
                continue;
            }

            const bool reversed = (bool) item["reversed"];
            line ("<ITEM", 2);
            line ("PLAYRATE " + item["reaperrate"].toString() + " 0 0 -1 0 0.0025", 3);
            line ("VOLPAN 1 0 " + item["gain"].toString() + "  -1", 1);
            line ("POSITION " + item["position"].toString(), 3);
            line ("NAME " + reaperNameText (item["name"]), 3);
            line ("LENGTH " + item["length"].toString(), 3);
            line (juce::String ("LOOP ") + ((bool) item["loop"] ? "1" : "0"), 3);
            line (juce::String ("MUTE ") + ((bool) item["mute"] ? "1" : "0"), 3);
            line ("IGUID {" + item["itemuid"].toString() + "}", 3);
            line ("GUID {" + item["uid"].toString() + "}", 3);
            line ("SOFFS " + item["sofs"].toString(), 3);
            // A reversed item wraps its file source in a SECTION source. That opens one more
            // block, which needs its own closing bracket below.
            if (reversed)
            {
                line ("<SOURCE SECTION", 4);
                line ("LENGTH " + item["length"].toString(), 4);
                line ("STARTPOS 0", 4);
                line ("MODE 3", 4);
            }
            line ("<SOURCE " + item["type"].toString(), 4);
            line (" FILE \"" + item["source"].toString() + "\"", 4);
            line (">", 3);
            if (reversed)
                line (">", 0);
            line (">", 0);
        }
        line (">", 0);
    }

    text << ">";
    // Lines are joined with a bare LF until here. A CR LF put in earlier would come out as CR CR
    // LF, so text added above must not contain one.
    return text.replace ("\n", "\r\n");
}

bool QLReaperProjRender::writeToFile (const juce::ValueTree& project, const juce::File& file)
{
    file.deleteFile();
    const auto text = render (project);
    // The byte count leaves out the terminating NUL, and a failed write is passed on through the
    // lambda's result.
    return writeFileWhole (file, [&text] (juce::OutputStream& out)
    {
        return out.write (text.toRawUTF8(), text.getNumBytesAsUTF8());
    }).wasOk();
}
