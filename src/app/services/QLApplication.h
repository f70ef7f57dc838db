#pragma once

#include "QLJuce.h"

#include <memory>

/** The application's preferences model: the support folder, the preference trees (juce
    ValueTrees, observed and edited directly by the rest of the program), flat key/value
    preferences in the same properties file, and the shared field-name lists.

    One model exists at a time. getInstance creates it on first use and hands out counted
    references; the object goes when the last reference does. Created and changed on the
    message thread; the flat accessors go through the properties file's own lock and may be
    used from any thread. */
class QLApplication : public juce::ReferenceCountedObject,
                      private juce::ValueTree::Listener
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<QLApplication>;

    static Ptr getInstance();

    /** Puts the support folder of every model made afterwards in this folder instead of the
        user's application-data folder (tools, tests, portable installs); an empty file undoes it. */
    static void setSupportFolderOverride (const juce::File& folder);

    ~QLApplication() override;

    /** The folder "Quillon" in the user's application-data folder, which holds the log, the log
        archive and the usage metrics (not the support folder). Not created here. */
    static juce::File getApplicationDataFolder();

    juce::File getSupportFolder() const;
    juce::File getCachesFolder() const;

    juce::String getLanguage() const               { return language; }
    void setLanguage (const juce::String& code);

    juce::String getPreference (const juce::String& key, const juce::String& defaultValue = {}) const;
    void setPreference (const juce::String& key, const juce::String& value);
    bool getBoolPreference (const juce::String& key, bool defaultValue) const;
    void setBoolPreference (const juce::String& key, bool value);
    int getIntPreference (const juce::String& key, int defaultValue) const;
    void setIntPreference (const juce::String& key, int value);
    void removePreference (const juce::String& key);

    /** Writes the whole tree that holds the given one into the properties file under its type. */
    void storeTree (const juce::ValueTree& tree);

    /** The technical fields that the program fills itself, built once. */
    const juce::StringArray& getSystemFieldNames();

    /** New lists that the caller owns: the 16 default and the 27 standard descriptive fields. */
    juce::StringArray* getDefaultFieldNames() const;
    juce::StringArray* getStandardFieldNames() const;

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

    //==============================================================================
    // Flat preferences of other kinds, in the same properties file.

    /** The XML stored under the key, null when none was ever stored (or it does not parse). */
    std::unique_ptr<juce::XmlElement> getXmlPreference (const juce::String& key) const;
    /** Null removes the key. */
    void setXmlPreference (const juce::String& key, const juce::XmlElement* xml);
    double getDoublePreference (const juce::String& key, double defaultValue) const;
    /** A rectangle stored as "x y w h"; the default when the key is absent, empty or not four numbers. */
    juce::Rectangle<int> getBoundsPreference (const juce::String& key, juce::Rectangle<int> defaultBounds) const;
    void setBoundsPreference (const juce::String& key, juce::Rectangle<int> bounds);

private:
    QLApplication();

    static juce::File findSupportFolder();
    void loadTrees();

    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier&) override  { storeTree (tree); }
    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree&) override            { storeTree (parent); }
    void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree&, int) override     { storeTree (parent); }

    juce::String language { "en" };
    juce::File supportFolder;
    std::unique_ptr<juce::PropertiesFile> properties;
    juce::StringArray systemFieldNames;

    JUCE_DECLARE_NON_COPYABLE (QLApplication)
};
