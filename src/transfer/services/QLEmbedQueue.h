#pragma once

#include "QLJuce.h"

#include <lua.hpp>
#include <map>

/**
    The per-thread Lua states through which metadata is embedded into copied files: one state
    per worker thread, made on first request (standard libraries, the program's modules, and the
    module "embedscript" when it can be found). The file copier takes the queue before a run and
    deletes it afterwards.
*/
class QLEmbedQueue
{
public:
    static QLEmbedQueue* getInstance();
    static void deleteInstance();

    ~QLEmbedQueue();

    /** The state kept for the key (as a rule the calling thread's id), made when missing. */
    lua_State* getWorkerState (juce::Thread::ThreadID key);

private:
    QLEmbedQueue() = default;

    juce::CriticalSection lock;
    std::map<juce::Thread::ThreadID, lua_State*> states;

    JUCE_DECLARE_NON_COPYABLE (QLEmbedQueue)
};

/** Writes the record's metadata into the file. With useScript and a state, the state's Lua
    function `embedMetadata` (when defined) first gets the record, the stem's own metadata and
    {firststem, currentstem, totalstems}: true and a table replaces the record, true alone means
    the script wrote the file; a script error fails with "script error" (logged and told as
    "ERROR"). The metadata writers belong to the metadata subsystem, which installs itself with
    setMetadataEmbedder; without them every embedding fails with "no mdwriter", never a silent
    success. The record is written with "Encoder" and the "EmbedDate" of the call; the embedder
    reads that date back from the file and fails with "verification failure" when it is not
    there. A failed write leaves the file as it was. */
class QLCFDictionary;
using MetadataEmbedder = std::function<juce::Result (const juce::File&, const QLCFDictionary&, lua_State*)>;
void setMetadataEmbedder (MetadataEmbedder embedder);

juce::Result embedMetadataInFiles (const juce::File& file, const QLCFDictionary& record, int useScript,
                                   lua_State* workerState, int option1, int option2, int option3);
