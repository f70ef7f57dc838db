// The page's key mappings file (the main window keeps its own, apart).

#include "sampler/pages/main/QLFerriteMainPage.h"
#include "platform/files/FileReplacement.h"

#include "app/preferences/QLApplication.h"
#include "foundation/formats/QLKeyMappingsXml.h"
#include "platform/xml/QLJuceXmlWalk.h"

juce::File QLFerriteMainPage::getKeyCommandsFile()
{
    const auto support = QLApplication::getInstance()->getSupportFolder();
    jassert (support != juce::File());
    return support.getChildFile ("Ferrite").getChildFile ("keycommands.xml");
}

bool QLFerriteMainPage::restoreKeyCommands (juce::KeyPressMappingSet& mappings, const juce::File& file)
{
    if (! file.existsAsFile())
        return false;

    // Read as the program's other settings files are: a regular file within their bound (one
    // over it is set aside), its text walked before the framework's reader is given it.
    auto xml = parseWalkedJuceXml (file);
    if (xml != nullptr && restoreKeyMappings (mappings, *xml))
        return true;
    juce::Logger::writeToLog ("Unable to restore keycommands.xml");
    return false;
}

void QLFerriteMainPage::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == commandManager->getKeyMappings())
        writeKeyCommands();
}

void QLFerriteMainPage::writeKeyCommands()
{
    const auto file = getKeyCommandsFile();
    const auto folder = file.getParentDirectory();
    if (! folder.isDirectory())
        folder.createDirectory();

    auto xml = commandManager->getKeyMappings()->createXml (false);
    if (xml == nullptr)
        return;

    // Header, indented, UTF-8, no DTD.
    const auto document = xml->toString();
    juce::Logger::writeToLog ("Writing KeyCommands:" + document);

    // The old file stays until the new one is complete.
    const auto written = writeFileWhole (file, [&document] (juce::OutputStream& out)
    {
        return out.writeText (document, false, false, nullptr);
    });
    if (written.failed())
        juce::Logger::writeToLog ("Unable to write keycommands.xml: " + written.getErrorMessage());
}
