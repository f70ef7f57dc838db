#include "foundation/files/QLRenamer.h"

#include "app/preferences/CantarMode.h"
#include "foundation/files/FileNameHelpers.h"
#include "foundation/text/QLRegEx.h"
#include "foundation/values/QLCFDictionary.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
const juce::String blankNameError ("Blank Filename Error");
const juce::String splitNameError ("The new filename needs to contain either a .L or .A1 for split files.");
const juce::String missingSourceError ("SourceFile not found.");
const juce::String nameTakenError ("Filename exists Error - That filename already exists, please choose a different name.");

const juce::String leftTokenPattern ("(\\.[Ll]$)|(\\.[Ll](?=\\..{3,4}$))");
const juce::String firstATokenPattern ("(\\.[Aa]1$)|(\\.[Aa]1(?=\\..{3,4}$))");
const juce::String numberedTokenPattern ("(_\\d+?(?=\\..{3,4}$))");

enum class Naming { single, leftRight, aChannels, numbered };

void syncFolder (const juce::File& folder)
{
    const auto fd = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY);

    if (fd >= 0)
    {
        ::fsync (fd);
        ::close (fd);
    }
}

/** Moves a file within its volume without ever replacing another file, and makes the new name
    durable before returning. Returns 0 or the errno of the failure (EXDEV across volumes: there
    is no copy fallback, because a copy would leave the record pointing at a half-written file). */
int moveFile (const juce::File& source, const juce::File& target)
{
    const auto* from = source.getFullPathName().toRawUTF8();
    const auto* to = target.getFullPathName().toRawUTF8();
    int result;

    if (isSameFile (source, target))
        result = ::rename (from, to);   // a change of case only: the "existing" target is the source
    else
    {
        result = ::renameat2 (AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);

        if (result != 0 && errno == EINVAL)
        {
            // The file system cannot refuse to replace; the caller already checked the target.
            if (target.exists())
                return EEXIST;

            result = ::rename (from, to);
        }
    }

    if (result != 0)
        return errno;

    syncFolder (target.getParentDirectory());
    return 0;
}

juce::String cleanTypedName (const juce::String& typed)
{
    auto name = typed.removeCharacters ("/").replaceCharacter (':', ' ');

    if (name.startsWithChar ('.'))
        name = name.substring (1);

    return name;
}

juce::String withoutIllegalCharacters (const juce::String& name)
{
    return name.removeCharacters ("<>:/\\|?*\"");
}

QLRenamer::PathFieldsWriter& renamerPathFieldsWriter()
{
    static QLRenamer::PathFieldsWriter writer;
    return writer;
}

void renamerWritePathFields (const juce::File& file, boost::shared_ptr<QLCFDictionary> record)
{
    if (const auto& writer = renamerPathFieldsWriter())
        writer (file, std::move (record));
}
} // namespace

void QLRenamer::setPathFieldsWriter (PathFieldsWriter writer)
{
    renamerPathFieldsWriter() = std::move (writer);
}

juce::Result QLRenamer::rename (const juce::StringArray& files, const juce::String& newName,
                                boost::shared_ptr<QLCFDictionary> record)
{
    jassert (record != nullptr);

    if (files.isEmpty())
        return juce::Result::fail (missingSourceError);

    const juce::File firstFile (files[0]);
    auto name = cleanTypedName (newName);

    juce::String base, suffix, extension;
    splitChannelSuffix (firstFile.getFileName(), base, suffix, extension);

    if (extension.isNotEmpty() && name.endsWithIgnoreCase (extension))
        name = name.dropLastCharacters (extension.length());

    if (name.isEmpty())
        return juce::Result::fail (blankNameError);

    auto naming = Naming::single;
    QLRegEx pattern ("(.*)(?=\\..{3,4}$)", false);
    QLRegEx memberToken;

    if (files.size() > 1)
    {
        const auto hasNumberedSuffix = cantarMode && suffix.length() > 1 && suffix.startsWithChar ('_')
                                       && suffix.substring (1).getIntValue() > 0;

        juce::String pathBase, pathSuffix, pathExtension;
        splitChannelSuffix (files[0], pathBase, pathSuffix, pathExtension);

        // Numbered suffixes are written without a dot (Gate_1.wav), so they are not appended here.
        if (pathSuffix.isNotEmpty() && ! hasNumberedSuffix)
        {
            const auto dotted = pathSuffix.startsWithChar ('.') ? pathSuffix : "." + pathSuffix;

            if (! name.endsWith (dotted))
                name += dotted;
        }

        if (QLRegEx (leftTokenPattern, true).find (name) || suffix == "L")
        {
            naming = Naming::leftRight;
            memberToken.compile (leftTokenPattern, true);
            pattern.compile ("(.*)(\\.[Ll])(?=\\..{3,4}$)", false);
        }
        else if (QLRegEx (firstATokenPattern, true).find (name) || suffix == "A1")
        {
            naming = Naming::aChannels;
            memberToken.compile (firstATokenPattern, true);
            pattern.compile ("(.*)(\\.[Aa]\\d+?)(?=\\..{3,4}$)", false);
        }
        else if (hasNumberedSuffix)
        {
            naming = Naming::numbered;
            jassert (QLRegEx (numberedTokenPattern, true).find (firstFile.getFileName()));
            memberToken.compile (numberedTokenPattern, true);
            pattern.compile ("(.*)(_\\d+?)(?=\\..{3,4}$)", false);
        }
        else
        {
            return juce::Result::fail (splitNameError);
        }

        if (naming == Naming::numbered)
        {
            if (extension.isNotEmpty())
                name = name.replace (extension, "");

            if (! name.endsWith (suffix))
                name += suffix;

            name += extension;
        }
        else
        {
            if (extension.isNotEmpty() && name.contains (extension))
                name = name.replace (extension, "");

            if (! name.containsIgnoreCase (suffix))
                name += "." + suffix;

            name += extension;
        }
    }

    // The extension: one the user typed wins when it is a known audio extension.
    const auto typedExtension = name.containsChar ('.') ? name.fromLastOccurrenceOf (".", true, false) : juce::String();
    auto chosenExtension = extension.toLowerCase();
    juce::String baseText = name;

    if (chosenExtension.isNotEmpty())
    {
        if (typedExtension.length() > 2 && knownAudioExtensions().contains (typedExtension, true))
        {
            baseText = name.substring (0, name.lastIndexOfIgnoreCase (typedExtension));
            chosenExtension = typedExtension;
        }
        else
        {
            name += chosenExtension;
        }
    }

    name = withoutIllegalCharacters (name);
    baseText = withoutIllegalCharacters (baseText);

    // A free name: numbered -1, -2 ... until nothing else has it.
    juce::String chosenName;

    for (int k = 0; chosenName.isEmpty(); ++k)
    {
        if (k > 100000)
            return juce::Result::fail (nameTakenError);

        const auto matched = pattern.find (name);
        auto body = matched ? pattern.group (1) : baseText;

        if (k > 0)
            body << "-" << k;

        if (matched && pattern.groupCount() >= 2)
            body << pattern.group (2);

        body << chosenExtension;

        if (body == "." || body == "..")
            continue;

        const auto candidate = firstFile.getSiblingFile (body);

        if (candidate.exists() && isSameFile (candidate, firstFile))
        {
            juce::Logger::writeToLog ("Renaming - just changing case...");
            chosenName = body;
        }
        else if (! candidate.exists())
        {
            chosenName = body;
        }
    }

    const auto layout = record != nullptr ? record->getString ("ChannelLayout", "") : juce::String();
    const auto channels = juce::StringArray::fromTokens (layout, "/", "");

    // Every target is settled and checked before anything moves.
    juce::Array<juce::File> sources, targets;

    for (int i = 0; i < files.size(); ++i)
    {
        const juce::File source (files[i]);

        if (! source.existsAsFile())
        {
            jassertfalse;
            return juce::Result::fail (missingSourceError);
        }

        auto targetName = chosenName;

        // A member without a channel name would take the first member's name: the check below refuses it.
        if (i > 0 && i < channels.size())
        {
            const auto& channel = channels[i];
            targetName = memberToken.replaceAll (chosenName, naming == Naming::numbered ? channel : "." + channel, false);
        }

        const auto target = source.getSiblingFile (targetName);
        juce::Logger::writeToLog ("oldPath:" + source.getFullPathName() + " newPath:" + target.getFullPathName());

        const auto takenOnDisk = target.exists() && ! isSameFile (target, source);
        const auto takenBySet = targets.contains (target);

        if (takenOnDisk || takenBySet)
        {
            juce::Logger::writeToLog ("That filename already exists, please choose a different name");
            return juce::Result::fail (nameTakenError);
        }

        // Nothing changes for this member, so none of the later ones are renamed either.
        if (target.getFullPathName() == source.getFullPathName())
            break;

        sources.add (source);
        targets.add (target);
    }

    for (int i = 0; i < sources.size(); ++i)
    {
        juce::Logger::writeToLog ("Rename Old Name:" + sources[i].getFullPathName() + " New name:" + targets[i].getFullPathName());
        const auto error = moveFile (sources[i], targets[i]);

        if (error == 0)
            continue;

        bool firstFileRestored = true;

        for (int j = i; --j >= 0;)
        {
            if (moveFile (targets[j], sources[j]) != 0)
            {
                juce::Logger::writeToLog ("Unable to move back " + targets[j].getFullPathName());
                firstFileRestored = firstFileRestored && j != 0;
            }
        }

        // The record must name wherever its file really is.
        if (! firstFileRestored && record != nullptr)
            renamerWritePathFields (targets[0], record);

        return juce::Result::fail ("Unable to rename file: Windows Error:" + juce::String (error));
    }

    if (! sources.isEmpty() && record != nullptr)
        renamerWritePathFields (targets[0], record);

    return juce::Result::ok();
}
