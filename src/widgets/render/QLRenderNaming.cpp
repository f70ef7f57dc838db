/*
 * Applies the panel's settings to one finished render, reading ferritePrefs afresh on each call.
 * findStemFiles takes the name from renderNamingChosenName, looks for a free file name beside the
 * render and moves the render first; the stems follow only once that move has worked.
 * applyRecordingMetadata is independent of the renaming and touches only the record.
 */
#include "widgets/render/QLRenderNaming.h"

#include "app/preferences/QLApplication.h"
#include "foundation/values/QLCFDictionary.h"
#include "platform/files/WholeFileCopy.h"

namespace
{
// An empty result makes findStemFiles leave the render alone. With usePreset on, "/sets/Warm.xyz"
// gives "Warm"; a path that yields no name falls through to baseName.
juce::String renderNamingChosenName()
{
    const auto ferrite = QLApplication::getInstance()->ferritePrefs;
    juce::String name;
    const auto presetPath = ferrite.getProperty ("presetPath").toString();
    if ((bool) ferrite.getProperty ("usePreset", false) && presetPath.isNotEmpty())
        name = juce::File (presetPath).getFileNameWithoutExtension();
    if (name.isEmpty())
        name = ferrite.getProperty ("baseName").toString();

    // A name is a file name: separators and ".." would move the render out of its folder.
    name = juce::File::createLegalFileName (name).trim();
    // Legalising keeps dots, so these two names get through it and are caught here.
    if (name == "." || name == "..")
        return {};
    return name;
}

/** Moves without ever replacing, also a file that takes the name meanwhile: false when the
    target exists or the move fails. */
bool renderNamingMoveTo (const juce::File& source, const juce::File& target)
{
    return moveFileWhole (source, target, QLTargetInTheWay::keep).wasOk();
}
}

void applyRecordingMetadata (boost::shared_ptr<QLCFDictionary> record)
{
    if (record == nullptr)
        return;
    const auto presets = QLApplication::getInstance()->ferritePrefs.getChildWithName ("metadata");
    for (const auto& preset : presets)
    {
        // A preset without these flags counts as switched on, since both default to true.
        if (! (bool) preset.getProperty ("valid", true) || ! (bool) preset.getProperty ("state", true))
            continue;
        record->setString (preset.getProperty ("value").toString(), preset.getProperty ("src").toString());
    }
}

juce::File findStemFiles (const juce::File& render)
{
    if (! render.existsAsFile())
        return render;

    const auto oldName = render.getFileNameWithoutExtension();
    const auto extension = render.getFileExtension();
    const auto name = renderNamingChosenName();
    if (name.isEmpty())
        return render;

    const auto folder = render.getParentDirectory();
    auto target = folder.getChildFile (name + extension);
    for (int n = 1; target.existsAsFile(); ++n)
        target = folder.getChildFile (name + "-" + juce::String (n) + extension);

    if (target == render)
        return render;
    if (target.getParentDirectory() != folder || ! renderNamingMoveTo (render, target))
        return render;

    const auto stems = folder.getChildFile ("STEMS");
    if (stems.isDirectory())
    {
        // Taken from the target, so stems carry the number too: when "Kit" became "Warm-1",
        // "Kit-stem2.wav" becomes "Warm-1-stem2.wav".
        const auto newName = target.getFileNameWithoutExtension();
        const auto prefix = oldName + "-stem";
        for (const auto& entry : juce::RangedDirectoryIterator (stems, false, "*", juce::File::findFiles))
        {
            const auto stem = entry.getFile();
            const auto stemName = stem.getFileName();
            // The old name must match in case, while "-stem" may be written in any case. "Kit
            // 2-stem.wav" does not belong to "Kit" and stays.
            if (! stemName.startsWith (oldName) || ! stemName.startsWithIgnoreCase (prefix))
                continue;
            // A stem whose new name is taken keeps its own.
            renderNamingMoveTo (stem, stems.getChildFile (newName + stemName.substring (oldName.length())));
        }
    }
    return target;
}
