/*
 * Holds the application's preferences in one shared object. Single values go straight to a
 * properties file in the support folder, while larger groups live in value trees that are loaded
 * from that file at start and written back to it by root type. getInstance makes the object on
 * first use, and its destructor clears the static pointer, so a later call builds a new one. A
 * support folder override has to be set before that first use, because the constructor settles the
 * folder once.
 */
#include "app/services/QLApplication.h"

namespace
{
// A plain pointer that does not count as a reference: the model lives as long as its users.
QLApplication* instance = nullptr;

juce::File& supportFolderOverride()
{
    static juce::File folder;
    return folder;
}

const char* const crashMarkerName = ".crashfile";
const char* const preferencesFileName = "QLHQPrefsWinBeta.xml";
const char* const supportFolderName = "REVedoDuru";
}

QLApplication::Ptr QLApplication::getInstance()
{
    if (instance == nullptr)
        instance = new QLApplication();

    return Ptr (instance);
}

void QLApplication::setSupportFolderOverride (const juce::File& folder)
{
    supportFolderOverride() = folder;
}

juce::File QLApplication::findSupportFolder()
{
    auto folder = supportFolderOverride();

    // An empty File means no override, so the per-user default applies.
    if (folder == juce::File())
    {
        folder = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile (supportFolderName);
        juce::Logger::writeToLog ("Regular Support Folder:" + folder.getFullPathName());
    }

    // A failure is only shown to the user; the path is returned all the same.
    if (! folder.isDirectory() && ! folder.createDirectory())
        juce::NativeMessageBox::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "Support Folder Error",
                                                     "Unable to create the support folder:" + folder.getFullPathName());

    return folder;
}

juce::File QLApplication::getApplicationDataFolder()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile ("Quillon");
}

QLApplication::QLApplication()
{
    supportFolder = findSupportFolder();
    juce::Logger::writeToLog ("Support Folder:" + supportFolder.getFullPathName());

    // The marker is removed by a clean shut-down, so finding it means the last run crashed.
    auto marker = supportFolder.getChildFile (crashMarkerName);

    // After a crash the old marker simply stays, and so also serves this run.
    if (marker.existsAsFile())
    {
        juce::Logger::writeToLog ("Crashed on last run");
        crashedOnLastRun = true;
    }
    else
    {
        marker.create();
    }

    juce::PropertiesFile::Options options;
    // Changes are written by a timer after 300 ms, so a burst of them costs one save.
    options.millisecondsBeforeSaving = 300;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.ignoreCaseOfKeyNames = false;
    properties = std::make_unique<juce::PropertiesFile> (supportFolder.getChildFile (preferencesFileName), options);

    setPreference ("lastSupportFolder", supportFolder.getFullPathName());
    loadTrees();

    // Listening starts after loadTrees, which assigns whole trees; otherwise that swap would be
    // reported to this object.
    for (auto* tree : { &valuePrefs, &extraPrefs, &colours, &v5Prefs, &hqprefs, &displayPrefs, &ferritePrefs, &userPrefs })
        tree->addListener (this);
}

QLApplication::~QLApplication()
{
    supportFolder.getChildFile (crashMarkerName).deleteFile();
    // Destroying the properties file also saves changes still waiting for its timer.
    properties.reset();

    if (instance == this)
        instance = nullptr;
}

// Each tree's type name is also its key in the file. A tree whose entry is absent or does not
// parse keeps its initial content.
void QLApplication::loadTrees()
{
    for (auto* tree : { &valuePrefs, &displayPrefs, &extraPrefs, &colours, &v5Prefs, &hqprefs, &ferritePrefs, &userPrefs })
    {
        auto key = tree->getType().toString();

        // An older file kept the main tree as v4prefs.
        if (tree == &v5Prefs && ! properties->containsKey (key))
            key = "v4prefs";

        if (auto xml = properties->getXmlValue (key))
        {
            auto loaded = juce::ValueTree::fromXml (*xml);

            if (loaded.isValid())
                *tree = loaded;
        }
    }
}

// Accepts any node: it climbs to the root and stores that whole tree, since the file has one entry
// per root.
void QLApplication::storeTree (const juce::ValueTree& tree)
{
    auto root = tree;

    while (root.getParent().isValid())
        root = root.getParent();

    if (auto xml = root.createXml())
    {
        auto key = root.getType().toString();

        // A tree loaded from the old entry still has the type v4prefs, so each store of it comes
        // through here. It is written under the new key and the old entry removed, and loadTrees
        // then finds the new key first.
        if (key == "v4prefs")
        {
            key = "v5Prefs";
            properties->removeValue ("v4prefs");
        }

        properties->setValue (key, xml.get());
    }
}

juce::File QLApplication::getSupportFolder() const
{
    jassert (supportFolder != juce::File());
    return supportFolder;
}

// Creates the folder on demand, so callers need not do so.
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

juce::String QLApplication::getPreference (const juce::String& key, const juce::String& defaultValue) const
{
    return properties->getValue (key, defaultValue);
}

void QLApplication::setPreference (const juce::String& key, const juce::String& value)
{
    properties->setValue (key, value);
}

// Stored values are read as numbers, matching the "1" and "0" that setBoolPreference writes. The
// default applies only when the key is absent; an empty stored value reads as false.
bool QLApplication::getBoolPreference (const juce::String& key, bool defaultValue) const
{
    if (! properties->containsKey (key))
        return defaultValue;

    return properties->getValue (key).getIntValue() != 0;
}

void QLApplication::setBoolPreference (const juce::String& key, bool value)
{
    properties->setValue (key, value ? "1" : "0");
}

int QLApplication::getIntPreference (const juce::String& key, int defaultValue) const
{
    // The key is checked first because a stored 0 must not be taken for a missing value. Text that
    // is not a number reads as 0, not as the default.
    if (! properties->containsKey (key))
        return defaultValue;

    return properties->getValue (key).getIntValue();
}

void QLApplication::setIntPreference (const juce::String& key, int value)
{
    properties->setValue (key, juce::String (value));
}

void QLApplication::removePreference (const juce::String& key)
{
    if (key.isNotEmpty())
        properties->removeValue (key);
}

// The list is filled on the first call and returned by reference, so it lives only as long as this
// object.
const juce::StringArray& QLApplication::getSystemFieldNames()
{
    if (systemFieldNames.isEmpty())
        systemFieldNames = { "Filename", "Pathname", "CreationDate", "Channels", "ModificationDate", "BitDepth",
                             "SampleRate", "FilePath", "_FilePathHash", "FileType", "AudioFileType", "_Time",
                             "Duration", "TotalFrames", "TransferredFrames", "FileSize", "ScannedDate",
                             "SpottingFolderPath" };

    return systemFieldNames;
}

// Each call allocates a new array, which the caller owns and must delete.
juce::StringArray* QLApplication::getDefaultFieldNames() const
{
    return new juce::StringArray { "Description", "Library", "Filename", "Source", "Category", "SubCategory",
                                   "Keywords", "Composer", "Artist", "TrackTitle", "CDTitle", "CDDescription",
                                   "FeaturedInstrument", "UserComments", "Description_J", "Category_J" };
}

// The caller owns this array too.
juce::StringArray* QLApplication::getStandardFieldNames() const
{
    return new juce::StringArray { "Filename", "Description", "Source", "Duration", "Category", "SubCategory",
                                   "BPM", "Tempo", "CDTitle", "CDDescription", "Composer", "Publisher", "Artist",
                                   "FeaturedInstrument", "Manufacturer", "Notes", "Version", "Usage", "TrackTitle",
                                   "Mood", "Library", "Key", "LongID", "Keywords", "Lyrics", "Description_J",
                                   "Category_J" };
}

// Gives null when the key is absent or its value is not valid XML.
std::unique_ptr<juce::XmlElement> QLApplication::getXmlPreference (const juce::String& key) const
{
    return properties->getXmlValue (key);
}

// Passing null removes the entry; the element stays the caller's.
void QLApplication::setXmlPreference (const juce::String& key, const juce::XmlElement* xml)
{
    if (xml == nullptr)
        properties->removeValue (key);
    else
        properties->setValue (key, xml);
}

double QLApplication::getDoublePreference (const juce::String& key, double defaultValue) const
{
    return properties->getDoubleValue (key, defaultValue);
}

// Reads "x y width height", so "10 20 800 600" is an 800 by 600 rectangle at 10, 20. Repeated
// spaces do no harm, but any count other than four gives the default.
juce::Rectangle<int> QLApplication::getBoundsPreference (const juce::String& key, juce::Rectangle<int> defaultBounds) const
{
    auto text = properties->getValue (key).trim();
    if (text.isEmpty())
        return defaultBounds;
    auto parts = juce::StringArray::fromTokens (text, " ", {});
    parts.removeEmptyStrings();
    if (parts.size() != 4)
        return defaultBounds;
    return { parts[0].getIntValue(), parts[1].getIntValue(), parts[2].getIntValue(), parts[3].getIntValue() };
}

// The order and the single spaces must match what getBoundsPreference splits.
void QLApplication::setBoundsPreference (const juce::String& key, juce::Rectangle<int> bounds)
{
    properties->setValue (key, juce::String (bounds.getX()) + " " + juce::String (bounds.getY()) + " "
                                   + juce::String (bounds.getWidth()) + " " + juce::String (bounds.getHeight()));
}
