#include "transfer/services/QLFileConversion.h"

QLFileConversion::QLFileConversion (int conversionFlag, const juce::ValueTree& transferOptions)
    : juce::Thread ("converterThread"),
      flag (conversionFlag),
      options (transferOptions)
{
}

QLFileConversion::~QLFileConversion()
{
    stopThread (-1);
}

juce::Result QLFileConversion::setupSound (const juce::String& sourcePath, boost::shared_ptr<QLCFDictionary> record,
                                           const juce::String& destinationFolder, int option)
{
    prepared = false;

    if (sourcePath.startsWith ("http"))
        return juce::Result::fail ("Remote sources cannot be transferred: " + sourcePath);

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

    source = juce::File (sourcePath);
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

    if (reader == nullptr || reader->lengthInSamples <= 0)
        return -1;

    destination.deleteFile();
    auto stream = destination.createOutputStream();
    if (stream == nullptr)
        throw "Unable to write the transferred file";

    const int bits = reader->bitsPerSample >= 24 ? 24 : 16;
    std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (stream.get(), reader->sampleRate,
                                                                                           reader->numChannels, bits, {}, 0));
    if (writer == nullptr)
        throw "Unable to write the transferred file";

    stream.release();   // the writer owns it now

    if (! writer->writeFromAudioReader (*reader, 0, reader->lengthInSamples))
        throw "Unable to write the transferred file";

    return reader->lengthInSamples;
}

void QLFileConversion::run()
{
    try
    {
        result = runOnCallingThread();
    }
    catch (const char*)
    {
        result = -1;
    }
}
