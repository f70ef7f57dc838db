/*
 * Turns one region into a small XML document and writes it to a descriptor that all MAGIX spotters
 * share. spot checks the connection and the file, scans the file for its length and rate, has
 * spotDocument build the text and hands it to sendToDAW. The descriptors belong to the shared
 * handle pair and are closed when that pair is destroyed.
 */
#include "spotting/connectors/QLMagixSpot.h"

#include "foundation/util/QLSharedInstance.h"
#include "foundation/values/QLCFDictionary.h"
#include "scanning/gateway/QLAudioScanner.h"

#include <cerrno>
#include <sys/socket.h>
#include <unistd.h>

QLMagixHandles::~QLMagixHandles()
{
    // Both nullopt and -1 are skipped, so only real descriptors are closed.
    for (const auto& handle : { first, second })
        if (handle.has_value() && *handle >= 0)
            ::close (*handle);
}

QLMagixSpot::QLMagixSpot() : handles (QLSharedInstance<QLMagixHandles>::acquire()) {}

std::shared_ptr<QLMagixHandles> QLMagixSpot::getShared()
{
    return QLSharedInstance<QLMagixHandles>::existing();
}

juce::String QLMagixSpot::spotDocument (const juce::String& filePath, const juce::String& regionName,
                                        juce::int64 startSample, juce::int64 stopSample, juce::int64 frames, double rate)
{
    // Frames and rate are divisors below and must be non-zero.
    juce::XmlElement root ("IACAPI");
    root.setAttribute ("version", 1);
    // The fixed name is used when no JUCE application object exists.
    root.setAttribute ("client", juce::JUCEApplicationBase::getInstance() != nullptr
                                     ? juce::JUCEApplicationBase::getInstance()->getApplicationName()
                                     : juce::String ("QLHQPlus"));
    auto* item = root.createNewChildElement ("spotcommand")->createNewChildElement ("spotitem");
    item->createNewChildElement ("file_path")->addTextElement (filePath);
    item->createNewChildElement ("region_name")->addTextElement (regionName);

    // Single precision, as the host places regions at these values.
    const float lengthSeconds = (float) frames / (float) rate;
    // With 96000 frames at 48000 the file lasts 2 s, so start sample 24000 gives 0.25 * 2 = 0.5 s.
    const float start = (float) startSample / (float) frames * lengthSeconds;
    // The end is held to the file's length: in that same file stop sample 72000 gives 1.5 s, while
    // 120000 would give 2.5 s and is cut to 2 s.
    const float end = juce::jmin (lengthSeconds, (float) stopSample / (float) frames * lengthSeconds);
    auto* attributes = item->createNewChildElement ("spot_attributes");
    attributes->setAttribute ("start_in_secs", (double) start);
    attributes->setAttribute ("end_in_secs", (double) end);

    juce::XmlElement::TextFormat format;
    format.customEncoding = "UTF-8";
    return root.toString (format);
}

// Stream, track and spot time are left unnamed because the document carries no position in the
// project. A connection marked -1 is refused before the file is scanned; one never opened passes
// here and fails in sendToDAW.
int QLMagixSpot::spot (const juce::String& regionName, int startSample, int stopSample, int, int, int)
{
    const auto file = getSourceFile();
    jassert (file.existsAsFile());
    jassert (! (handles->first.has_value() && *handles->first == -1));
    if (handles->first.has_value() && *handles->first == -1)
        return -1;
    if (! file.existsAsFile())
        return -1;

    // Rate and length are read from the written file itself, not from the metadata set on the
    // spotter.
    QLAudioScanner scanner (file);
    auto metadata = scanner.getMetadata();
    if (metadata == nullptr)
    {
        jassertfalse;
        return -1;
    }

    const auto frames = scanner.getTotalFrames();
    const auto rate = metadata->getDouble ("SampleRate", 1.0);
    jassert (rate > 1.0);

    const auto document = spotDocument (file.getFullPathName(), regionName, startSample, stopSample, frames, rate);
    juce::Logger::writeToLog (document);

    if (sendToDAW (*handles, document).isNotEmpty())
    {
        jassertfalse;
        juce::Logger::writeToLog ("Spotting failed");
        return -1;
    }
    return 0;
}

juce::String QLMagixSpot::sendToDAW (QLMagixHandles& pair, const juce::String& text)
{
    if (! pair.first.has_value() || *pair.first < 0)
    {
        jassertfalse;
        return "unable to send";
    }

    // A partial write leaves the host half a document: only a whole one counts as sent.
    const char* bytes = text.toRawUTF8();
    // The count leaves out the terminating null, so none is sent. Empty text skips the loop and
    // counts as sent.
    auto left = text.getNumBytesAsUTF8();
    while (left > 0)
    {
        // A socket never raises SIGPIPE here; other descriptors are written plainly.
        auto written = ::send (*pair.first, bytes, left, MSG_NOSIGNAL);
        if (written < 0 && errno == ENOTSOCK)
            written = ::write (*pair.first, bytes, left);
        // An interrupted call wrote nothing, so the same bytes are tried again.
        if (written < 0 && errno == EINTR)
            continue;
        // Any other error, or a write of zero bytes, ends the attempt, even when earlier parts
        // have already gone out.
        if (written <= 0)
            return "unable to send";
        // If 300 of 500 bytes were taken, the next round starts at byte 300 with 200 left.
        bytes += written;
        left -= (size_t) written;
    }
    return {};
}
