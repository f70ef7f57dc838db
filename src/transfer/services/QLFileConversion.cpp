/*
 * Copies a local source's audio, whole or as a slice, block by block into a WAV file, on the
 * caller's thread or on the object's own. setupSound must succeed first, and setSliceRange, when
 * used, must come before the run. run wraps runOnCallingThread and turns its thrown strings into a
 * flag, which runAndWait checks after waiting. Progress, result and the abort flag are atomic
 * because two threads share them, and the list of written files has its own mutex.
 */
#include "transfer/services/QLFileConversion.h"

#include "rack/services/QLPlugInSupport.h"

#include <lua.hpp>

std::atomic<int> QLFileConversion::numRunning { 0 };

QLFileConversion::QLFileConversion (int conversionFlag, const juce::ValueTree& transferOptions)
    : juce::Thread ("converterThread"),
      flag (conversionFlag),
      options (transferOptions)
{
    ++numRunning;
}

QLFileConversion::~QLFileConversion()
{
    // Waits without a time limit, since the thread uses this object's members until it ends; the
    // count drops only afterwards.
    stopThread (-1);
    --numRunning;
}

juce::Result QLFileConversion::setupSound (const juce::String& sourcePath, boost::shared_ptr<QLCFDictionary> record,
                                           const juce::String& destinationFolder, int option)
{
    // A failed set-up thus leaves nothing to run, even after an earlier success.
    prepared = false;

    if (sourcePath.startsWith ("http"))
        return juce::Result::fail ("Remote sources cannot be transferred: " + sourcePath);

    // The absolute-path test comes first because juce::File expects a full path.
    if (! juce::File::isAbsolutePath (sourcePath) || ! juce::File (sourcePath).existsAsFile())
        return juce::Result::fail ("Source file not found: " + sourcePath);

    if (! juce::File::isAbsolutePath (destinationFolder))
        return juce::Result::fail ("Blank transfer path");

    const juce::File folder (destinationFolder);
    if (! folder.isDirectory())
    {
        const auto created = folder.createDirectory();
        if (created.failed())
            return created;
    }

    transferFolder = folder;
    source = juce::File (sourcePath);
    // Only the last extension is replaced: "kick.v2.aif" becomes "kick.v2.wav". A sliced run may
    // change this to a numbered name.
    destination = folder.getChildFile (source.getFileNameWithoutExtension() + ".wav");
    metadata = std::move (record);
    transferOption = option;
    prepared = true;
    return juce::Result::ok();
}

juce::int64 QLFileConversion::runOnCallingThread()
{
    jassert (! juce::MessageManager::getInstance()->isThisTheMessageThread());

    if (! prepared)
        return -1;

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (source));

    // Checked before the destination is touched, so an unreadable or empty source leaves a file
    // already there alone.
    if (reader == nullptr || reader->lengthInSamples <= 0)
        return -1;

    const auto total = reader->lengthInSamples;
    juce::int64 first = 0, end = total;
    if (sliced)
    {
        // With 1000 frames, 0.25 to 0.5 gives frame 250 up to but not including 500. An out point
        // before the in point is raised to it, which leaves an empty range and a result of -1.
        first = juce::jlimit ((juce::int64) 0, total, (juce::int64) (sliceIn * (double) total));
        end = juce::jlimit (first, total, (juce::int64) (sliceOut * (double) total));
        if (end <= first)
            return -1;

        // Slices of one source run side by side: each claims its numbered name by creating the
        // file while no other slice can look for a free name.
        static std::mutex claimLock;
        const std::lock_guard<std::mutex> claiming (claimLock);
        destination = destination.getNonexistentSibling (true);
        if (! destination.create())
            throw "Unable to write the transferred file";
    }
    else
    {
        // An output stream on an existing file starts at its end, so the old content would stay in
        // front of the new audio.
        destination.deleteFile();
    }
    auto stream = destination.createOutputStream();
    if (stream == nullptr)
        throw "Unable to write the transferred file";
    {
        // Listed before any audio is written, so a run that stops early still reports its file.
        const std::lock_guard<std::mutex> held (writtenLock);
        writtenFiles.addIfNotAlreadyThere (destination.getFullPathName());
    }

    // A 32-bit source is written with 24 bits, an 8-bit one with 16.
    const int bits = reader->bitsPerSample >= 24 ? 24 : 16;
    std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (stream.get(), reader->sampleRate,
                                                                                           reader->numChannels, bits, {}, 0));
    if (writer == nullptr)
        throw "Unable to write the transferred file";

    stream.release();   // the writer owns it now

    // Blocks of a second keep the progress current for whoever follows the run.
    const int block = juce::jmax (1, (int) reader->sampleRate);
    for (juce::int64 done = first; done < end; done += block)
    {
        if (threadShouldExit() || abortRequested)
        {
            writer.reset();   // closes the file, which the caller deletes
            return -1;
        }
        if (! writer->writeFromAudioReader (*reader, done, (int) juce::jmin ((juce::int64) block, end - done)))
            throw "Unable to write the transferred file";
        // At 48000 Hz a range of 120000 frames takes three blocks, and progress goes 0.4, 0.8,
        // 1.0.
        progress = (double) (juce::jmin (end, done + block) - first) / (double) (end - first);
    }

    return end - first;
}

void QLFileConversion::run()
{
    failedWithException = false;
    try
    {
        result = runOnCallingThread();
    }
    catch (const char*)
    {
        result = -1;
        failedWithException = true;
    }
}

juce::int64 QLFileConversion::runAndWait (lua_State* L)
{
    int callback = LUA_NOREF;
    if (L != nullptr && lua_gettop (L) > 0 && lua_isfunction (L, -1))
    {
        // luaL_ref pops the value it stores, so a copy is pushed; the registry reference keeps the
        // function alive once the stack is emptied.
        lua_pushvalue (L, -1);
        callback = luaL_ref (L, LUA_REGISTRYINDEX);
    }

    progress = 0.0;
    startThread (juce::Thread::Priority::highest);   // the old scale's 10

    if (callback == LUA_NOREF)
    {
        waitForThreadToExit (-1);
    }
    else
    {
        while (isThreadRunning() && ! threadShouldExit())
        {
            lua_settop (L, 0);
            lua_rawgeti (L, LUA_REGISTRYINDEX, callback);
            lua_pushnumber (L, progress.load());
            lua_pcall (L, 1, 0, 0);
            lua_settop (L, 0);
            // Returns early when the thread ends, so a short conversion is not held up for the
            // full interval.
            waitForThreadToExit (200);
        }
        luaL_unref (L, LUA_REGISTRYINDEX, callback);
    }

    if (failedWithException)
    {
        juce::Logger::writeToLog ("An error occurred opening the soundfile");
        return 0;
    }
    return result;
}

void QLFileConversion::setSliceRange (double in, double out)
{
    sliced = true;
    sliceIn = juce::jlimit (0.0, 1.0, in);
    sliceOut = juce::jlimit (0.0, 1.0, out);
}

juce::StringArray QLFileConversion::getWrittenFiles() const
{
    const std::lock_guard<std::mutex> held (writtenLock);
    return writtenFiles;
}

void QLFileConversion::setPlugIns (std::shared_ptr<QLPlugInSupport> chain)
{
    plugIns = std::move (chain);
}

bool QLFileConversion::isTransferPathValid() const
{
    if (transferFolder == juce::File())
        return false;
    if (! transferFolder.isDirectory() && transferFolder.createDirectory().failed())
        return false;
    return transferFolder.hasWriteAccess();
}
