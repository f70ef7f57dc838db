/*
 * Chooses a decoder for a path or a buffer in memory and wraps it in a processor. A path is tried
 * by its extension first, with the REX or the general reader, and whatever is not opened that way
 * is tried once more as a stream from the file or the network. A null result means that no attempt
 * succeeded.
 */
#include "audition/decoders/QTManager.h"

#include "audition/decoders/JUCEReader.h"
#include "audition/decoders/QLAudioSampleBufferReader.h"
#include "audition/decoders/QTAudioProcessor.h"
#include "audition/decoders/REXReader.h"

namespace
{
QTManager::HttpStreamFactory& qlHttpStreamFactory()
{
    // Built on first use, so it is ready whatever order other static objects are set up in. The
    // setter and createProcessor share this one instance.
    static QTManager::HttpStreamFactory factory;
    return factory;
}

bool qlStartsWithHttp (const juce::String& path)   { return path.startsWithIgnoreCase ("http"); }

bool qlEndsWithAny (const juce::String& path, std::initializer_list<const char*> extensions)
{
    for (auto* extension : extensions)
        if (path.endsWithIgnoreCase (extension))
            return true;
    return false;
}
}

void QTManager::setHttpStreamFactory (HttpStreamFactory factory)
{
    qlHttpStreamFactory() = std::move (factory);
}

std::unique_ptr<QTAudioProcessor> QTManager::createProcessor (const juce::String& path, bool buffered, int readSize,
                                                              std::function<void (const juce::String&)> onError)
{
    auto report = [&onError] (const juce::String& error)
    {
        juce::Logger::writeToLog (error);
        if (onError != nullptr)
            onError (error);
    };

    const bool http = qlStartsWithHttp (path);
    // The path is checked to be absolute before a juce::File is made from it, because that class
    // asserts on relative paths.
    const bool exists = ! http && juce::File::isAbsolutePath (path) && juce::File (path).existsAsFile();

    if (! http && exists && qlEndsWithAny (path, { ".rx2", ".rex" }))
    {
        auto reader = std::make_unique<REXReader>();
        const auto error = reader->open (path);
        if (error.isEmpty())
            return std::make_unique<QTAudioProcessor> (std::move (reader), buffered, readSize);
        // No return here: a failed open goes on to the stream attempt. onError can therefore run
        // twice for one path, or run although a processor is returned in the end.
        report (error);
    }

    if (! http && exists && qlEndsWithAny (path, { ".wav", ".aif", ".aiff", ".mp3", ".flac" }))
    {
        auto reader = std::make_unique<JUCEReader>();
        const auto error = reader->open (path);
        if (error.isEmpty())
            return std::make_unique<QTAudioProcessor> (std::move (reader), buffered, readSize);
        report (error);
    }

    auto reader = std::make_unique<JUCEReader>();
    juce::String hint = path.endsWithIgnoreCase (".mp3") ? "mp3" : "";
    std::unique_ptr<juce::InputStream> stream;

    if (http)
    {
        // Searched anywhere in the address, since a query may follow the extension. Of the hints,
        // "ogg" is the one that fixes the format; "mp3" leaves the choice to the format manager.
        if (path.containsIgnoreCase (".ogg"))
            hint = "ogg";
        if (auto& factory = qlHttpStreamFactory())
            stream = factory (path);
        else
            stream = juce::URL (path).createInputStream (juce::URL::InputStreamOptions (juce::URL::ParameterHandling::inAddress)
                                                             .withConnectionTimeoutMs (10000));
    }
    else if (exists)
    {
        auto fileStream = std::make_unique<juce::FileInputStream> (juce::File (path));
        if (! fileStream->failedToOpen())
            stream = std::move (fileStream);
    }

    // Reached for a missing file, a relative path or a failed connection. onError is not called
    // here, so callers have to check for null as well.
    if (stream == nullptr)
        return nullptr;

    // Only the first two attempts' texts go to the log: the stream attempt is the catch-all that
    // every unreadable file reaches, and its text says nothing the first two did not.
    const auto streamError = reader->openStream (std::move (stream), hint);
    if (streamError.isNotEmpty())
    {
        if (onError != nullptr)
            onError (streamError);
        return nullptr;
    }

    return std::make_unique<QTAudioProcessor> (std::move (reader), buffered, readSize);
}

std::unique_ptr<QTAudioProcessor> QTManager::createProcessorForBuffer (std::shared_ptr<juce::AudioBuffer<float>> buffer,
                                                                       double sampleRate)
{
    if (buffer == nullptr)
        return nullptr;
    // The rate is cut to whole hertz, so 44100.7 becomes 44100.
    auto reader = std::make_unique<QLAudioSampleBufferReader> (std::move (buffer), (int) sampleRate);
    return std::make_unique<QTAudioProcessor> (std::move (reader), false, 0);
}
