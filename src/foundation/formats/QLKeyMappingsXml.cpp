/*
 * Checks the number of top-level entries before the framework sees the document; exactly 4096
 * still pass, 4097 do not.
 */
#include "foundation/formats/QLKeyMappingsXml.h"

bool restoreKeyMappings (juce::KeyPressMappingSet& mappings, const juce::XmlElement& xml)
{
    if (xml.getNumChildElements() > maxKeyMappings)
    {
        juce::Logger::writeToLog ("Key mappings not restored: more than " + juce::String (maxKeyMappings) + " entries");
        return false;
    }
    return mappings.restoreFromXml (xml);
}
