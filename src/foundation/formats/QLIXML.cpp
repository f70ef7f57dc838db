#include "foundation/formats/QLIXML.h"
#include "foundation/formats/QLBoundedTexts.h"

#include "foundation/text/QLUTF8Text.h"
#include "foundation/values/QLCFDictionary.h"

#include <libxml/tree.h>

#include <map>

namespace
{
const std::pair<const char*, const char*> steinbergNames[] = {
    { "MediaCompany", "Publisher" },
    { "MediaArtist", "Artist" },
    { "AudioSoundEditor", "Designer" },
    { "MediaRecordingLocation", "Location" },
    { "MediaRecordingMethod", "Microphone" },
    { "MediaLibraryManufacturerName", "Manufacturer" },
    { "MediaAlbum", "CDTitle" },
    { "MediaCategoryPost", "Category" },
    { "MusicalCategory", "SubCategory" },
    { "SmfSongName", "TrackTitle" },
    { "MediaComment", "Description" },
    { "MusicalInstrument", "Keywords" },
    { "AudioSoundMixer", "Recordist" },
    { "AudioActor", "Composer" },
};

const std::pair<const char*, const char*> textFields[] = {
    { "ixmlVersion", "IXML_VERSION" },
    { "ixmlProject", "PROJECT" },
    { "Scene", "SCENE" },
    { "Take", "TAKE" },
    { "Tape", "TAPE" },
    { "Notes", "NOTE" },
    { "ixmlFileUID", "FILE_UID" },
};

const std::pair<const char*, const char*> laterTextFields[] = {
    { "ixmlOriginalFilename", "HISTORY/ORIGINAL_FILENAME" },
    { "ixmlParentFilename", "HISTORY/PARENT_FILENAME" },
    { "ixmlParentUID", "HISTORY/PARENT_UID" },
    { "ixmlSpeedNote", "SPEED/NOTE" },
    { "ixmlMasterSpeed", "SPEED/MASTER_SPEED" },
    { "ixmlCurrentSpeed", "SPEED/CURRENT_SPEED" },
    { "ixmlTimeCodeRate", "SPEED/TIMECODE_RATE" },
    { "ixmlTimeCodeFlag", "SPEED/TIMECODE_FLAG" },
};

juce::String recordKeyFor (const juce::String& steinbergName)
{
    for (auto& n : steinbergNames)
        if (steinbergName == n.first)
            return n.second;
    return steinbergName;
}

/** The element child of that exact name, found by walking the children: names that reach us from
    scripts are never put into an XPath expression, where they could select other elements. */
QLXMLElementPtr childNamed (const QLXMLElementPtr& parent, const juce::String& name)
{
    if (parent == nullptr)
        return {};
    for (auto child = parent->getNode()->children; child != nullptr; child = child->next)
        if (child->type == XML_ELEMENT_NODE && name == QLUTF8Text::toString (reinterpret_cast<const char*> (child->name)))
            return boost::make_shared<QLXMLElement> (child);
    return {};
}

juce::String valueText (const juce::var& value)
{
    return value.toString();
}
}

bool QLIXML::parse (const char* bytes, int length)
{
    document.reset();
    root.reset();
    if (bytes == nullptr)
        return false;

    int errorCode = 0;
    auto parsed = parseXml (bytes, length, "utf8", errorCode);
    if (parsed == nullptr)
        return false;

    document.reset (parsed.release());
    root = document->getRoot();
    return true;
}

QLXMLElementPtr QLIXML::first (const juce::String& path) const
{
    return root != nullptr ? root->selectFirstNodePlain ("/BWFXML/" + path) : QLXMLElementPtr();
}

juce::String QLIXML::getValue (const juce::String& path) const
{
    auto element = first (path);
    return element != nullptr ? element->getContent() : juce::String();
}

std::unique_ptr<QLCFDictionary> QLIXML::toDictionary()
{
    auto record = std::make_unique<QLCFDictionary>();

    for (auto& f : textFields)
        record->setString (getValue (f.second), f.first);
    record->setInt (getValue ("CIRCLED") == "TRUE" ? 1 : 0, "CircleTake");
    for (auto& f : laterTextFields)
        record->setString (getValue (f.second), f.first);

    const auto description = getValue ("BEXT/BWF_DESCRIPTION");
    if (description.isNotEmpty())
        record->setString (description, "BWDescription");

    if (auto steinberg = getSteinbergAttributes())
        record->addEntriesFrom (*steinberg);

    record->setString (getTrackLayout(), "ixmlTrackLayout");

    if (! record->hasKey ("ChannelLayout") && trackNames.size() >= 2)
    {
        juce::StringArray parts;
        for (int i = 1; i <= trackNames.size(); ++i)
            parts.add ("A" + juce::String (i));
        record->setString (parts.joinIntoString ("/"), "ChannelLayout");
    }

    boundRecordTexts (*record);
    return record;
}

boost::shared_ptr<QLCFDictionary> QLIXML::getSteinbergAttributes() const
{
    auto steinberg = first ("STEINBERG");
    if (steinberg == nullptr)
        return {};

    auto attributes = steinberg->findElements ("ATTR");
    if (attributes == nullptr || attributes->isEmpty())
        return {};

    auto record = boost::make_shared<QLCFDictionary>();
    for (auto& attr : *attributes)
    {
        auto name = attr->selectFirstNode ("NAME");
        auto value = attr->selectFirstNode ("VALUE");
        if (name == nullptr || value == nullptr)
            continue;

        auto type = attr->selectFirstNode ("TYPE");
        const auto typeText = type != nullptr ? type->getContent() : juce::String ("string");
        const auto key = recordKeyFor (name->getContent());

        if (typeText == "int")
            record->setInt (value->getContent().getIntValue(), key);
        else
            record->setString (value->getContent(), key);
    }
    return record;
}

juce::StringArray QLIXML::getTrackList()
{
    trackNames.clear();
    if (root == nullptr)
        return trackNames;

    auto tracks = root->selectNodesPlain ("/BWFXML/TRACK_LIST/TRACK");

    QLXMLElementPtr fileSetIndex;
    if (auto totalFiles = first ("FILE_SET/TOTAL_FILES"); totalFiles != nullptr && totalFiles->getContent().getIntValue() >= 2)
        fileSetIndex = first ("FILE_SET/FILE_SET_INDEX");

    std::map<int, juce::String> byIndex;
    if (tracks != nullptr)
    {
        for (auto& track : *tracks)
        {
            int index = -1;
            auto interleave = track->selectFirstNode ("INTERLEAVE_INDEX");
            auto channel = track->selectFirstNode ("CHANNEL_INDEX");

            if (fileSetIndex != nullptr && fileSetIndex->getContent().getIntValue() >= 1)
                index = fileSetIndex->getContent().getIntValue();
            else if (interleave != nullptr && interleave->getContent().getIntValue() >= 1)
                index = interleave->getContent().getIntValue();
            else if (channel != nullptr)
                index = channel->getContent().getIntValue();

            if (auto name = track->selectFirstNode ("NAME"))
                byIndex[index] = name->getContent();
        }
    }

    for (auto& [index, name] : byIndex)
        trackNames.add (name + " (" + juce::String (index) + ")");
    return trackNames;
}

juce::String QLIXML::getTrackLayout()
{
    return getTrackList().joinIntoString (",");
}

QLXMLElementPtr QLIXML::findOrAdd (const QLXMLElementPtr& parent, const juce::String& path, const juce::String& name)
{
    if (auto existing = first (path))
        return existing;
    return parent->addChildElement (name);
}

void QLIXML::setSteinbergAttribute (const juce::String& name, const juce::var& value)
{
    if (root == nullptr)
        return;

    auto steinberg = findOrAdd (root, "STEINBERG", "STEINBERG");
    auto list = findOrAdd (steinberg, "STEINBERG/ATTR_LIST", "ATTR_LIST");

    const auto text = valueText (value);
    const juce::String type = value.isInt() || value.isInt64() ? "int" : "string";

    QLXMLElementPtr attr;
    for (auto child = list->getNode()->children; child != nullptr && attr == nullptr; child = child->next)
    {
        if (child->type != XML_ELEMENT_NODE || QLUTF8Text::toString (reinterpret_cast<const char*> (child->name)) != "ATTR")
            continue;
        auto candidate = boost::make_shared<QLXMLElement> (child);
        if (auto existingName = childNamed (candidate, "NAME"); existingName != nullptr && existingName->getContent() == name)
            attr = candidate;
    }

    if (attr != nullptr)
    {
        if (auto valueElement = childNamed (attr, "VALUE"))
            valueElement->setContent (text);
        else
            attr->addTextChild ("VALUE", text);

        auto typeElement = childNamed (attr, "TYPE");
        if (typeElement == nullptr)
            typeElement = attr->addChildElement ("TYPE");
        typeElement->setContent (type);
        return;
    }

    attr = list->addChildElement ("ATTR");
    attr->addTextChild ("NAME", name);
    attr->addTextChild ("TYPE", type);
    attr->addTextChild ("VALUE", text);
}

void QLIXML::setUserValue (const juce::String& name, const juce::var& value)
{
    if (root == nullptr)
        return;

    auto user = findOrAdd (root, "USER", "USER");
    auto element = childNamed (user, name);
    if (element == nullptr)
        element = user->addChildElement (name);
    if (element != nullptr)
        element->setContent (valueText (value));
}

void QLIXML::removeUserSection()
{
    if (auto user = first ("USER"))
        user->removeNode();
}

juce::String QLIXML::toXmlString() const
{
    return root != nullptr ? root->toString() : juce::String();
}
