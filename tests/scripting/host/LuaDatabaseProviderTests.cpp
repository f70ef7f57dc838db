/*
 * Checks what scripts get from the QLDatabase object, a Lua wrapper around a DatabaseProvider. The
 * helper registers the class and publishes a wrapper for the fixture's controller, and each test
 * then compares the script's answers with the controller or with records it added.
 */
#include "ScriptingTestSupport.h"

#include "scripting/host/LuaDatabaseProvider.h"

using LuaDatabaseProviders = qltest::ScriptingLibraryFixture;

namespace
{
void setDatabaseGlobal (lua_State* L, DatabaseProvider* provider)
{
    // Registration comes before push, which makes an instance of that class. The provider itself
    // stays the fixture's, and it outlives the Lua states, which are local to the tests.
    LuaDatabaseProvider::registerClass (L);
    LuaClassBinder<LuaDatabaseProvider>::push (L, new LuaDatabaseProvider (provider), true);
    lua_setglobal (L, "QLDatabase");
}
}

TEST_F (LuaDatabaseProviders, NamesAndCountsComeFromTheProvider)
{
    LuaTestState lua;
    setDatabaseGlobal (lua, controller.get());

    EXPECT_EQ (lua.eval ("return tostring(QLDatabase:recordCount())"), "0");
    EXPECT_EQ (lua.eval ("return QLDatabase:getDatabaseName()"), controller->getDatabaseName().toStdString());
    EXPECT_EQ (lua.eval ("return QLDatabase:getDatabaseUUID()"), controller->getDatabaseName().toStdString());
    // The script's UUID call answers with the name. This line shows that the provider's own two
    // values differ, so the check above can tell them apart.
    EXPECT_NE (controller->getDatabaseUUID(), controller->getDatabaseName());
}

TEST_F (LuaDatabaseProviders, RecordMethodsTakeNumbersOrNumericTextAndGiveNilOtherwise)
{
    int twelfth = 0;
    // Twelve records give an id with two digits. The last has an empty Description, which the
    // metadata check needs.
    for (int i = 1; i <= 12; ++i)
        twelfth = add ("/lib/" + juce::String (i) + ".wav", { { "Description", i == 12 ? "" : "d" } });
    ASSERT_EQ (twelfth, 12);

    LuaTestState lua;
    setDatabaseGlobal (lua, controller.get());

    EXPECT_EQ (lua.eval ("return QLDatabase:filePathForRecID('12')"), "/lib/12.wav");
    EXPECT_EQ (lua.eval ("return tostring(QLDatabase:filePathForRecID(nil)) .. tostring(QLDatabase:filePathForRecID('x'))"), "nilnil");
    // An empty field arrives as an empty string, while the absent Picture is nil.
    EXPECT_EQ (lua.eval ("local r = QLDatabase:getMetadataForRecID(12) "
                         "return '[' .. tostring(r.Description) .. ']' .. tostring(r.Picture) .. r.FilePath"),
               "[]nil/lib/12.wav");
    // Record 999 does not exist, but 12 does, so the nil hash is not due to a missing record.
    EXPECT_EQ (lua.eval ("return tostring(QLDatabase:getMetadataForRecID(999)) .. tostring(QLDatabase:hashForRecID(12))"), "nilnil");
}

TEST_F (LuaDatabaseProviders, AScriptMadeWrapperHasNoProviderAndAnswersNil)
{
    LuaTestState lua;
    LuaDatabaseProvider::registerClass (lua);
    // Without a provider the count is still the number 0; the other four answers are nil.
    EXPECT_EQ (lua.eval ("local d = dbluaprovider() return d:recordCount() .. tostring(d:getDatabaseName()) "
                         ".. tostring(d:filePathForRecID(1)) .. tostring(d:getMetadataForRecID(1)) .. tostring(d:hashForRecID(1))"),
               "0nilnilnilnil");
}
