#include "network/catalogue/QLDaemonConnector.h"

#include "app/preferences/QLApplication.h"
#include "foundation/crypto/JUCEBlowFish.h"
#include "foundation/values/QLCFDictionary.h"
#include "network/signing/QLSignature.h"
#include "network/catalogue/TunequillHolders.h"
#include "platform/files/FileReplacement.h"
#include "platform/files/RegularFileRead.h"
#include "platform/text/QLJSONReader.h"
#include "scripting/binding/LuaClassBinder.h"
#include "scripting/binding/LuaUtils.h"
#include "waveform/pathhash/QLPathHash.h"

#include <boost/make_shared.hpp>
#include <lua.hpp>

#include <atomic>
#include <new>

struct QLDaemonConnectorSilent : public QLDaemonConnector {};

namespace
{
QLDaemonConnectorSilent& silentConnector()
{
    static QLDaemonConnectorSilent connector;
    return connector;
}

std::atomic<QLDaemonConnector*> installedConnector { nullptr };

//==============================================================================
// The password file: one line per address, address, tab, the password enciphered under the
// application key. Written whole through a temporary of mode 0600, so it is never readable by
// others, not even for a moment. The last typed password has the address "".
//
// It is read as a regular file within a bound far above the few lines of addresses it holds;
// one that cannot be read so is never written over, so that a store is not lost by a save.
constexpr juce::int64 maxPasswordFileBytes = 1024 * 1024;

bool readPasswordLines (juce::StringArray& lines)
{
    lines.clear();
    const auto file = QLDaemonConnector::getPasswordFile();
    juce::String text;
    const auto outcome = qlfiles::readRegularText (file, maxPasswordFileBytes, text);
    if (outcome != qlfiles::ReadOutcome::read && outcome != qlfiles::ReadOutcome::missing)
    {
        qlfiles::logRefusal (file.getFullPathName(), qlfiles::describe (outcome, maxPasswordFileBytes));
        return false;
    }
    lines.addLines (text);
    lines.removeEmptyStrings();
    return true;
}

bool writePasswordLines (const juce::StringArray& lines)
{
    const auto text = lines.joinIntoString ("\n") + "\n";
    const auto written = writeFileWhole (QLDaemonConnector::getPasswordFile(), [&text] (juce::OutputStream& out)
    {
        return out.write (text.toRawUTF8(), text.getNumBytesAsUTF8());
    }, QLReplacementCopy::Attributes::userOnly);
    if (written.failed())
        juce::Logger::writeToLog (written.getErrorMessage());
    return written.wasOk();
}

JUCEBlowFish::Key passwordKey()
{
    return JUCEBlowFish::Key (QLApplication::getInstance()->getShortName());
}

juce::String readPassword (const juce::String& address)
{
    const auto prefix = address + "\t";
    juce::StringArray lines;
    readPasswordLines (lines);
    for (const auto& line : lines)
        if (line.startsWith (prefix))
            return JUCEBlowFish::decryptBase64ToString (line.substring (prefix.length()), passwordKey());
    return {};
}

void writePassword (const juce::String& address, const juce::String& password)
{
    // Tabs and line breaks would break the file's lines; such addresses keep no password.
    if (address.containsAnyOf ("\t\r\n"))
        return;
    const auto prefix = address + "\t";
    juce::StringArray lines;
    if (! readPasswordLines (lines))
        return;
    juce::StringArray kept;
    for (const auto& line : lines)
        if (! line.startsWith (prefix))
            kept.add (line);
    if (password.isNotEmpty())
        kept.add (prefix + JUCEBlowFish::encryptStringToBase64 (password, passwordKey()));
    writePasswordLines (kept);
}

//==============================================================================
// Drops a first argument that is the connector table itself (colon calls).
void dropSelf (lua_State* L)
{
    if (lua_gettop (L) >= 1 && lua_istable (L, 1))
    {
        lua_getfield (L, 1, "__userdata");
        const bool isSelf = ! lua_isnil (L, -1);
        lua_pop (L, 1);
        if (isSelf)
            lua_remove (L, 1);
    }
}

// The parameters table at the index as the resource's query.
bool resourceFrom (lua_State* L, int pathIndex, int tableIndex, juce::String& resource)
{
    if (! lua_istable (L, tableIndex))
        return false;
    lua_pushvalue (L, tableIndex);
    auto pairs = luaTableToStringPairArray (L);
    lua_pop (L, 1);
    resource = luaStringToText (L, pathIndex)
             + QLSignature::buildSignedQuery (pairs != nullptr ? *pairs : juce::StringPairArray(),
                                              QLDaemonConnector::getInstance()->getUseEncryption());
    return true;
}

//==============================================================================
// Whether a state still lives: a flag that the state's registry holds through a userdata, whose
// collection when the state is closed clears it. An asynchronous answer that arrives after the
// state was closed (a new catalogue connection, the program quitting) then finds it gone.
using AliveFlag = std::shared_ptr<std::atomic<bool>>;
const char* const aliveKey = "ql.daemonconnector.alive";

int aliveGc (lua_State* L)
{
    if (auto* flag = static_cast<AliveFlag*> (lua_touserdata (L, 1)))
    {
        if (*flag != nullptr)
            (*flag)->store (false);
        flag->~AliveFlag();
    }
    return 0;
}

AliveFlag aliveFlagOf (lua_State* L)
{
    lua_getfield (L, LUA_REGISTRYINDEX, aliveKey);
    if (auto* existing = static_cast<AliveFlag*> (lua_touserdata (L, -1)))
    {
        auto flag = *existing;
        lua_pop (L, 1);
        return flag;
    }
    lua_pop (L, 1);

    auto* slot = new (lua_newuserdata (L, sizeof (AliveFlag))) AliveFlag (std::make_shared<std::atomic<bool>> (true));
    lua_newtable (L);
    lua_pushcfunction (L, aliveGc);
    lua_setfield (L, -2, "__gc");
    lua_setmetatable (L, -2);
    lua_setfield (L, LUA_REGISTRYINDEX, aliveKey);
    return *slot;
}

int wrongParams (lua_State* L)
{
    return raiseLuaError (L, "Wrong params - 3rd parameter should be a table");
}

TunequillHelpers::TunequillHolders* holderOf (lua_State* L)
{
    if (! lua_istable (L, lua_upvalueindex (1)))
        return nullptr;
    lua_getfield (L, lua_upvalueindex (1), "_proxy");
    auto** slot = static_cast<TunequillHelpers::TunequillHolders**> (luaL_checkudata (L, -1, "tqmt"));
    lua_pop (L, 1);
    return slot != nullptr ? *slot : nullptr;
}

const char* const importMeta = "ql.tq.playlist";

int importGc (lua_State* L)
{
    auto** slot = static_cast<QLSpotPlaylist**> (luaL_checkudata (L, 1, importMeta));
    if (slot != nullptr && *slot != nullptr)
    {
        delete static_cast<TunequillHelpers::PlaylistImport*> (*slot);
        *slot = nullptr;
    }
    return 0;
}

// import:processMetadata (table): one record per track; "Picture" arrives as base64 text.
int processMetadata (lua_State* L)
{
    auto** slot = static_cast<QLSpotPlaylist**> (luaL_checkudata (L, 1, importMeta));
    if (slot == nullptr || *slot == nullptr || ! lua_istable (L, lua_gettop (L)))
        return 0;

    lua_pushvalue (L, lua_gettop (L));
    auto record = boost::make_shared<QLCFDictionary> (L);
    lua_pop (L, 1);

    if (record->hasKey ("Picture"))
    {
        const auto text = record->getString ("Picture");
        record->removeValue ("Picture");
        juce::MemoryOutputStream decoded;
        if (text.isNotEmpty() && juce::Base64::convertFromBase64 (decoded, text) && decoded.getDataSize() > 0)
            record->setData (decoded.getMemoryBlock(), "Picture");
    }
    (*slot)->records.push_back (record);
    return 0;
}

void pushImport (lua_State* L, TunequillHelpers::PlaylistImport* import)
{
    auto** slot = static_cast<QLSpotPlaylist**> (lua_newuserdata (L, sizeof (QLSpotPlaylist*)));
    *slot = import;
    if (luaL_newmetatable (L, importMeta) != 0)
    {
        lua_pushcfunction (L, importGc);
        lua_setfield (L, -2, "__gc");
        lua_newtable (L);
        lua_pushcfunction (L, processMetadata);
        lua_setfield (L, -2, "processMetadata");
        lua_setfield (L, -2, "__index");
    }
    lua_setmetatable (L, -2);
}
}

//==============================================================================
QLDaemonConnector* QLDaemonConnector::getInstance()
{
    auto* connector = installedConnector.load();
    return connector != nullptr ? connector : &silentConnector();
}

void QLDaemonConnector::install (QLDaemonConnector* connector)
{
    installedConnector = connector;
}

QLDaemonConnector::Reply QLDaemonConnector::getResource (const juce::String&, const juce::StringPairArray&)  { return {}; }
void QLDaemonConnector::getResourceAsync (const juce::String&, const juce::StringPairArray&, AsyncCompletion) {}
QLDaemonConnector::Reply QLDaemonConnector::getResourceData (const juce::String&, const juce::StringPairArray&, bool)  { return {}; }
QLDaemonConnector::Reply QLDaemonConnector::downloadResource (const juce::String&, const juce::StringPairArray&, const juce::String&)  { return {}; }

juce::StringPairArray QLDaemonConnector::makeSignedHeaders (const juce::String& resource, const juce::StringPairArray& headers) const
{
    const auto identity = QLSignature::installationSetting ("daemonAccessKeyId");
    const auto secret = QLSignature::installationSetting ("daemonSecretKey");
    // Enciphered query values need the audition secret as well.
    if (identity.isEmpty() || secret.isEmpty()
        || (useEncryption && QLSignature::installationSetting ("auditionSecretKey").isEmpty()))
    {
        static std::atomic<bool> told { false };
        if (! told.exchange (true))
            juce::Logger::writeToLog ("The daemon key pair (or the audition secret) is not set: signed requests are not sent");
        return {};
    }
    return QLSignature::makeSignedHeaders ("GET", resource, identity, secret, useEncryption, headers);
}

void QLDaemonConnector::reportHttpError (int code, const juce::String& responseText)
{
    juce::Logger::writeToLog (juce::String::formatted ("HTTP Error:%i", code));
    if (code == 22 && responseText.isNotEmpty())
        juce::Logger::writeToLog (responseText);
}

void QLDaemonConnector::deliverResponse (lua_State* L, int callbackReference, int status, const juce::MemoryBlock& body)
{
    JUCE_ASSERT_MESSAGE_THREAD
    lua_settop (L, 0);
    if (callbackReference == LUA_NOREF || callbackReference == LUA_REFNIL)
        return;
    lua_rawgeti (L, LUA_REGISTRYINDEX, callbackReference);
    luaL_unref (L, LUA_REGISTRYINDEX, callbackReference);
    lua_pushinteger (L, status);
    lua_pushlstring (L, static_cast<const char*> (body.getData()), body.getSize());
    // A script error (or a callback that is no function) must not end the program.
    const int result = lua_pcall (L, 2, 0, 0);
    if (result != 0)
    {
        juce::Logger::writeToLog (juce::String::formatted ("[ ERROR ] %d:", result) + luaStringToText (L, -1));
        lua_settop (L, 0);
    }
}

//==============================================================================
int QLDaemonConnector::setUseEncryption (lua_State* L)
{
    dropSelf (L);
    getInstance()->setUseEncryption (lua_gettop (L) >= 1 && lua_toboolean (L, lua_gettop (L)) != 0);
    return 0;
}

int QLDaemonConnector::setServiceURL (lua_State* L)
{
    dropSelf (L);
    if (lua_gettop (L) != 1 || lua_type (L, 1) != LUA_TSTRING || luaStringToText (L, 1).isEmpty())
        return raiseLuaError (L, "invalid parameters");
    getInstance()->setServiceURL (luaStringToText (L, 1));
    return 0;
}

int QLDaemonConnector::getResource (lua_State* L)
{
    dropSelf (L);
    int callback = LUA_NOREF;
    bool asynchronous = false;
    if (lua_gettop (L) == 3)
    {
        lua_pushvalue (L, 3);                     // kept whatever its type
        callback = luaL_ref (L, LUA_REGISTRYINDEX);
        lua_settop (L, 2);
        asynchronous = true;
    }
    if (lua_gettop (L) != 2)
        return raiseLuaError (L, "invalid parameters");

    juce::String resource;
    if (! resourceFrom (L, 1, 2, resource))
    {
        if (asynchronous)
            luaL_unref (L, LUA_REGISTRYINDEX, callback);
        return wrongParams (L);
    }

    if (asynchronous)
    {
        auto alive = aliveFlagOf (L);
        getInstance()->getResourceAsync (resource, {}, [L, callback, alive] (int status, const juce::MemoryBlock& body)
        {
            juce::MessageManager::callAsync ([L, callback, alive, status, body]
            {
                if (alive->load())
                    deliverResponse (L, callback, status, body);
                else
                    juce::Logger::writeToLog ("getResource: the script's state was closed, its answer is dropped");
            });
        });
        return 0;
    }

    const auto response = getInstance()->getResource (resource, {});
    lua_pushinteger (L, response.status);
    const auto text = response.text.toStdString();
    lua_pushlstring (L, text.data(), text.size());
    return 2;
}

int QLDaemonConnector::getResourceData (lua_State* L)
{
    dropSelf (L);
    if (lua_gettop (L) != 2)
        return raiseLuaError (L, "invalid parameters");
    juce::String resource;
    if (! resourceFrom (L, 1, 2, resource))
        return wrongParams (L);

    const auto response = getInstance()->getResourceData (resource, {});
    lua_pushinteger (L, response.status);
    if (response.data != nullptr)
        lua_pushlstring (L, static_cast<const char*> (response.data->getData()), response.data->getSize());
    else
        lua_pushnil (L);
    return 2;
}

int QLDaemonConnector::downloadResource (lua_State* L)
{
    dropSelf (L);
    bool withCallback = false;
    if (lua_gettop (L) == 4)
    {
        if (! lua_isfunction (L, 4))
            return raiseLuaError (L, "callback must be a function");
        withCallback = true;
    }
    const int callbackIndex = withCallback ? 4 : 0;
    if (lua_gettop (L) - (withCallback ? 1 : 0) != 3)
        return raiseLuaError (L, "invalid parameters");

    juce::String resource;
    if (! resourceFrom (L, 1, 3, resource))
        return wrongParams (L);

    const auto destination = luaStringToText (L, 2);
    const auto response = getInstance()->downloadResource (resource, {}, destination);

    if (! withCallback)
    {
        lua_pushinteger (L, response.status);
        return 1;
    }

    // The download ran here; its callback is told the status, protected like every callback.
    lua_pushvalue (L, callbackIndex);
    lua_pushinteger (L, response.status);
    if (lua_pcall (L, 1, 0, 0) != 0)
    {
        juce::Logger::writeToLog ("[ ERROR ] 2:" + luaStringToText (L, -1));
        lua_pop (L, 1);
    }
    return 0;
}

juce::String QLDaemonConnector::loginResponse (const juce::String& userName, const juce::String& password)
{
    const auto challenge = QLSignature::installationSetting ("tunequillChallenge");
    return QLSignature::md5Hex (userName + ":" + QLSignature::md5Hex (password) + ":" + challenge);
}

int QLDaemonConnector::tunequillLogin (lua_State* L)
{
    const int n = lua_gettop (L);
    if (n < 2)
        return raiseLuaError (L, "invalid parameters");
    const auto user = luaStringToText (L, n - 1);
    const auto password = luaStringToText (L, n);

    lua_newtable (L);
    const auto pushText = [L] (const char* field, const juce::String& text)
    {
        const auto bytes = text.toStdString();
        lua_pushlstring (L, bytes.data(), bytes.size());
        lua_setfield (L, -2, field);
    };
    pushText ("username", user);
    pushText ("challenge", QLSignature::installationSetting ("tunequillChallenge"));
    pushText ("response", loginResponse (user, password));
    return 1;
}

int QLDaemonConnector::parseJSON (lua_State* L)
{
    if (lua_gettop (L) >= 1)
        juce::ignoreUnused (QLJSONReader::read (luaStringToText (L, lua_gettop (L))));
    return 0;
}

int QLDaemonConnector::startPlaylist (lua_State* L)
{
    auto* holder = holderOf (L);
    dropSelf (L);
    int onShown = LUA_NOREF;
    if (lua_gettop (L) == 3)
    {
        if (! lua_isfunction (L, 3))
            juce::Logger::writeToLog ("startPlaylist: the third argument is not a function");
        else
        {
            lua_pushvalue (L, 3);
            onShown = luaL_ref (L, LUA_REGISTRYINDEX);
        }
        lua_settop (L, 2);
    }
    if (lua_gettop (L) != 2)
        return raiseLuaError (L, "invalid parameters");

    auto* import = new TunequillHelpers::PlaylistImport();
    import->title = luaStringToText (L, 1);
    import->path = luaStringToText (L, 2);
    pushImport (L, import);

    if (holder != nullptr)
        holder->showProgress (*import, onShown);
    else if (onShown != LUA_NOREF)
        luaL_unref (L, LUA_REGISTRYINDEX, onShown);
    return 1;
}

int QLDaemonConnector::setPlaylistProgress (lua_State* L)
{
    auto* holder = holderOf (L);
    dropSelf (L);
    if (lua_gettop (L) != 1)
        return raiseLuaError (L, "invalid parameters");
    if (holder != nullptr)
        holder->setProgress (lua_tonumber (L, 1));
    return 0;
}

int QLDaemonConnector::showPlaylists (lua_State* L)
{
    if (auto* holder = holderOf (L))
        holder->showPlaylists (L, lua_gettop (L));
    lua_gc (L, LUA_GCCOLLECT, 0);
    return 0;
}

int QLDaemonConnector::showTracks (lua_State* L)
{
    if (auto* holder = holderOf (L))
        holder->showTracks (L, lua_gettop (L));
    return 0;
}

//==============================================================================
juce::File QLDaemonConnector::getPasswordFile()
{
    auto app = QLApplication::getInstance();
    return (app != nullptr ? app->getSupportFolder() : juce::File::getSpecialLocation (juce::File::userHomeDirectory))
               .getChildFile (".tqlogins");
}

juce::String QLDaemonConnector::loadSavedPassword (const juce::String& address)  { return address.isEmpty() ? juce::String() : readPassword (address); }
void QLDaemonConnector::storePassword (const juce::String& address, const juce::String& password)
{
    if (address.isNotEmpty())
        writePassword (address, password);
}
juce::String QLDaemonConnector::loadLastPassword()                        { return readPassword ({}); }
void QLDaemonConnector::storeLastPassword (const juce::String& password)  { writePassword ({}, password); }

int QLDaemonConnector::saveLogin (lua_State* L)
{
    const int n = lua_gettop (L);
    if (n < 1 || ! lua_istable (L, n))
        return raiseLuaError (L, "pass in the credentials");

    juce::String fields[3];
    const char* names[] = { "serviceIP", "username", "password" };
    for (int i = 0; i < 3; ++i)
    {
        lua_getfield (L, n, names[i]);
        const bool isText = lua_type (L, -1) == LUA_TSTRING;
        if (isText)
            fields[i] = luaStringToText (L, -1);
        lua_pop (L, 1);
        if (! isText)
            return raiseLuaError (L, "pass in the credentials");
    }

    auto** tree = static_cast<juce::ValueTree**> (lua_touserdata (L, lua_upvalueindex (1)));
    if (tree != nullptr && *tree != nullptr)
    {
        auto logins = (*tree)->getOrCreateChildWithName ("tqlogins", nullptr);
        const juce::Identifier type ("login" + sha1OfString (fields[0]));
        auto entry = logins.getOrCreateChildWithName (type, nullptr);
        entry.setProperty ("serviceIP", fields[0], nullptr);
        entry.setProperty ("username", fields[1], nullptr);
        entry.setProperty ("logintime", juce::Time::currentTimeMillis(), nullptr);
        entry.removeProperty ("password", nullptr);   // never kept in the preferences
    }
    storePassword (fields[0], fields[2]);
    return 0;
}
