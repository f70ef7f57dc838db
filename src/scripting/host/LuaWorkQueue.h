#pragma once

#include "QLJuce.h"
#include "foundation/threads/JuceThreadQueue.h"

#include <boost/shared_ptr.hpp>

#include <atomic>
#include <memory>

struct lua_State;
class DatabaseProvider;
class QLCFDictionary;

/**
    Runs scripts over library records off the message thread, in one Lua state of its own that
    only its worker thread ("LuaThreadQueue") touches. Every operation is queued and runs
    strictly in order; the first packet makes the state (common modules, the global QLDatabase
    over the provider) and runs the init script, which normally defines the hook
    processMetadata (record table -> changed, changes table).

    The first script error is shown once, on the message thread, titled "Script Error"; showing
    it finishes the queue, so the record packets behind it are skipped (runScript packets still
    run). Owners queue their work, then finish(), poll isFinished(), then delete the queue;
    deleting runs what is still queued (skipping record packets), closes the state and ends the
    thread. Never delete it on its own worker thread.

    The provider (and any undo manager passed in) must outlive the queue; both are used on the
    worker thread.
*/
class LuaWorkQueue
{
public:
    LuaWorkQueue (DatabaseProvider* provider, const juce::String& initScript);
    virtual ~LuaWorkQueue();

    void runScript (const juce::String& script);
    /** Sets a global of the state to a Lua string: how callers hand texts (field names, values)
        to their scripts as data, never spliced into the script's source. */
    void setStringGlobal (const juce::String& name, const juce::String& value);
    void processRecord (int recordId, juce::UndoManager* undoManager);
    void processMetadataChange (int recordId, boost::shared_ptr<QLCFDictionary> metadata);
    void processMetadataChangeWithUndo (int recordId, boost::shared_ptr<QLCFDictionary> change,
                                        juce::UndoManager* undoManager);
    /** Passes a new record through processMetadata and adds it to the library with
        addRecord (record, true, mode, dirty). */
    void processDictionary (boost::shared_ptr<QLCFDictionary> metadata, int mode, bool dirty);
    void finish();

    bool isFinished() const noexcept    { return finished->load(); }
    int getProcessedCount() const noexcept { return processed.load(); }

    /** What the boxes of one queue share with it: whether one was shown (one box a queue),
        and whether the queue has gone. */
    struct Reporting
    {
        std::atomic<bool> shown { false }, gone { false };
    };

    /** The error box of one queue, posted from its worker. It shares the queue's flags rather
        than pointing at the queue, so one delivered after the queue has gone does no harm: a
        script error then does nothing, while a refusal to store an edit is still told. */
    class LuaCallbackMessage : public juce::CallbackMessage
    {
    public:
        LuaCallbackMessage (const juce::String& errorText, std::shared_ptr<std::atomic<bool>> finishedFlag,
                            std::shared_ptr<Reporting> reportingFlags, const juce::String& boxTitle = "Script Error",
                            bool toldWhenGone = false);
        void messageCallback() override;

    private:
        juce::String text, title;
        std::shared_ptr<std::atomic<bool>> finished;
        std::shared_ptr<Reporting> reporting;
        bool evenWhenGone;
    };

private:
    void init (const juce::String& script);
    void runScriptPacket (const juce::String& script);
    void setStringGlobalPacket (const juce::String& name, const juce::String& value);
    void processRecordPacket (int recordId, juce::UndoManager* undoManager);
    void processMetadataChangePacket (int recordId, boost::shared_ptr<QLCFDictionary> metadata);
    void processMetadataChangeWithUndoPacket (int recordId, boost::shared_ptr<QLCFDictionary> change,
                                              juce::UndoManager* undoManager);
    void processDictionaryPacket (boost::shared_ptr<QLCFDictionary> metadata, int mode, bool dirty);
    void finishPacket();
    void closePacket();

    /** Calls processMetadata with the record; 0 on success with both results on the stack,
        else the pcall status with the error message on top. */
    int callHook (const QLCFDictionary& record, bool checkHook);
    void postError (const juce::String& text);
    /** True, with the refusal posted once and the queue stopped, when the change names fields
        the library has no column for: an edit is stored whole or not at all. */
    bool refuseMissingFields (const QLCFDictionary& changes);
    static juce::String errorText (int status, lua_State* L);

    lua_State* state = nullptr;
    DatabaseProvider* provider;
    std::shared_ptr<std::atomic<bool>> finished;
    std::shared_ptr<Reporting> reporting;
    std::atomic<int> processed { 0 };

    // Last, so that it is destroyed first: its destructor waits for the packets still queued,
    // which use every field above.
    JuceThreadQueue queue;

    JUCE_DECLARE_NON_COPYABLE (LuaWorkQueue)
};
