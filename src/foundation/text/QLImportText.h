#pragma once

#include "QLJuce.h"

#include <boost/shared_ptr.hpp>
#include <memory>

class QLStringInputStream;

/** Reads a tab-, comma- or semicolon-separated metadata export row by row; the first line names
    the columns.

    A tab within the first hundred characters of the header makes the whole text tab-separated;
    otherwise every line picks its own delimiter (comma, else semicolon, else tab), because
    spreadsheets mix them. Quoted delimiters and line breaks stay inside their field. Fields come
    out as written (quotes kept, not trimmed); callers map them to `headers` by position.
*/
class QLImportText
{
public:
    QLImportText (const juce::String& text, int isCommaSeparatedFile);
    virtual ~QLImportText();

    /** The next row's fields, or an empty pointer once the rows (or the header) are missing. */
    boost::shared_ptr<juce::StringArray> getNextRow();

    std::unique_ptr<QLStringInputStream> stream;
    std::unique_ptr<juce::StringArray> headers;
    int columnCount = 0;
    bool perLineDelimiter = false;
};
