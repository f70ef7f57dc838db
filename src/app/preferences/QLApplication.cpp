#include "app/preferences/QLApplication.h"

#include "app/identity/QLApplicationName.h"
#include "app/identity/QLApplicationVersion.h"
#include "app/preferences/QLPreferenceTreeXml.h"
#include "app/preferences/QLPrivateFile.h"
#include "foundation/formats/QLJuceXml.h"
#include "platform/alerts/QLAlertPresenter.h"
#include "platform/files/FileReplacement.h"
#include "platform/files/QLSaveFailureNotice.h"
#include "platform/launcher/QLLauncher.h"
#include "platform/files/RegularFileRead.h"
#include "platform/system/QLSystemFolders.h"
#include "platform/xml/QLJuceXmlWalk.h"
#include "platform/xml/QLXmlSource.h"
#include "scripting/modules/LuaSearchPaths.h"
#include "scripting/binding/LuaUtils.h"
#include "scripting/mainstate/QLLua.h"

#include <lua.hpp>
#include <cerrno>
#include <utility>
#include "platform/system/QLProgramFiles.h"

namespace
{
/** The preferences file as the framework keeps it, written by our own writer: the framework's
    makes a new file of the default mode at every save, and this one keeps enciphered secrets
    (the command server's token, log-ins), so it is readable by the user alone. The document is
    the framework's own, which reads it back. */
class QLAppPrivatePropertiesFile : public juce::PropertiesFile
{
public:
    QLAppPrivatePropertiesFile (const juce::File& file, const Options& options)
        : juce::PropertiesFile (file, withoutFrameworkSaving (options))
    {
    }

    ~QLAppPrivatePropertiesFile() override  { writeIfNeeded(); }

private:
    static Options withoutFrameworkSaving (Options options)
    {
        options.doNotSave = true;
        return options;
    }

    void timerCallback() override  { writeIfNeeded(); }

    void writeIfNeeded()
    {
        const juce::ScopedLock sl (getLock());

        // The framework's save, which does nothing else here, stops the timer of the delayed save.
        save();

        if (! needsToBeSaved())
            return;

        juce::XmlElement document ("PROPERTIES");
        const auto& values = getAllProperties();

        for (int i = 0; i < values.size(); ++i)
        {
            auto* entry = document.createNewChildElement ("VALUE");
            entry->setAttribute ("name", values.getAllKeys()[i]);

            // A value that is XML is kept as XML, as the framework writes it.
            if (auto child = parseJuceXml (values.getAllValues()[i]))
                entry->addChildElement (child.release());
            else
                entry->setAttribute ("val", values.getAllValues()[i]);
        }

        // Still to be saved when it fails: the next change (or the quit) tries again.
        if (failure.note (QLPrivateFile::writePrivateFile (getFile(), document.toString())))
            setNeedsToBeSaved (false);
    }

    QLSaveFailureNotice failure { "The preferences" };
};

// A plain pointer that does not count as a reference: the model lives as long as its users.
QLApplication* qlAppInstance = nullptr;

juce::File& supportFolderOverride()
{
    static juce::File folder;
    return folder;
}

juce::File& programFolderOverride()
{
    static juce::File folder;
    return folder;
}

std::function<void()>& quitHandler()
{
    static std::function<void()> handler;
    return handler;
}

const char* const qlAppCrashMarkerName = ".crashfile";
const char* const qlAppPreferencesFileName = "QLHQPrefsWinBeta.xml";
const char* const qlAppSupportFolderName = "REVedoDuru";

// The trees that are stored, in the order they are loaded (temp is never stored), and the types
// they are made with.
const char* const qlAppStoredTreeTypes[] = { "valuePrefs", "displayPrefs", "extraPrefs", "colours", "v5Prefs",
                                             "hqprefs", "ferritePrefs", "userPrefs" };

juce::Array<juce::ValueTree*> storedTrees (QLApplication& app)
{
    return { &app.valuePrefs, &app.displayPrefs, &app.extraPrefs, &app.colours, &app.v5Prefs,
             &app.hqprefs, &app.ferritePrefs, &app.userPrefs };
}

// Creates the folder when missing; false when it is still no folder. It holds the user's usage
// stores, spot lists and libraries: it is the user's alone (0700), one made open by an earlier
// version closed too. A folder of someone else's (a shared one that qlconfig.lua names) is used
// as it is.
bool ensureSupportFolder (const juce::File& folder)
{
    if (! (folder.isDirectory() || (folder.createDirectory().wasOk() && folder.isDirectory())))
        return false;

    if (! QLSystemFolders::makePrivateFolder (folder))
        juce::Logger::writeToLog ("Support folder not private:" + folder.getFullPathName());
    return true;
}

// Properties that live for one run only and never reach the preferences file, whichever tree
// holds them when it is written: the directory daemon's password is typed once per run.
void qlAppRemoveSessionSecrets (juce::XmlElement& element)
{
    element.removeAttribute ("dirserviceuserpass");

    for (auto* child : element.getChildIterator())
        qlAppRemoveSessionSecrets (*child);
}

void reportSupportFolderError (const juce::String& text)
{
    // Without its folder the program can keep nothing; staying up would only hold the
    // single-instance lock with no window to show for it.
    QLApplication::refuseStart ("Support Folder Error", text, QLAlert::Icon::none);
}
}

QLApplication::Ptr QLApplication::getInstance()
{
    if (qlAppInstance == nullptr)
        qlAppInstance = new QLApplication();

    return Ptr (qlAppInstance);
}

void QLApplication::setSupportFolderOverride (const juce::File& folder)
{
    supportFolderOverride() = folder;
}

void QLApplication::setProgramFolderOverride (const juce::File& folder)
{
    programFolderOverride() = folder;
}

juce::File QLApplication::getProgramFolder()
{
    if (programFolderOverride() != juce::File())
        return programFolderOverride();

    return QLProgramFiles::programFolder();
}

void QLApplication::setQuitHandler (std::function<void()> handler)
{
    quitHandler() = std::move (handler);
}

void QLApplication::refuseStart (const juce::String& title, const juce::String& text, QLAlert::Icon icon)
{
    juce::Logger::writeToLog ("Start refused: " + title + ": " + text);
    // Asked, not only shown: a box that is merely posted goes with the quit before anyone read it.
    QLAlertPresenter::current().ask ({ title, text, { "OK" }, icon });
    if (auto* application = juce::JUCEApplicationBase::getInstance())
        application->setApplicationReturnValue (1);
    requestQuit();
}

void QLApplication::requestQuit()
{
    if (quitHandler())
        quitHandler()();
    else if (juce::JUCEApplicationBase::getInstance() != nullptr)
        juce::JUCEApplicationBase::quit();
}

juce::File QLApplication::findSupportFolder()
{
    auto config = getProgramFolder().getChildFile ("qlconfig.lua");

    if (config.existsAsFile())
    {
        try
        {
            auto* L = QLLua::getInstance()->getLuaState();
            juce::String text;
            qlfiles::readStartText (config, qlfiles::maxScriptFileBytes, text);
            // A failing chunk is reported by the Lua host; the global may still have been set.
            runLuaString (L, text.toRawUTF8());
            lua_settop (L, 0);
            lua_getglobal (L, "supportFolder");

            juce::String configured;
            if (lua_type (L, -1) == LUA_TSTRING)
                configured = luaStringToText (L, -1);
            lua_settop (L, 0);

            if (configured.isNotEmpty())
            {
                auto folder = configured.equalsIgnoreCase ("currentExecutable")
                                  ? getProgramFolder().getChildFile (qlAppSupportFolderName)
                                  : juce::File (juce::File::isAbsolutePath (configured)
                                                    ? configured
                                                    : getProgramFolder().getChildFile (configured).getFullPathName());

                if (! ensureSupportFolder (folder))
                    reportSupportFolderError ("Unable to create the QLData support folder");

                return folder;
            }
        }
        catch (...)
        {
        }
    }

    auto folder = supportFolderOverride() != juce::File()
                      ? supportFolderOverride()
                      : QLSystemFolders::userFolder (juce::File::userApplicationDataDirectory).getChildFile (qlAppSupportFolderName);
    juce::Logger::writeToLog ("Regular Support Folder:" + folder.getFullPathName());

    if (! ensureSupportFolder (folder))
        reportSupportFolderError ("Unable to create the support folder:" + folder.getFullPathName());

    return folder;
}

juce::File QLApplication::getApplicationDataFolder()
{
    return QLSystemFolders::userFolder (juce::File::userApplicationDataDirectory).getChildFile ("Quillon");
}

QLApplication::QLApplication()
{
    applicationKey = getBuiltInApplicationKey();

    supportFolder = findSupportFolder();
    juce::Logger::writeToLog ("Support Folder:" + supportFolder.getFullPathName());
    // What saves of an earlier run that was killed left there, before anything reads the folder.
    QLReplacementCopy::removeStaleCopiesInOwnFolder (supportFolder);

    // The marker is removed by a clean shut-down, so finding it means the last run crashed.
    auto marker = supportFolder.getChildFile (qlAppCrashMarkerName);

    if (marker.existsAsFile())
    {
        juce::Logger::writeToLog ("Crashed on last run");
        // Shown to help the user send the crash's files; nothing was asked for, so a desktop
        // without a file manager only logs it.
        QLLauncher::current().revealFile (supportFolder, false);
        crashedOnLastRun = true;
    }
    else
    {
        marker.create();
    }

    // Only a real write tells: a folder can refuse files whatever its mode bits say, and the
    // program would then lose its preferences and logs without a word. A full disk is a
    // folder that could be written, told as what it is.
    if (const int refused = supportFolder.isDirectory() ? QLSystemFolders::writeProbe (supportFolder) : 0; refused != 0)
        refuseStart ("Write Error",
                     refused == ENOSPC || refused == EDQUOT
                         ? "The disk that holds the support folder " + supportFolder.getFullPathName()
                               + " is full.  Please make room on it and try again."
                         : juce::String ("You have tried to launch the application from a location that doesn't have read/write access.  "
                                         "Please copy the application or fix the permissions and try again."),
                     QLAlert::Icon::warning);

    installLookupScripts();
    addModuleFolders();

    readStoredFiles();
    loadApplicationKey();
    setPreference ("version", getQLApplicationName() + "-" + getQLApplicationVersion());
}

void QLApplication::readStoredFiles()
{
    if (properties != nullptr)
    {
        for (auto* tree : storedTrees (*this))
            tree->removeListener (this);

        // Fresh trees of the types they start with (loading can give the main tree the older type).
        int index = 0;
        for (auto* tree : storedTrees (*this))
            *tree = juce::ValueTree (qlAppStoredTreeTypes[index++]);
        temp = juce::ValueTree ("temp");

        // What the files hold decides: changes not yet written are dropped, not written over them.
        properties->setNeedsToBeSaved (false);
        properties.reset();
    }

    juce::PropertiesFile::Options options;
    options.millisecondsBeforeSaving = 300;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.ignoreCaseOfKeyNames = false;
    options.doNotSave = false;
    const auto preferencesFile = supportFolder.getChildFile (qlAppPreferencesFileName);

    // A file from before tree types were escaped names some elements by a bare library uuid.
    if (! QLPreferenceTreeXml::upgradeStoredFile (preferencesFile))
        juce::Logger::writeToLog ("Unable to rewrite the older element names of " + preferencesFile.getFullPathName());

    // The properties file reads its XML with the framework's reader, which a damaged file can
    // stall for ever, and writes each value back with the framework's writer, which some forms
    // crash: such a file is kept aside under another name and the defaults are used.
    if (preferencesFile.existsAsFile())
    {
        const QLXmlSource source (preferencesFile.getFullPathName());
        if (const auto why = jucePropertiesFileRefusal (preferencesFile); why.isNotEmpty())
        {
            QLXmlSource::logRefusal (why);
            qlfiles::setAside (preferencesFile);
        }
    }

    properties = std::make_unique<QLAppPrivatePropertiesFile> (preferencesFile, options);

    setPreference ("lastSupportFolder", supportFolder.getFullPathName());
    loadTrees();
    loadLuaPreferences();
    setDefaults();
    loadFacilityPreferences();

    for (auto* tree : storedTrees (*this))
        tree->addListener (this);

    refreshRelinkPresets();
    moveDisplayTrees();
}

QLApplication::~QLApplication()
{
    for (auto* tree : storedTrees (*this))
        tree->removeListener (this);

    // Key commands whose file could not be written are written now, from their copy among the
    // preferences: the file comes first when they are loaded.
    if (keyMappingsFailure.isFailing())
        if (const auto mappings = getXmlPreference ("keymappings"))
            saveKeyMappings (mappings.get());

    supportFolder.getChildFile (qlAppCrashMarkerName).deleteFile();
    properties.reset();

    if (qlAppInstance == this)
        qlAppInstance = nullptr;
}

void QLApplication::addModuleFolders()
{
    auto* L = QLLua::getInstance()->getLuaState();
    addLuaPath (L, supportFolder);

    // Searched before the user's own folder, so whoever may write it decides what every user's
    // scripts load: it is used only when an administrator (or the user) alone can write it.
    auto shared = QLSystemFolders::commonApplicationData().getChildFile (qlAppSupportFolderName);

    if (shared.isDirectory())
    {
        juce::String reason;

        if (QLSystemFolders::isTrustedModuleFolder (shared, &reason))
            addLuaPath (L, shared);
        else
            juce::Logger::writeToLog ("Shared Lua folder skipped (" + reason + "):" + shared.getFullPathName());
    }
}

void QLApplication::loadTrees()
{
    for (auto* tree : storedTrees (*this))
    {
        auto key = tree->getType().toString();

        // An older file kept the main tree as v4prefs.
        if (tree == &v5Prefs && ! properties->containsKey (key))
            key = "v4prefs";

        if (auto xml = properties->getXmlValue (key))
        {
            auto loaded = QLPreferenceTreeXml::fromXml (*xml);

            if (loaded.isValid())
                *tree = loaded;
        }
    }
}

void QLApplication::loadLuaPreferences()
{
    auto* L = QLLua::getInstance()->getLuaState();
    lua_settop (L, 0);

    // A missing or broken prefs module is normal: nothing is applied and nothing is said.
    if (luaL_loadstring (L, "require \"prefs\"") == 0 && lua_pcall (L, 0, 0, 0) == 0)
    {
        lua_getglobal (L, "qlprefs");
        applyLuaPreferenceTable (L);
        lua_settop (L, 0);

        lua_getglobal (L, "qlcustom");
        if (lua_istable (L, -1))
        {
            lua_getfield (L, -1, "prefs");
            applyLuaPreferenceTable (L);
        }
    }

    lua_settop (L, 0);
}

void QLApplication::applyLuaPreferenceTable (lua_State* L)
{
    if (lua_gettop (L) == 0 || ! lua_istable (L, -1))
        return;

    lua_pushnil (L);

    while (lua_next (L, -2) != 0)
    {
        lua_pushvalue (L, -2);
        auto key = luaStringToText (L, -1);
        lua_pop (L, 1);

        switch (lua_type (L, -1))
        {
            case LUA_TBOOLEAN: valuePrefs.setProperty (key, lua_toboolean (L, -1) ? 1 : 0, nullptr); break;
            case LUA_TNUMBER:  valuePrefs.setProperty (key, (double) lua_tonumber (L, -1), nullptr); break;
            case LUA_TSTRING:  valuePrefs.setProperty (key, luaStringToText (L, -1), nullptr); break;
            default:           jassertfalse; break;
        }

        lua_pop (L, 1);
    }

    lua_pop (L, 1);
}

void QLApplication::moveDisplayTrees()
{
    for (auto* name : { "browserFieldPrefs", "filterBrowserPrefs", "databasePrefs", "filterBrowserFields", "sidePanelOrder" })
    {
        auto child = valuePrefs.getChildWithName (name);

        if (child.isValid())
        {
            valuePrefs.removeChild (child, nullptr);
            displayPrefs.appendChild (child, nullptr);
        }
    }
}

void QLApplication::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    if (tree == valuePrefs && property == juce::Identifier ("xferPath"))
    {
        auto path = tree[property].toString();
        auto recent = extraPrefs.getOrCreateChildWithName ("recentXferPaths", nullptr);

        for (int i = recent.getNumChildren(); --i >= 0;)
            if (recent.getChild (i).hasType ("item") && recent.getChild (i)["file"].toString() == path)
            {
                recent.removeChild (i, nullptr);
                break;
            }

        juce::ValueTree item ("item");
        item.setProperty ("file", path, nullptr);
        recent.addChild (item, 0, nullptr);

        while (recent.getNumChildren() > 10)
            recent.removeChild (10, nullptr);
    }
    else if (tree == valuePrefs && property == juce::Identifier ("referenceOriginal"))
    {
        extraPrefs.getOrCreateChildWithName ("ovPrefs", nullptr).setProperty (property, tree[property], nullptr);
    }

    storeTree (tree);
}

void QLApplication::valueTreeChildOrderChanged (juce::ValueTree& parent, int, int)
{
    if (parent == displayPrefs || parent.getParent() == displayPrefs)
        storeTree (parent);
    else if (parent.isAChildOf (extraPrefs))
        refreshRelinkPresets();   // the presets are tried in their order
}

void QLApplication::refreshRelinkPresets()
{
    auto copy = extraPrefs.getChildWithName ("relinkpresets").createCopy();
    const juce::ScopedLock lock (relinkPresetsLock);
    relinkPresets = std::move (copy);
}

juce::ValueTree QLApplication::getRelinkPresets() const
{
    const juce::ScopedLock lock (relinkPresetsLock);
    return relinkPresets;
}

void QLApplication::storeTree (const juce::ValueTree& tree)
{
    auto root = tree;

    while (root.getParent().isValid())
        root = root.getParent();

    if (root == extraPrefs)
        refreshRelinkPresets();

    if (auto xml = QLPreferenceTreeXml::createXml (root))
    {
        qlAppRemoveSessionSecrets (*xml);
        auto key = root.getType().toString();

        if (key == "v4prefs")
        {
            key = "v5Prefs";
            properties->removeValue ("v4prefs");
        }

        setXmlPreference (key, xml.get());
    }
}

juce::File QLApplication::getSupportFolder() const
{
    jassert (supportFolder != juce::File());
    return supportFolder;
}

juce::File QLApplication::getCachesFolder() const
{
    auto caches = getSupportFolder().getChildFile ("Caches");
    caches.createDirectory();
    return caches;
}

void QLApplication::setLanguage (const juce::String& code)
{
    language = code;
    juce::Logger::writeToLog ("Language Code:" + code);
}

juce::String QLApplication::getDefaultDatabaseName() const
{
    return v5Prefs.getProperty ("defaultDatabase", "Quillon_DB").toString();
}

void QLApplication::setDefaultDatabaseName (const juce::String& name)
{
    v5Prefs.setProperty ("defaultDatabase", name, nullptr);
}

juce::String QLApplication::getPreferencesFileText() const
{
    if (properties == nullptr)
        return {};

    return properties->getFile().loadFileAsString();
}

juce::String QLApplication::getPreference (const juce::String& key, const juce::String& defaultValue) const
{
    return properties->getValue (key, defaultValue);
}

void QLApplication::setPreference (const juce::String& key, const juce::String& value)
{
    if (key.isNotEmpty())
        properties->setValue (key, value);
}

bool QLApplication::getBoolPreference (const juce::String& key, bool defaultValue) const
{
    if (! properties->containsKey (key))
        return defaultValue;

    return properties->getValue (key).getIntValue() != 0;
}

void QLApplication::setBoolPreference (const juce::String& key, bool value)
{
    setPreference (key, value ? "1" : "0");
}

int QLApplication::getIntPreference (const juce::String& key, int defaultValue) const
{
    if (! properties->containsKey (key))
        return defaultValue;

    return properties->getValue (key).getIntValue();
}

void QLApplication::setIntPreference (const juce::String& key, int value)
{
    setPreference (key, juce::String (value));
}

void QLApplication::removePreference (const juce::String& key)
{
    if (key.isNotEmpty())
        properties->removeValue (key);
}

std::unique_ptr<juce::XmlElement> QLApplication::getXmlPreference (const juce::String& key) const
{
    if (! properties->containsKey (key))
        return {};

    return properties->getXmlValue (key);
}

void QLApplication::setXmlPreference (const juce::String& key, const juce::XmlElement* xml)
{
    if (key.isEmpty())
        return;

    if (xml == nullptr)
        properties->setValue (key, juce::String());
    else
        properties->setValue (key, xml->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()));
}

juce::ValueTree QLApplication::getTreePreference (const juce::String& key) const
{
    if (auto xml = getXmlPreference (key))
        return QLPreferenceTreeXml::fromXml (*xml);

    return {};
}

juce::StringArray QLApplication::getStringArrayPreference (const juce::String& key, const juce::StringArray& defaultValue) const
{
    auto xml = getXmlPreference (key);

    if (xml == nullptr)
        return defaultValue;

    juce::StringArray values;

    for (auto* child : xml->getChildWithTagNameIterator ("VALUE"))
        if (child->hasAttribute ("val"))
            values.add (child->getStringAttribute ("val"));

    return values;
}

void QLApplication::setStringArrayPreference (const juce::String& key, const juce::StringArray& values)
{
    juce::XmlElement array ("ARRAY");

    for (auto& value : values)
        array.createNewChildElement ("VALUE")->setAttribute ("val", value);

    setXmlPreference (key, &array);
}

double QLApplication::getDoublePreference (const juce::String& key, double defaultValue) const
{
    return properties->getDoubleValue (key, defaultValue);
}

juce::Rectangle<int> QLApplication::getBoundsPreference (const juce::String& key, juce::Rectangle<int> defaultBounds) const
{
    auto text = properties->getValue (key);

    if (text.trim().isEmpty())
        return defaultBounds;

    auto parts = juce::StringArray::fromTokens (text, ",; \t\r\n", {});
    parts.removeEmptyStrings (false);
    int values[4] = {};

    for (int i = 0; i < 4 && i < parts.size(); ++i)
        values[i] = parts[i].trimStart().getIntValue();

    return { values[0], values[1], values[2], values[3] };
}

void QLApplication::setBoundsPreference (const juce::String& key, juce::Rectangle<int> bounds)
{
    setPreference (key, juce::String (bounds.getX()) + " " + juce::String (bounds.getY()) + " "
                            + juce::String (bounds.getWidth()) + " " + juce::String (bounds.getHeight()));
}
