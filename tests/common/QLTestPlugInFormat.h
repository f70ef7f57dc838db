/*
 * Answers a plug-in host's questions from a map of identifiers to factories, without looking at
 * the disk. A test registers a factory with add, then opens the description that describe builds
 * for the same identifier. That identifier travels in fileOrIdentifier and is the key for the
 * scan, existence and creation methods alike.
 */
#pragma once

#include "QLJuce.h"

#include <functional>
#include <map>

namespace qltest
{
/** A plug-in format whose "files" are names registered by the test, each making an in-process
    instance: lets a test open its own processors through the host's real opening path. */
class InProcessPlugInFormat : public juce::AudioPluginFormat
{
public:
    using Factory = std::function<std::unique_ptr<juce::AudioPluginInstance>()>;

    /* Adding an identifier again replaces its factory; later openings use the new one. */
    void add (const juce::String& identifier, Factory factory)  { factories[identifier] = std::move (factory); }

    /** A description that this format opens. */
    static juce::PluginDescription describe (const juce::String& identifier, int uniqueId = 1)
    {
        juce::PluginDescription d;
        d.name = d.descriptiveName = identifier;
        d.fileOrIdentifier = identifier;
        /* Must equal getName(), because JUCE's format manager compares the two to pick the format
           that opens a description. */
        d.pluginFormatName = "QLTest";
        d.manufacturerName = "QLHQ Tests";
        d.uniqueId = d.deprecatedUid = uniqueId;
        return d;
    }

    juce::String getName() const override  { return "QLTest"; }
    void findAllTypesForFile (juce::OwnedArray<juce::PluginDescription>& results, const juce::String& file) override
    {
        /* Scanned descriptions carry the default uniqueId of 1, whatever id a test passed to
           describe itself. */
        if (factories.count (file) != 0)
            results.add (new juce::PluginDescription (describe (file)));
    }
    bool fileMightContainThisPluginType (const juce::String& file) override  { return factories.count (file) != 0; }
    juce::String getNameOfPluginFromIdentifier (const juce::String& id) override  { return id; }
    bool pluginNeedsRescanning (const juce::PluginDescription&) override  { return false; }
    bool doesPluginStillExist (const juce::PluginDescription& d) override  { return factories.count (d.fileOrIdentifier) != 0; }
    bool canScanForPlugins() const override  { return false; }
    bool isTrivialToScan() const override  { return true; }
    juce::StringArray searchPathsForPlugins (const juce::FileSearchPath&, bool, bool) override  { return {}; }
    juce::FileSearchPath getDefaultLocationsToSearch() override  { return {}; }

private:
    void createPluginInstance (const juce::PluginDescription& d, double, int, PluginCreationCallback callback) override
    {
        /* Uses find because operator[] would insert an empty factory for an unknown name, which
           the count checks would then report as existing. */
        auto found = factories.find (d.fileOrIdentifier);
        if (found == factories.end())
            callback (nullptr, "unknown test plug-in");
        else
            callback (found->second(), {});
    }
    /* The callback runs before createPluginInstance returns, so creation needs no message loop
       running meanwhile. */
    bool requiresUnblockedMessageThreadDuringCreation (const juce::PluginDescription&) const override  { return false; }

    std::map<juce::String, Factory> factories;
};
}
