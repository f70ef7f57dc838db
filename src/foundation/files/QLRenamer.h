#pragma once

#include "QLJuce.h"

#include <boost/shared_ptr.hpp>

#include <functional>

class QLCFDictionary;

/** Renames one audio file, or every member of a split multi-mono set, to a name the user typed.

    Channel suffixes (.L/.R, .A1/.A2, or _1/_2 while cantarMode is on) and the extension are kept
    consistent, a taken name is numbered (Gate-1.wav), and the record's path fields follow the
    first file. Every target is checked before any file moves, and members already moved are moved
    back when a later move fails, so a set is never left half renamed. Runs on the caller's thread
    and writes its progress to the application log.

    The path fields are the scanner's (its rule for "Pathname", "FilePath", "Filename" and the
    path hash), which stands above this library: the scanner installs its writer at start-up
    (QLAudioScanner::install()); until then a rename moves the files and leaves the record as it was.
*/
class QLRenamer
{
public:
    /** files: full paths, the record's file first, then its siblings in channel order.
        record: the first file's record; its "ChannelLayout" (e.g. "L/R") names the members. */
    static juce::Result rename (const juce::StringArray& files, const juce::String& newName,
                                boost::shared_ptr<QLCFDictionary> record);

    using PathFieldsWriter = std::function<void (const juce::File&, boost::shared_ptr<QLCFDictionary>)>;
    /** Installs (or, with an empty function, removes) what writes a moved file's path fields. */
    static void setPathFieldsWriter (PathFieldsWriter writer);
};
