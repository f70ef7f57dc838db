/*
 * Gives catalogue tests an open plug-in store in a temporary folder and the means to fill it with
 * descriptions like those of the bridge. CatalogueFolder points the application's support folder
 * at its own before the store is opened and undoes this in reverse order.
 */
#pragma once

#include "QLTestSupport.h"

#include "app/preferences/QLApplication.h"
#include "foundation/values/QLCFDictionary.h"
#include "rack/catalogue/QLPlugInDatabase.h"

#include <boost/make_shared.hpp>

namespace cataloguetest
{
/** A support folder of the test's own with the catalogue open in it: every handle made while the
    fixture lives (the scanner's, the panel's) shares this store. */
struct CatalogueFolder
{
    /* The override has to come before getInstance, so that the application object and the handles
       made later resolve to this folder and not the user's. */
    CatalogueFolder()
    {
        QLApplication::setSupportFolderOverride (folder.get());
        app = QLApplication::getInstance();
        catalogue = std::make_unique<QLPlugInDatabase> (folder.get());
    }

    /* The handle goes first, then the application, and the override is lifted last, so nothing
       still in use sees the real folder. */
    ~CatalogueFolder()
    {
        catalogue.reset();
        app = nullptr;
        QLApplication::setSupportFolderOverride ({});
    }

    juce::File file (const juce::String& name) const  { return folder.child (name); }

    qltest::TempFolder folder;
    QLApplication::Ptr app;
    std::unique_ptr<QLPlugInDatabase> catalogue;
};

/** One description as the bridge sends it. */
inline boost::shared_ptr<QLCFDictionary> description (const juce::String& path, const juce::String& product,
                                                      const juce::String& maker, int outputs, int uniqueId,
                                                      bool synth = false, const juce::String& type = "VST")
{
    /* The setters take the value first and the key second. Path and identifier are stored as given
       and need not exist on disk. */
    auto d = boost::make_shared<QLCFDictionary>();
    d->setString (maker, "manufacturer");
    d->setInt64 (uniqueId, "pluginID");
    d->setString (type, "format");
    d->setString ("1.0", "version");
    d->setString (product, "product_name");
    d->setInt64 (synth ? 1 : 0, "isSynth");
    d->setInt64 (0, "isShell");
    d->setString ("Effect", "category");
    d->setInt64 (2, "numInputChannels");
    d->setInt64 (outputs, "numOutputChannels");
    d->setString (juce::File::createFileWithoutCheckingPath (path).getFileNameWithoutExtension(), "finder_name");
    d->setString (path, "pluginpath");
    d->setString (type + "-" + product + "-" + juce::String::toHexString (uniqueId), "identifier");
    d->setString (type, "plugintype");
    return d;
}

/* Must build the text exactly as description does. The id is in hexadecimal: product Kit with id
   11 gives "VST-Kit-b". */
inline juce::String identifierOf (const juce::String& product, int uniqueId, const juce::String& type = "VST")
{
    return type + "-" + product + "-" + juce::String::toHexString (uniqueId);
}
}
