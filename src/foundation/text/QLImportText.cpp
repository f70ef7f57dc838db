/*
 * Splits exported text into a header and rows. The constructor consumes the header line and fixes
 * the delimiter mode, which getNextRow then applies to each following line, so the stream's
 * position is the only progress kept.
 */
#include "foundation/text/QLImportText.h"
#include "foundation/text/QLStringInputStream.h"
#include "foundation/util/QLHelpers.h"

QLImportText::QLImportText (const juce::String& text, int /*isCommaSeparatedFile*/)
    : stream (std::make_unique<QLStringInputStream> (text)),
      headers (std::make_unique<juce::StringArray>())
{
    const auto header = stream->readNextLine();

    if (header.isEmpty())
    {
        juce::Logger::writeToLog ("No Headers in text file");
        // Without a stream, getNextRow returns an empty pointer from the first call; headers stays
        // empty and columnCount 0.
        stream.reset();
        return;
    }

    const auto firstTab = header.indexOfChar ('\t');

    // A tab at position 99 still selects tab mode; one at 0 or 100 does not.
    if (firstTab >= 1 && firstTab <= 99)
    {
        perLineDelimiter = false;
        headers->addTokens (header, "\t", "");
    }
    else
    {
        perLineDelimiter = true;

        if (header.containsChar (','))
            headers->addTokens (header, ",", "\"");
        else if (header.containsChar (';'))
            headers->addTokens (header, ";", "\"");
    }

    columnCount = headers->size();
    headers->trim();
}

QLImportText::~QLImportText() = default;

boost::shared_ptr<juce::StringArray> QLImportText::getNextRow()
{
    if (stream == nullptr)
        return {};

    const auto line = stream->readNextLine();

    // A blank line gives the same empty pointer as the end of the text.
    if (line.isEmpty())
        return {};

    auto delimiter = (juce::juce_wchar) '\t';

    if (perLineDelimiter)
    {
        if (line.containsChar (','))
            delimiter = ',';
        else if (line.containsChar (';'))
            delimiter = ';';
    }

    auto fields = boost::make_shared<juce::StringArray> (splitDelimitedLine (line, delimiter));
    return fields->isEmpty() ? boost::shared_ptr<juce::StringArray>() : fields;
}
