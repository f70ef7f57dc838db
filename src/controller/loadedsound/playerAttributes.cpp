/*
 * Turns the loaded sound into a ValueTree and back, with matching property names on both sides.
 * Restoring works field by field, so a partial tree updates only what it holds. The item tree, the
 * pending edit flag and the audition flag are not part of the tree and keep their values.
 */
#include "controller/loadedsound/playerAttributes.h"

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
    // Without a dictionary, or when it gives no bytes, the property is left out, and a restore
    // then keeps the metadata it finds.
    if (metadata != nullptr)
        if (auto bytes = propertyListToMemoryBlock (metadata->getDictionaryRef()))
            tree.setProperty ("metadata", *bytes, nullptr);
    tree.setProperty ("url", url, nullptr);
    // A ValueTree node has one parent, so adding the record's own tree would tie it to this one.
    // An invalid tree is written as an empty child, which on restore clears older regions.
    tree.appendChild (regions.isValid() ? regions.createCopy() : juce::ValueTree ("regions"), nullptr);
    tree.appendChild (ident.isValid() ? ident.createCopy() : juce::ValueTree ("ident"), nullptr);
    return tree;
}

void playerAttributes::restoreFromSoundTree (const juce::ValueTree& tree)
{
    if (! tree.isValid())
        return;
    if (! tree.hasType ("sound"))
    {
        juce::Logger::writeToLog ("Not a sound tree: " + tree.getType().toString());
        jassertfalse;
        return;
    }

    if (tree.hasProperty ("sourcePath"))
        sourcePath = tree["sourcePath"].toString();
    if (tree.hasProperty ("dbPath"))
        dbPath = tree["dbPath"].toString();
    if (tree.hasProperty ("sourceFile"))
    {
        const auto file = tree["sourceFile"].toString();
        // juce::File expects an absolute path, so a relative one such as "a/b.wav" becomes an
        // empty file.
        sourceFile = juce::File::isAbsolutePath (file) ? juce::File (file) : juce::File();
    }
    if (tree.hasProperty ("currentRecID"))
        currentRecID = (int) tree["currentRecID"];
    if (tree.hasProperty ("sourceType"))
        sourceType = (int) tree["sourceType"];
    if (tree.hasProperty ("url"))
        url = tree["url"].toString();

    if (tree.hasProperty ("metadata"))
    {
        if (auto* bytes = tree["metadata"].getBinaryData())
        {
            // Text that is no property list gives an empty dictionary, not the old one.
            auto value = propertyListFromMemoryBlock (*bytes);
            // Null is tested first because CFGetTypeID needs a real object. A valid property list
            // may also be an array or a string, so the type is checked before the cast.
            if (value != nullptr && CFGetTypeID (value) == CFDictionaryGetTypeID())
                metadata = boost::make_shared<QLCFDictionary> ((CFDictionaryRef) value);
            else
            {
                if (value != nullptr)
                    CFRelease (value);
                metadata = boost::make_shared<QLCFDictionary>();
            }
        }
        else
        {
            juce::Logger::writeToLog ("The sound tree's metadata holds no bytes");
            jassertfalse;
        }
    }

    const auto storedRegions = tree.getChildWithName ("regions");
    // Copied so that later edits to the record do not reach the tree it was read from.
    if (storedRegions.isValid())
        regions = storedRegions.createCopy();
    const auto storedIdent = tree.getChildWithName ("ident");
    if (storedIdent.isValid())
        ident = storedIdent.createCopy();
}
