#pragma once

#include "QLTestSupport.h"
#include "ExternalTool.h"

/*  Programs no one here wrote, run on the files the program wrote: sox and ffmpeg make the
    inputs, exiftool, ffprobe, ffmpeg, mediainfo and sox read the results. A program that is
    missing or does not finish in time is a failure of the run, never a skip: the test script
    installs them (scripts/packages.txt). */
namespace riffcheck
{
struct ProgramRun
{
    bool started = false;
    bool timedOut = false;
    int exitCode = -1;
    juce::String output;

    bool succeeded() const noexcept  { return started && ! timedOut && exitCode == 0; }
};

/** Runs the program (found on PATH) with the arguments and waits at most timeoutMs for it; the
    output is its standard output, with its standard error after it when withErrors. */
inline ProgramRun runProgram (const juce::StringArray& arguments, bool withErrors = true, int timeoutMs = 30000)
{
    const auto tool = qltest::runExternalTool (arguments, withErrors ? (juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr)
                                                                     : juce::ChildProcess::wantStdOut,
                                               timeoutMs);
    ProgramRun run;
    run.started = tool.started;
    run.timedOut = tool.started && ! tool.finished;
    run.exitCode = tool.exitCode;
    run.output = tool.output;
    return run;
}

/** Runs the program and fails the test (returning empty text) when it did not succeed. */
inline juce::String outputOf (const juce::StringArray& arguments, bool withErrors = true)
{
    const auto run = runProgram (arguments, withErrors);
    EXPECT_TRUE (run.succeeded()) << arguments.joinIntoString (" ") << (run.started ? "" : ": could not be started")
                                  << (run.timedOut ? ": did not finish in time" : "") << "\n" << run.output;
    return run.succeeded() ? run.output : juce::String();
}

/** exiftool's view of the file: every tag of every group (duplicates too), with the group of
    each ("RIFF:Description", "XMP-dc:Description", ...), and its "ExifTool:Error" and
    "ExifTool:Warning" when it finds the file damaged. */
inline juce::var exiftoolTags (const juce::File& file)
{
    const auto json = outputOf ({ "exiftool", "-j", "-a", "-u", "-G1", "-charset", "UTF8", file.getFullPathName() }, false);
    const auto parsed = juce::JSON::parse (json);
    return parsed.isArray() && parsed.size() == 1 ? parsed[0] : juce::var();
}

/** ffmpeg's MD5 of the file's audio packets as stored (no decoding): the sample bytes. */
inline juce::String audioDigest (const juce::File& file)
{
    return outputOf ({ "ffmpeg", "-nostdin", "-v", "error", "-i", file.getFullPathName(), "-map", "0:a", "-c", "copy", "-f", "md5", "-" }, false)
        .trim();
}

/** What ffmpeg complains of while it decodes the whole file (empty for a sound file). Its note
    that a mono or stereo file without a channel mask gets the usual layout is no complaint. */
inline juce::String decodeWarnings (const juce::File& file)
{
    juce::StringArray lines;
    lines.addLines (outputOf ({ "ffmpeg", "-nostdin", "-v", "warning", "-i", file.getFullPathName(), "-f", "null", "-" }));
    for (int i = lines.size(); --i >= 0;)
        if (lines[i].trim().isEmpty() || lines[i].startsWith ("Guessed Channel Layout"))
            lines.remove (i);
    return lines.joinIntoString ("\n");
}

/** The length in sample frames as mediainfo reads it. */
inline juce::int64 mediainfoFrames (const juce::File& file)
{
    return outputOf ({ "mediainfo", "--Inform=Audio;%SamplingCount%", file.getFullPathName() }, false).trim().getLargeIntValue();
}

/** The length in sample frames as sox reads it. */
inline juce::int64 soxFrames (const juce::File& file)
{
    return outputOf ({ "soxi", "-s", file.getFullPathName() }, false).trim().getLargeIntValue();
}
}
