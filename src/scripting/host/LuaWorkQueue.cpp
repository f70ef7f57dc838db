/*
 * Each public method wraps its arguments in a call and queues it, and the matching packet method
 * carries it out on the worker thread, where the Lua state is made, used and closed. The hook
 * packets pass a record to the script's processMetadata, convert the table it returns and store
 * the result through the provider or an undo manager. The shared finished flag makes later record
 * packets return at once, and errors travel to the message thread as LuaCallbackMessage objects.
 * The order matters: init is queued by the constructor and closePacket by the destructor, so all
 * other packets run between them.
 */
#include "scripting/host/LuaWorkQueue.h"

#include "database/controller/DatabaseProvider.h"
#include "database/library/ChangeMetadataAction.h"
#include "foundation/values/QLCFDictionary.h"
#include "foundation/values/QLCFLuaConversion.h"
#include "platform/alerts/QLAlertPresenter.h"
#include "scripting/host/LuaDatabaseProvider.h"
#include "scripting/host/LuaScriptingInit.h"
#include "scripting/modules/LuaModules.h"
#include "platform/text/QLUTF8Text.h"

#include <boost/make_shared.hpp>
#include <lua.hpp>

namespace
{
// The worker's thread priority: the highest normal one.
constexpr int luaWorkQueuePriority = 10;

// Carries the registry reference into the protected call and the converted value out of it, since
// lua_cpcall passes one pointer and discards whatever the function returns.
struct WorkQueueTableConversion
{
    int tableRef;
    CFTypeRef value;
};

int workQueueConvertTable (lua_State* L)
{
    auto* conversion = static_cast<WorkQueueTableConversion*> (lua_touserdata (L, 1));
    lua_rawgeti (L, LUA_REGISTRYINDEX, conversion->tableRef);
    conversion->value = cfValueFromLua (L);
    return 0;
}

/** The record made from the table on top (popped), converted in protected mode: a value the
    conversion rejects raises a Lua error, which here is the call's status and message on top
    instead of a panic of the worker. A table that converts to an array gives an empty record. */
int workQueueRecordFromTable (lua_State* L, boost::shared_ptr<QLCFDictionary>& record)
{
    // luaL_ref pops the table, so afterwards the stack holds either nothing new (success) or just
    // the error message (failure).
    WorkQueueTableConversion conversion { luaL_ref (L, LUA_REGISTRYINDEX), nullptr };
    const int status = lua_cpcall (L, workQueueConvertTable, &conversion);
    // Released before the status is looked at; otherwise a failed conversion would leave its table
    // in the registry for the life of the state.
    luaL_unref (L, LUA_REGISTRYINDEX, conversion.tableRef);

    if (status != 0)
        return status;

    if (conversion.value != nullptr && CFGetTypeID (conversion.value) == CFDictionaryGetTypeID())
    {
        record = boost::make_shared<QLCFDictionary> (static_cast<CFDictionaryRef> (conversion.value));
    }
    else
    {
        // This value does not go into the record, so its reference is given up here. CFRelease
        // must not be given null, hence the test.
        if (conversion.value != nullptr)
            CFRelease (conversion.value);
        record = boost::make_shared<QLCFDictionary>();
    }
    return 0;
}

int workQueueRegisterModules (lua_State* L)
{
    return registerLuaModules (L);
}

// Characters are dropped, not replaced by a space: "One\r\nTwo" becomes "OneTwo". Lyrics and
// values that are not strings stay as they are. Only processRecordPacket applies this.
void removeLineBreaks (QLCFDictionary& values)
{
    for (const auto& key : values.getAllKeys())
        if (key != "Lyrics" && values.getValueType (key) == QLCFDictionary::typeString)
            values.setString (values.getString (key).removeCharacters ("\r\n"), key);
}
}

//==============================================================================
LuaWorkQueue::LuaCallbackMessage::LuaCallbackMessage (const juce::String& errorText,
                                                      std::shared_ptr<std::atomic<bool>> finishedFlag,
                                                      std::shared_ptr<Reporting> reportingFlags,
                                                      const juce::String& boxTitle, bool toldWhenGone)
    : text (errorText), title (boxTitle), finished (std::move (finishedFlag)), reporting (std::move (reportingFlags)),
      evenWhenGone (toldWhenGone)
{
}

// The test for a queue that has gone comes before shown is claimed, so a suppressed script error
// does not use up the one box. With two errors posted, the first exchange returns false and opens
// the box, and the second returns true and leaves.
void LuaWorkQueue::LuaCallbackMessage::messageCallback()
{
    if (reporting->gone.load() && ! evenWhenGone)
        return;

    // One box a queue, whether or not it finished meanwhile. The flag is set before the box
    // opens: record packets stop at once, while the box waits.
    if (reporting->shown.exchange (true))
        return;

    finished->store (true);
    QLAlertPresenter::current().ask ({ title, text, { "OK" }, QLAlert::Icon::none });
}

//==============================================================================
LuaWorkQueue::LuaWorkQueue (DatabaseProvider* databaseProvider, const juce::String& initScript)
    : provider (databaseProvider),
      finished (std::make_shared<std::atomic<bool>> (false)),
      reporting (std::make_shared<Reporting>()),
      queue ("LuaThreadQueue", luaWorkQueuePriority)
{
    // The state is made in a packet rather than here so that it belongs to the worker thread from
    // the start. Capturing this is possible because queue is the last member, so the others are
    // already constructed.
    queue.addCall ([this, initScript] { init (initScript); });
}

LuaWorkQueue::~LuaWorkQueue()
{
    juce::Logger::writeToLog ("Do Finish");
    // Both flags are set before the last packet is queued: finished lets waiting record packets
    // return without storing, and gone silences script errors delivered late. closePacket goes
    // behind everything already queued, so no packet meets a closed state.
    finished->store (true);
    reporting->gone.store (true);
    queue.addCall ([this] { closePacket(); });
    // The queue member goes next: it runs what is queued, then ends the thread.
}

void LuaWorkQueue::runScript (const juce::String& script)
{
    // Captured by value, as the caller's string may be gone when the packet runs.
    queue.addCall ([this, script] { runScriptPacket (script); });
}

void LuaWorkQueue::setStringGlobal (const juce::String& name, const juce::String& value)
{
    queue.addCall ([this, name, value] { setStringGlobalPacket (name, value); });
}

void LuaWorkQueue::processRecord (int recordId, juce::UndoManager* undoManager)
{
    queue.addCall ([this, recordId, undoManager] { processRecordPacket (recordId, undoManager); });
}

void LuaWorkQueue::processMetadataChange (int recordId, boost::shared_ptr<QLCFDictionary> metadata)
{
    // The pointer is copied, not the record: caller and worker share one dictionary, so it should
    // be left alone until the packet has run.
    queue.addCall ([this, recordId, metadata] { processMetadataChangePacket (recordId, metadata); });
}

void LuaWorkQueue::processMetadataChangeWithUndo (int recordId, boost::shared_ptr<QLCFDictionary> change,
                                                  juce::UndoManager* undoManager)
{
    queue.addCall ([this, recordId, change, undoManager]
                   { processMetadataChangeWithUndoPacket (recordId, change, undoManager); });
}

void LuaWorkQueue::processDictionary (boost::shared_ptr<QLCFDictionary> metadata, int mode, bool dirty)
{
    queue.addCall ([this, metadata, mode, dirty] { processDictionaryPacket (metadata, mode, dirty); });
}

void LuaWorkQueue::finish()
{
    queue.addCall ([this] { finishPacket(); });
}

//==============================================================================
juce::String LuaWorkQueue::errorText (int status, lua_State* L)
{
    // lua_tostring gives null when the error value is neither a string nor a number, for instance
    // a table; the text then ends after the colon. Status 2 with the message "x" gives "[ ERROR ]
    // 2:x". The message stays on the stack for the caller to remove.
    const char* message = lua_tostring (L, -1);
    return "[ ERROR ] " + juce::String (status) + ":" + QLUTF8Text::toString (message != nullptr ? message : "");
}

void LuaWorkQueue::postError (const juce::String& text)
{
    (new LuaCallbackMessage (text, finished, reporting))->post();
}

bool LuaWorkQueue::refuseMissingFields (const QLCFDictionary& changes)
{
    const auto text = provider->editRefusal (changes.getAllKeys());
    if (text.isEmpty())
        return false;

    // The same edit meets the same library in every record: the rest stop here.
    juce::Logger::writeToLog (text);
    // Set here on the worker, so the very next record packet is skipped. A script error sets the
    // flag only when its box is about to open on the message thread, and further records may be
    // processed until then.
    finished->store (true);
    (new LuaCallbackMessage (text, finished, reporting, "Change Not Stored", true))->post();
    return true;
}

void LuaWorkQueue::init (const juce::String& script)
{
    jassert (state == nullptr);

    state = newLuaState (nullptr, workQueueRegisterModules);
    if (state == nullptr)
    {
        // Every later packet that needs the state is skipped; the owner still sees finish().
        jassertfalse;
        return;
    }

    LuaDatabaseProvider::registerClass (state);
    LuaClassBinder<LuaDatabaseProvider>::push (state, new LuaDatabaseProvider (provider), true);
    lua_setglobal (state, "QLDatabase");

    if (script.isEmpty())
        return;

    // Loading and running each leave exactly one message on failure, so one pop serves both, and
    // both are reported with status 1. A failed init script does not close the state: packets
    // behind it still run until the box is shown.
    if (luaL_loadstring (state, script.toRawUTF8()) != 0 || lua_pcall (state, 0, LUA_MULTRET, 0) != 0)
    {
        postError (errorText (1, state));
        lua_pop (state, 1);
    }
}

void LuaWorkQueue::runScriptPacket (const juce::String& script)
{
    if (state == nullptr)
        return;

    // LUA_MULTRET keeps whatever the script returns on the stack. The hook packets are not
    // disturbed by it, as they address their results from the top and clear the stack at their
    // end.
    if (luaL_loadstring (state, script.toRawUTF8()) != 0 || lua_pcall (state, 0, LUA_MULTRET, 0) != 0)
    {
        const auto text = errorText (1, state);
        juce::Logger::writeToLog (text);
        postError (text);
        lua_pop (state, 1);
    }
}

void LuaWorkQueue::setStringGlobalPacket (const juce::String& name, const juce::String& value)
{
    if (state == nullptr)
        return;

    // Pushed with its length, so that any byte of the text (a bracket, a quote, a NUL) is data.
    const auto utf8 = value.toUTF8();
    // sizeInBytes counts the terminating zero, which is not part of the text: "abc" takes 4 bytes
    // and is pushed with length 3.
    lua_pushlstring (state, utf8.getAddress(), utf8.sizeInBytes() - 1);
    lua_setglobal (state, name.toRawUTF8());
}

int LuaWorkQueue::callHook (const QLCFDictionary& record, bool checkHook)
{
    lua_getglobal (state, "processMetadata");
    if (checkHook && ! lua_isfunction (state, -1))
        jassertfalse;   // the call below fails with Lua's own message

    // The call below takes exactly one argument, so an empty table stands in when the record could
    // not be pushed.
    if (! record.pushToLua (state, false))
        lua_newtable (state);

    // Asking for two results makes Lua pad or cut to two, so -2 and -1 are valid after success. A
    // hook that returns only true gives true and nil, which the callers treat as no change.
    return lua_pcall (state, 1, 2, 0);
}

void LuaWorkQueue::processRecordPacket (int recordId, juce::UndoManager* undoManager)
{
    if (finished->load() || state == nullptr)
        return;

    auto record = provider->getMetadataForRecID (recordId, true, true);
    if (record == nullptr)
        record = boost::make_shared<QLCFDictionary>();

    int status = callHook (*record, true);

    // Both are needed, the changed flag and a table. The conversion reuses status, so a failing
    // hook and a rejected table end in the same error branch below.
    if (status == 0 && lua_toboolean (state, -2) && lua_istable (state, -1))
    {
        boost::shared_ptr<QLCFDictionary> newValues;
        status = workQueueRecordFromTable (state, newValues);

        if (status == 0 && newValues->count() > 0)
        {
            removeLineBreaks (*newValues);

            if (refuseMissingFields (*newValues))
            {
                // The changed flag is still on the stack here. The refused record is not counted
                // as processed.
                lua_settop (state, 0);
                return;
            }

            if (undoManager != nullptr)
            {
                // A field the record lacked is undone to the empty text, a null one to null.
                auto oldValues = boost::make_shared<QLCFDictionary>();
                // Only fields the hook returned get an old value, so undo leaves the others alone.
                // For a record { Title = "A", Artist = "B" } and new values for Title and Genre,
                // the old values are Title "A" and an empty Genre.
                for (const auto& key : newValues->getAllKeys())
                {
                    if (record->hasKey (key))
                        oldValues->setValue (record->getValue (key), key);
                    else
                        oldValues->setString ({}, key);
                }
                // The undo manager takes ownership of the action and performs it now, on the
                // worker thread.
                undoManager->perform (new ChangeMetadataAction (recordId, oldValues, newValues, provider));
            }
            else
            {
                provider->updateRecord (recordId, newValues);
            }
        }
    }

    if (status != 0)
    {
        postError (errorText (status, state));
        lua_settop (state, 0);
        return;
    }

    // Counts records the hook ran on without error, including those it left unchanged.
    ++processed;
    lua_settop (state, 0);
    // A full collection after each record, once the stack is cleared and its tables can be
    // reclaimed, keeps them from piling up over a long run.
    lua_gc (state, LUA_GCCOLLECT, 0);
}

void LuaWorkQueue::processMetadataChangePacket (int recordId, boost::shared_ptr<QLCFDictionary> metadata)
{
    if (finished->load() || state == nullptr || metadata == nullptr)
        return;

    // The hook gets the caller's dictionary, not the stored record, and only what it returns is
    // written. If it reports no change, nothing is stored.
    int status = callHook (*metadata, false);

    if (status == 0 && lua_toboolean (state, -2) && lua_istable (state, -1))
    {
        boost::shared_ptr<QLCFDictionary> newValues;
        status = workQueueRecordFromTable (state, newValues);
        if (status == 0 && newValues->count() > 0)
        {
            if (refuseMissingFields (*newValues))
            {
                lua_settop (state, 0);
                return;
            }

            provider->updateRecord (recordId, newValues);
        }
    }

    if (status != 0)
    {
        postError (errorText (status, state));
        lua_settop (state, 0);
        return;
    }

    ++processed;
    lua_settop (state, 0);
}

void LuaWorkQueue::processMetadataChangeWithUndoPacket (int recordId, boost::shared_ptr<QLCFDictionary> change,
                                                        juce::UndoManager* undoManager)
{
    if (finished->load())
        return;

    // This packet runs no script, so it also works when no state could be made. The refusal comes
    // before the undo manager is touched, so a refused change leaves no undo step.
    if (change != nullptr && refuseMissingFields (*change))
        return;

    if (undoManager != nullptr)
    {
        if (change != nullptr && change->count() > 0)
        {
            auto record = provider->getMetadataForRecID (recordId, true, true);
            auto oldValues = makeUndoValues (record != nullptr ? record : boost::make_shared<QLCFDictionary>(), change);
            undoManager->perform (new ChangeMetadataAction (recordId, oldValues, change, provider));
        }
    }
    else if (change != nullptr)
    {
        provider->updateRecord (recordId, change);
    }

    ++processed;
}

void LuaWorkQueue::processDictionaryPacket (boost::shared_ptr<QLCFDictionary> metadata, int mode, bool dirty)
{
    if (finished->load() || state == nullptr || metadata == nullptr)
        return;

    int status = callHook (*metadata, true);

    if (status == 0 && lua_toboolean (state, -2) && lua_istable (state, -1))
        status = workQueueRecordFromTable (state, metadata);

    if (status != 0)
    {
        // finished can turn true while the hook runs, for example when the queue is being deleted;
        // the error is then not posted. Either way the record is not added.
        if (! finished->load())
            postError (errorText (status, state));
        lua_settop (state, 0);
        return;
    }

    // A record the hook left alone is still added: the hook only adjusts what scanning found.
    provider->addRecord (metadata, true, mode, dirty);
    lua_settop (state, 0);
}

void LuaWorkQueue::finishPacket()
{
    juce::Logger::writeToLog ("Do Finish");
    // Being a packet itself, this takes effect only after the work queued before it, so polling
    // isFinished() waits for that work unless an error or a refusal ended the queue earlier.
    finished->store (true);
}

void LuaWorkQueue::closePacket()
{
    // Closing on the worker means finalisers of objects left in the state run there too. The state
    // is null when init could not make one.
    if (state != nullptr)
        lua_close (state);
    state = nullptr;
}
