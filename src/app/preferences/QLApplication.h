#pragma once

#include "QLJuce.h"
#include "platform/alerts/QLAlertPresenter.h"
#include "platform/files/QLSaveFailureNotice.h"

#include <functional>
#include <map>
#include <memory>

struct lua_State;

/** The application's preferences model: the support folder, the preference trees (juce
    ValueTrees, observed and edited directly by the rest of the program), flat key/value
    preferences in the same properties file, the files it keeps beside them (facility
    preferences, key mappings, the application key, plug-in chain snapshots) and the shared
    field-name lists.

    One model exists at a time. getInstance creates it on first use and hands out counted
    references; the object goes when the last reference does, deleting ".crashfile" and writing
    the preferences file. Created and changed on the message thread; the flat accessors go
    through the properties file's own lock and may be used from any thread. */
class QLApplication : public juce::ReferenceCountedObject,
                      private juce::ValueTree::Listener
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<QLApplication>;

    static Ptr getInstance();

    /** Puts the support folder of every model made afterwards in this folder instead of the
        user's application-data folder (tools, tests, portable installs); an empty file undoes it.
        A `qlconfig.lua` beside the program still decides first. */
    static void setSupportFolderOverride (const juce::File& folder);

    /** The folder taken as the program's own (where `qlconfig.lua`, "Resources" and the folder of
        "currentExecutable" are looked for); by default the executable's folder, or the program's
        data folder of an installation (QLProgramFiles::programFolder). Tests point it
        at a temporary folder; an empty file undoes it. */
    static void setProgramFolderOverride (const juce::File& folder);
    static juce::File getProgramFolder();

    /** What the model calls to ask the program to quit ("Write Error", "Support Folder Error").
        By default JUCE's quit when an application object exists; tests record the call. */
    static void setQuitHandler (std::function<void()> handler);
    static void requestQuit();

    /** Ends a start that cannot go on: shows the box (title, text, one button "OK") and waits
        until it is answered, then asks the program to quit with an exit status of 1, which says
        that the start failed. Message thread. */
    static void refuseStart (const juce::String& title, const juce::String& text, QLAlert::Icon icon);

    ~QLApplication() override;

    /** The folder "Quillon" in the user's application-data folder, which holds the log, the log
        archive and the usage metrics (not the support folder). Not created here. */
    static juce::File getApplicationDataFolder();

    juce::File getSupportFolder() const;
    juce::File getCachesFolder() const;

    juce::String getLanguage() const               { return language; }
    void setLanguage (const juce::String& code);

    /** The current key that signs and enciphers stored states. */
    juce::String getShortName() const              { return applicationKey; }
    /** Every key of the key file, first the current one. */
    juce::Array<juce::var> getApplicationKeys() const  { return applicationKeys; }
    /** The keys a stored state may be signed with: the key file's, then the built-in key that
        states written before the key file existed carry. Nothing new is signed with that one. */
    juce::StringArray getVerificationKeys() const;
    static juce::String getBuiltInApplicationKey();

    juce::String getDefaultDatabaseName() const;
    void setDefaultDatabaseName (const juce::String& name);
    juce::String getPreferencesFileText() const;

    juce::String getPreference (const juce::String& key, const juce::String& defaultValue = {}) const;
    void setPreference (const juce::String& key, const juce::String& value);
    bool getBoolPreference (const juce::String& key, bool defaultValue) const;
    void setBoolPreference (const juce::String& key, bool value);
    int getIntPreference (const juce::String& key, int defaultValue) const;
    void setIntPreference (const juce::String& key, int value);
    void removePreference (const juce::String& key);

    /** Writes the whole tree that holds the given one into the properties file under its type
        (a `v4prefs` root is written as `v5Prefs`, and the old key goes). */
    void storeTree (const juce::ValueTree& tree);

    /** Applies the Lua table on top of the state's stack to valuePrefs (booleans as 1 or 0,
        numbers as doubles, strings as text) and pops it; nothing when the top is no table. */
    void applyLuaPreferenceTable (lua_State* L);

    /** Sets the property without undo when the tree lacks it or when forced. */
    static void setPropertyIfMissing (juce::ValueTree& tree, const juce::Identifier& key, const juce::var& value,
                                      bool force = false);

    /** Reads the stored files into the model as its construction does: the preferences file
        (older element names upgraded, a file the XML walk refuses set aside), the Lua preference
        tables, the defaults, "facilityprefs.xml" and "metatags.json". Called again on a model
        (a tool that reads many stored sets in one process, as the fuzz target does) it first
        empties the trees and drops the flat preferences, unsaved changes included, so that the
        files alone decide; the support folder, the key and the Lua paths stay as they were. */
    void readStoredFiles();

    //==============================================================================
    // Files beside the preferences file.

    /** Stores the key mappings in the preferences file and in keymappings.xml; null does nothing. */
    void saveKeyMappings (const juce::XmlElement* mappings);
    /** keymappings.xml when it parses, else the copy in the preferences file, else null. */
    std::unique_ptr<juce::XmlElement> loadKeyMappings() const;
    /** Writes a snapshot of a plug-in chain state into DSP_STATE, keeping the three newest
        earlier files. May run on a transfer's thread. */
    void saveDSPState (const juce::ValueTree& state);
    /** The snapshot name of a local time: "%04d%02d%02dT%02d%02d%06.03f", the UTC offset as
        "+hhmm"/"-hhmm" or "Z", then ".xml". */
    static juce::String dspStateFileName (const juce::Time& time);

    //==============================================================================
    // Field-name lists.

    /** The technical fields that the program fills itself, built once. */
    const juce::StringArray& getSystemFieldNames();

    /** New lists that the caller owns: the 16 default and the 27 standard descriptive fields. */
    juce::StringArray* getDefaultFieldNames() const;
    juce::StringArray* getStandardFieldNames() const;

    juce::StringArray getDisplayFields() const;
    /** Cached lists, read from the Lua table `qlmodifiers` on first use (message thread). */
    const juce::StringArray& getIgnoredFields();
    const juce::StringArray& getIgnoredFilterFields();
    const juce::StringArray& getAvidFields();

    /** Builds the field/display-name map from `qlmodifiers.DisplayMappings` (first pair wins). */
    void loadDisplayMappings();
    juce::String localise (const juce::String& fieldName) const;
    juce::String delocalise (const juce::String& displayName) const;

    juce::ValueTree extraPrefs   { "extraPrefs" };
    juce::ValueTree colours      { "colours" };
    juce::ValueTree v5Prefs      { "v5Prefs" };
    juce::ValueTree hqprefs      { "hqprefs" };
    juce::ValueTree displayPrefs { "displayPrefs" };
    juce::ValueTree valuePrefs   { "valuePrefs" };
    juce::ValueTree ferritePrefs { "ferritePrefs" };
    juce::ValueTree userPrefs    { "userPrefs" };
    juce::ValueTree temp         { "temp" };

    bool crashedOnLastRun = false;

    /** The "relinkpresets" child of extraPrefs as it stood after its last change (invalid when
        there is none): a copy that nothing changes, so that file lookups on worker threads can
        read it while the message thread edits the tree itself. */
    juce::ValueTree getRelinkPresets() const;

    //==============================================================================
    // Flat preferences of other kinds, in the same properties file.

    /** The XML stored under the key, null when none was ever stored (or it does not parse). */
    std::unique_ptr<juce::XmlElement> getXmlPreference (const juce::String& key) const;
    /** Null stores an empty value. */
    void setXmlPreference (const juce::String& key, const juce::XmlElement* xml);
    juce::ValueTree getTreePreference (const juce::String& key) const;
    juce::StringArray getStringArrayPreference (const juce::String& key, const juce::StringArray& defaultValue) const;
    void setStringArrayPreference (const juce::String& key, const juce::StringArray& values);
    double getDoublePreference (const juce::String& key, double defaultValue) const;
    /** A rectangle stored as "x y w h" (read leniently: any of , ; blank tab CR LF separates,
        missing parts are 0); the default when the key is absent or empty. */
    juce::Rectangle<int> getBoundsPreference (const juce::String& key, juce::Rectangle<int> defaultBounds) const;
    void setBoundsPreference (const juce::String& key, juce::Rectangle<int> bounds);

private:
    QLApplication();

    static juce::File findSupportFolder();
    void addModuleFolders();
    void installLookupScripts();
    void loadTrees();
    void loadLuaPreferences();
    void setDefaults();
    void loadFacilityPreferences();
    void moveDisplayTrees();
    void loadApplicationKey();
    void readLuaModifierList (const char* member, juce::StringArray& into);
    void refreshRelinkPresets();

    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree&) override            { storeTree (parent); }
    void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree&, int) override     { storeTree (parent); }
    void valueTreeChildOrderChanged (juce::ValueTree& parent, int, int) override;

    juce::String language { "en" };
    juce::String applicationKey;
    juce::Array<juce::var> applicationKeys;
    juce::File supportFolder;
    /** The key commands' file: a save that failed is tried again at the model's end. */
    QLSaveFailureNotice keyMappingsFailure { "The key commands" };
    std::unique_ptr<juce::PropertiesFile> properties;
    std::unique_ptr<std::map<juce::String, juce::String>> fieldToDisplay, displayToField;
    juce::StringArray systemFieldNames, ignoredFields, ignoredFilterFields, avidFields;
    juce::CriticalSection relinkPresetsLock;
    juce::ValueTree relinkPresets;   // guarded by relinkPresetsLock; never changed once made

    JUCE_DECLARE_NON_COPYABLE (QLApplication)
};
