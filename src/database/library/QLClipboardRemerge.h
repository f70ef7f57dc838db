#pragma once

#include "QLJuce.h"

#include <boost/shared_ptr.hpp>

#include <map>

class QLCFDictionary;

/** Turns a table of metadata the user copied (a spreadsheet's rows, first line the column names)
    into one value set per file, keyed by the file's name without its audio extension in upper
    case, so that "Rain 01.WAV" and "rain 01.wav" meet. Technical fields (SampleRate, FilePath,
    ...) are never taken over. The application controller applies the sets as metadata edits. */
class QLClipboardRemerge
{
public:
    using RemergeMap = std::map<juce::String, boost::shared_ptr<QLCFDictionary>>;

    /** The system clipboard's text, parsed; message thread. */
    static RemergeMap parseClipboard();
    /** Empty without column names or without a Filename column. */
    static RemergeMap parseText (const juce::String& text);

    static boost::shared_ptr<QLCFDictionary> findValuesForFile (const RemergeMap& map, const juce::String& fileName);

    static juce::String fileKey (const juce::String& fileName);
};
