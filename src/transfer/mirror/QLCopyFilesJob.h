#pragma once

#include "QLJuce.h"

#include <boost/shared_ptr.hpp>

#include <functional>

class QLCFDictionary;
class QLLuaProcessLogger;

/**
    The file copier's scripted batch: runs a Lua chunk (such as "require 'mirror'") in a state of
    its own and calls the global function processFile (path, metadata, destination folder,
    settings) for each record of the selection, in ascending id order. processFile answers true,
    or false and an error text, which goes to the process log with the record id; records
    without a path and Lua errors are logged the same way. Runs on the calling thread (a
    progress job's) and stops when the thread is asked to exit.
*/
class QLCopyFilesJob
{
public:
    using PathFunction = std::function<juce::String (int recID)>;
    using MetadataFunction = std::function<boost::shared_ptr<QLCFDictionary> (int recID)>;

    /** The records processed; -1 when the chunk did not load or defines no processFile. */
    static int run (const juce::String& luaChunk, PathFunction pathFor, MetadataFunction metadataFor,
                    const juce::BigInteger& selection, const juce::File& destination, const juce::ValueTree& settings,
                    QLLuaProcessLogger* log, std::function<void (double progress, const juce::String& text)> report = {});

    /** Called with each new state before the chunk runs (tests preload their modules here). */
    static std::function<void (struct lua_State*)> prepareState;
};
