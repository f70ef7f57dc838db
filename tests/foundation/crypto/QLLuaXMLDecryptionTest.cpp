/*
 * Enciphers texts in C++ under a chosen key, passes them to Lua as globals and checks what the two
 * decrypt functions make of them. The key never appears in a script: the functions take it from
 * the application's preferences, so a test that expects plain text sets the preference before it
 * calls them.
 */
#include "LuaTestState.h"

#include "app/preferences/QLApplication.h"
#include "foundation/crypto/JUCEBlowFish.h"
#include "foundation/crypto/QLLuaXMLDecryption.h"
#include "scripting/modules/LuaMemoryBlock.h"

namespace
{
/** A preferences model of its own, so the key setting belongs to the test. */
struct XMLDecryptionState : LuaTestState
{
    qltest::TempFolder support;
    QLApplication::Ptr app;

    XMLDecryptionState()
    {
        // The override comes before getInstance, so that the model is set up with the temporary
        // folder as its support folder.
        QLApplication::setSupportFolderOverride (support.get());
        app = QLApplication::getInstance();
        registerLuaXMLDecryptionFunctions (L);
    }

    ~XMLDecryptionState()
    {
        // The reference is dropped while the override still stands. The support member is
        // destroyed after this body has run, so the folder outlives both steps.
        app = nullptr;
        QLApplication::setSupportFolderOverride ({});
    }

    // Sets two globals from one cipher text: the block object under the given name and its raw
    // bytes as a Lua string under that name plus "Bytes", so "xml" also gives "xmlBytes". The
    // string is pushed with its length because cipher text can contain zero bytes.
    void pushEnciphered (const char* global, const juce::String& text, const juce::String& key)
    {
        const auto block = JUCEBlowFish::encryptBytes (text.toRawUTF8(), text.getNumBytesAsUTF8(), JUCEBlowFish::Key (key));
        LuaClassBinder<LuaMemoryBlock>::push (L, new LuaMemoryBlock (block), true);
        lua_setglobal (L, global);
        lua_pushlstring (L, static_cast<const char*> (block.getData()), block.getSize());
        lua_setglobal (L, (juce::String (global) + "Bytes").toRawUTF8());
    }
};
}

TEST (QLLuaXMLDecryption, WithoutAConfiguredKeyBothFunctionsRaise)
{
    XMLDecryptionState lua;
    lua.pushEnciphered ("xml", "<a/>", "some key");
    EXPECT_EQ (lua.eval ("local ok, e = pcall(decryptXMLString, xml) return e"), "no XML decryption key is set");
    EXPECT_EQ (lua.eval ("local ok, e = pcall(decryptXMLFunction, xml) return e"), "no XML decryption key is set");
}

TEST (QLLuaXMLDecryption, ConfiguredKeyDeciphersTextsAndChunks)
{
    XMLDecryptionState lua;
    lua.app->setPreference (xmlDecryptionKeyPreference, "install key");
    lua.pushEnciphered ("xml", "<list><item/></list>", "install key");
    lua.pushEnciphered ("chunk", "return 40 + 2", "install key");
    // This text deciphers correctly but does not compile as Lua, so decryptXMLFunction returns nil
    // and a message where a bad argument raises.
    lua.pushEnciphered ("broken", "return +", "install key");

    EXPECT_EQ (lua.eval ("return decryptXMLString(xml)"), "<list><item/></list>");
    EXPECT_EQ (lua.eval ("return decryptXMLString(xmlBytes)"), "<list><item/></list>");
    EXPECT_EQ (lua.eval ("return tostring(decryptXMLFunction(chunk)())"), "42");
    EXPECT_EQ (lua.eval ("local f, e = decryptXMLFunction(broken) return tostring(f) .. ' ' .. tostring(e ~= nil)"), "nil true");
    EXPECT_EQ (lua.eval ("local ok, e = pcall(decryptXMLString, {}) return e"), "invalid parameters");
    lua.app->removePreference (xmlDecryptionKeyPreference);
}
