/*
 * Checks the Lua userPrefs object, which reads and writes a juce::ValueTree that the C++ side
 * holds as well, and the preference files scripts make with createPrefFile. The fixture registers
 * both on one state and puts a temporary folder's path in the global root. Tests write on one side
 * and read on the other, save and reload in both file formats, make disk calls fail, and write
 * from a second thread.
 */
#include "StdlibTestState.h"

#include "scripting/stdlib/LuaUserPrefs.h"

#include "QLFaultInjection.h"

#include <atomic>
#include <cerrno>

namespace
{
struct UserPrefsFixture : public ::testing::Test
{
    // A ValueTree is a handle to shared, reference-counted data, so this member sees what scripts
    // write through the tree registered below.
    juce::ValueTree prefs { "userPrefs" };
    qltest::TempFolder temp;
    StdlibTestState lua;

    UserPrefsFixture()
    {
        juce::MessageManager::getInstance();   // this thread is the message thread
        LuaUserPrefs::registerUserPrefs (lua, prefs);
        LuaUserPrefs::registerCreatePrefFile (lua);
        lua.run (("root = [[" + temp.get().getFullPathName().toStdString() + "]]").c_str());
    }
};

TEST_F (UserPrefsFixture, FieldsReadAndWriteTheSharedTree)
{
    lua.run ("userPrefs.count = 3 userPrefs.name = 'door' userPrefs.flag = true");
    EXPECT_EQ (lua.value ("userPrefs.count"), "3");
    EXPECT_EQ ((int) prefs.getProperty ("count"), 3);
    EXPECT_EQ (lua.value ("userPrefs:toTable().count"), "3");
    EXPECT_EQ (lua.value ("userPrefs:toTable().name"), "door");

    // Assigning nil stores an empty value and keeps the property. Lua reads nil in both cases, so
    // only the C++ side can tell a cleared property from a missing one.
    lua.run ("userPrefs.count = nil");
    EXPECT_TRUE (prefs.hasProperty ("count"));
    EXPECT_TRUE (prefs.getProperty ("count").isVoid());
    EXPECT_EQ (lua.value ("userPrefs.count"), "nil");
    EXPECT_EQ (lua.value ("userPrefs.missing"), "nil");

    // Three entries go in and two come out: the plain values are kept and the nested table is left
    // out.
    lua.run ("userPrefs.options = { a = 1, b = 'x', nested = { 1 } }");
    auto* options = prefs.getProperty ("options").getDynamicObject();
    ASSERT_NE (options, nullptr);
    EXPECT_EQ (options->getProperties().size(), 2);
    EXPECT_FALSE (options->hasProperty ("nested"));

    prefs.setProperty ("list", juce::Array<juce::var> { 1, "two" }, nullptr);
    EXPECT_EQ (lua.value ("table.concat(userPrefs.list, ',')"), "1,two");

    EXPECT_EQ (lua.value ("type(userPrefs.save)"), "function");
    // Assigning to a method's name hides the method for the script but must not create a property
    // in the tree, or it would end up in saved files.
    lua.run ("userPrefs.save = 1");
    EXPECT_EQ (lua.value ("userPrefs.save"), "1");
    EXPECT_FALSE (prefs.hasProperty ("save"));
    EXPECT_EQ (lua.value ("userPrefs[''] "), "nil");
    // value() puts "return " before its text and an assignment is a statement, so it is wrapped in
    // a function called on the spot.
    EXPECT_EQ (lua.value ("(function() userPrefs[''] = 1 end)()"), "raised: invalid parameters");
}

TEST_F (UserPrefsFixture, SavedFilesLoadBackAndAFailedSaveKeepsTheOldFile)
{
    lua.run ("userPrefs.count = 3 userPrefs.name = 'door'");
    // Taken before saving as the reference that both reloaded files must reproduce.
    const auto before = lua.value ("userPrefs:toString()");
    lua.run ("userPrefs:saveXML(root .. '/prefs.xml') userPrefs:save(root .. '/prefs.bin')");
    EXPECT_TRUE (temp.get().getChildFile ("prefs.xml").loadFileAsString().startsWith ("<?xml"));

    lua.run ("a = createPrefFile('userPrefs') a:loadXML(root .. '/prefs.xml')");
    EXPECT_EQ (lua.value ("a:toString()"), before);
    // b starts as 'other' yet must print like userPrefs, so loading replaces the tree's type along
    // with its properties.
    lua.run ("b = createPrefFile('other') b:load(root .. '/prefs.bin')");
    EXPECT_EQ (lua.value ("b:toString()"), before);
    // Loading a missing file must leave b's own value of 9 in place.
    lua.run ("b.count = 9 b:load(root .. '/missing.bin')");
    EXPECT_EQ ((int) prefs.getProperty ("count"), 3);   // b stands for its loaded tree
    EXPECT_EQ (lua.value ("b.count"), "9");
    // A binary file whose child count passes its end is refused whole (the framework's reader
    // would reserve room for 824 million children).
    ASSERT_TRUE (temp.get().getChildFile ("bad.bin").replaceWithData ("1p1\x01\0\0\x04\0\0\x20\x31", 11));
    lua.run ("b:load(root .. '/bad.bin')");
    EXPECT_EQ (lua.value ("b.count"), "9");

    // A target that cannot be replaced (a folder in its place) is left as it was.
    const auto blocked = temp.get().getChildFile ("blocked.xml");
    blocked.createDirectory();
    // A folder that holds a file can't be replaced by a rename, which makes the save fail at its
    // last step.
    blocked.getChildFile ("keep").replaceWithText ("kept");
    // Only the start of the message is compared, so whatever follows the path is free to differ.
    EXPECT_EQ (lua.value ("userPrefs:saveXML(root .. '/blocked.xml')").rfind ("raised: Unable to write " + blocked.getFullPathName().toStdString(), 0), 0u);
    EXPECT_EQ (blocked.getChildFile ("keep").loadFileAsString(), "kept");

    EXPECT_EQ (lua.value ("createPrefFile()"), "raised: invalid parameters");
    EXPECT_EQ (lua.value ("userPrefs:save()"), "raised: invalid parameters");
    // Called with a dot instead of a colon, so no object is passed and the call is refused.
    EXPECT_EQ (lua.value ("userPrefs.toTable()"), "raised: invalid parameters");
}

// A save the disk refuses at any of its calls raises the reason in the script, and the file
// saved before stays whole.
TEST_F (UserPrefsFixture, ASaveTheDiskRefusesRaisesAndKeepsTheSavedFile)
{
    lua.run ("userPrefs.count = 3 userPrefs:saveXML(root .. '/prefs.xml') userPrefs:save(root .. '/prefs.bin')");
    const auto xml = temp.get().getChildFile ("prefs.xml");
    const auto bin = temp.get().getChildFile ("prefs.bin");
    juce::MemoryBlock xmlBefore, binBefore;
    ASSERT_TRUE (xml.loadFileAsData (xmlBefore) && bin.loadFileAsData (binBefore));
    // Makes the next save differ from the files on disk. With the count still 3, a save that
    // wrongly went through would leave the same bytes and the comparison below would not notice.
    lua.run ("userPrefs.count = 4");

    // Four calls times two errors make eight rounds, and each tries both formats, so a step that
    // ignores its failure shows up under the traced name.
    for (const auto call : { qlfault::Call::write, qlfault::Call::fsync, qlfault::Call::close, qlfault::Call::rename })
    {
        for (const int error : { EIO, ENOSPC })
        {
            SCOPED_TRACE (std::string (qlfault::nameOf (call)) + " " + std::to_string (error));
            std::string xmlResult, binResult;
            {
                // Lives only in this block, so the fault is gone before the files are read back.
                const qlfault::Armed armed ({ call, error, temp.get().getFullPathName().toStdString(), 0, -1 });
                xmlResult = lua.value ("userPrefs:saveXML(root .. '/prefs.xml')");
                binResult = lua.value ("userPrefs:save(root .. '/prefs.bin')");
            }
            EXPECT_EQ (xmlResult.rfind ("raised: Unable to write " + xml.getFullPathName().toStdString(), 0), 0u) << xmlResult;
            EXPECT_EQ (binResult.rfind ("raised: Unable to write " + bin.getFullPathName().toStdString(), 0), 0u) << binResult;
            juce::MemoryBlock xmlAfter, binAfter;
            EXPECT_TRUE (xml.loadFileAsData (xmlAfter) && xmlAfter == xmlBefore);
            EXPECT_TRUE (bin.loadFileAsData (binAfter) && binAfter == binBefore);
        }
    }

    EXPECT_EQ (lua.value ("userPrefs:save(root .. '/prefs.bin')"), "<none>");
    lua.run ("b = createPrefFile('other') b:load(root .. '/prefs.bin')");
    EXPECT_EQ (lua.value ("b.count"), "4");
}

TEST_F (UserPrefsFixture, WritesFromAJobThreadHappenOnTheMessageThread)
{
    std::atomic<bool> done { false };
    std::atomic<bool> wroteOnMessageThread { false };

    struct Watcher : juce::ValueTree::Listener
    {
        std::atomic<bool>& flag;
        explicit Watcher (std::atomic<bool>& f) : flag (f) {}
        // ValueTree calls its listeners directly on the thread that changes the property, so the
        // thread seen here is the one that did the write.
        void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override
        {
            flag = juce::MessageManager::getInstance()->isThisTheMessageThread();
        }
    } watcher (wroteOnMessageThread);
    prefs.addListener (&watcher);

    std::string result;
    // The job captures locals by reference, so the test must not leave before it ends. result is
    // written before the atomic done is set, which makes it complete once done reads true.
    juce::Thread::launch ([&]
    {
        result = lua.value ("(function() userPrefs.fromJob = 5 return userPrefs.fromJob end)()");
        done = true;
    });
    // This thread is the message thread, which the job's write depends on. The wait has to let
    // messages through; a plain join here would hold up the write it is waiting for.
    EXPECT_TRUE (qltest::waitUntil ([&] { return done.load(); }));
    // The tree belongs to the fixture and outlives the local watcher, so the listener is taken off
    // before it goes out of scope.
    prefs.removeListener (&watcher);

    EXPECT_EQ (result, "5");
    EXPECT_TRUE (wroteOnMessageThread);
}
}
