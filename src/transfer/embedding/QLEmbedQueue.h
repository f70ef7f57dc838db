#pragma once

#include "QLJuce.h"

#include <lua.hpp>

#include <functional>

class QLCFDictionary;

/**
    One prepared Lua state for embedding: the standard libraries, the program's modules, the
    embedding functions and the module "embedscript" (loaded once, when the worker is made; a
    load error is logged and shown in an "ERROR" box, and the state is kept). Closed with the
    worker.
*/
class QLLuaEmbedWorker : public juce::ReferenceCountedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<QLLuaEmbedWorker>;

    QLLuaEmbedWorker();
    ~QLLuaEmbedWorker() override;

    lua_State* getState() const noexcept  { return state; }

private:
    lua_State* state = nullptr;

    JUCE_DECLARE_NON_COPYABLE (QLLuaEmbedWorker)
};

/**
    The per-thread embedding states: one worker per key (callers use the current thread's id),
    made on first request and kept until the queue goes, so a thread loads the embed script once.
    The map has 101 slots to begin with; lookups and stores take its lock, but a worker is made
    outside it, since loading a script may take a while and two threads never share a key. One
    queue per process; the file copier takes it before a run and deletes it afterwards.
*/
class QLEmbedQueue
{
public:
    static QLEmbedQueue* getInstance();
    static void deleteInstance();

    virtual ~QLEmbedQueue();

    QLLuaEmbedWorker::Ptr getWorker (juce::int64 key);
    /** The state of the key's worker (through getWorker). */
    lua_State* getWorkerState (juce::int64 key);
    lua_State* getWorkerState (juce::Thread::ThreadID key)  { return getWorkerState ((juce::int64) (juce::pointer_sized_int) key); }

    static constexpr int initialSlots = 101;

private:
    QLEmbedQueue() = default;

    juce::CriticalSection lock;
    juce::HashMap<juce::int64, QLLuaEmbedWorker::Ptr> workers { initialSlots };

    JUCE_DECLARE_NON_COPYABLE (QLEmbedQueue)
};

/** Writes the metadata into a sound file and, when it is one file of a split multi-mono set,
    into every file of the set (the stems), in channel order:

    - a record without "Picture" gets a null one, so that the file's picture is removed;
    - with useScript, the state's `embedMetadata` first gets the record, the stem's own metadata
      and {firststem, currentstem, totalstems}, with the stem's writer as the global `MDWriter`:
      true and a table replaces the record for this and later stems, true alone means the script
      wrote the stem itself; a script error is logged and shown as "[ ERROR ] <status>:<message>"
      and ends the call with "script error";
    - the record, with "Encoder" and the call's "EmbedDate", is written (limited to the record's
      keys as they were before the script; markers, geo and save are the writer's options), then
      read back: a stem that does not hold the new date ends the call with
      "verification failure" (its whole record goes to the log);
    - a stem whose metadata writer cannot be opened, a missing file among them, ends the call
      with "no mdwriter".

    Returns ok with an empty message on success and for files that are no sound files (".txt");
    otherwise a failure whose message is one of the texts above. Stems before a failing one keep
    their new metadata. Runs on the caller's thread with the caller's state. */
juce::Result embedMetadataInFiles (const juce::File& file, const QLCFDictionary& record, int useScript,
                                   lua_State* workerState, bool markers, bool geo, bool save);

/** A replacement of the standard write of one stem (its write and its read-back), for a host
    that writes metadata its own way; the script step still runs before it. Empty: the standard
    write. */
class QLCFDictionary;
using MetadataEmbedder = std::function<juce::Result (const juce::File&, const QLCFDictionary&, lua_State*)>;
void setMetadataEmbedder (MetadataEmbedder embedder);
