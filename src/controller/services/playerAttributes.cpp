#include "controller/services/playerAttributes.h"

#include "foundation/values/QLCFDictionary.h"
#include "foundation/values/QLCFXmlForms.h"

#include <boost/make_shared.hpp>

juce::ValueTree playerAttributes::toSoundTree() const
{
    juce::ValueTree tree ("sound");
    tree.setProperty ("sourcePath", sourcePath, nullptr);
    tree.setProperty ("dbPath", dbPath, nullptr);
    tree.setProperty ("sourceFile", sourceFile.getFullPathName(), nullptr);
    tree.setProperty ("currentRecID", currentRecID, nullptr);
    tree.setProperty ("sourceType", sourceType, nullptr);
    if (metadata != nullptr)
        if (auto bytes = propertyListToMemoryBlock (metadata->getDictionaryRef()))
            tree.setProperty ("metadata", *bytes, nullptr);
    tree.setProperty ("url", url, nullptr);
    tree.appendChild (regions.isValid() ? regions.createCopy() : juce::ValueTree ("regions"), nullptr);
    tree.appendChild (ident.isValid() ? ident.createCopy() : juce::ValueTree ("ident"), nullptr);
    return tree;
}

void playerAttributes::restoreFromSoundTree (const juce::ValueTree& tree)
{
    if (! tree.hasType ("sound"))
        return;

    sourcePath = tree.getProperty ("sourcePath", sourcePath).toString();
    dbPath = tree.getProperty ("dbPath", dbPath).toString();
    const auto file = tree.getProperty ("sourceFile").toString();
    if (juce::File::isAbsolutePath (file))
        sourceFile = juce::File (file);
    currentRecID = (int) tree.getProperty ("currentRecID", currentRecID);
    sourceType = (int) tree.getProperty ("sourceType", sourceType);
    url = tree.getProperty ("url", url).toString();

    if (auto* bytes = tree.getProperty ("metadata").getBinaryData())
    {
        auto value = propertyListFromMemoryBlock (*bytes);
        if (value != nullptr && CFGetTypeID (value) == CFDictionaryGetTypeID())
            metadata = boost::make_shared<QLCFDictionary> ((CFDictionaryRef) value);
        else if (value != nullptr)
            CFRelease (value);
    }

    if (tree.getNumChildren() > 0)
        regions = tree.getChild (0).createCopy();
    if (tree.getNumChildren() > 1)
        ident = tree.getChild (1).createCopy();
}
