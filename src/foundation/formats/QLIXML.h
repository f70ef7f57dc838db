#pragma once

#include "foundation/formats/QLXMLDocument.h"

#include <boost/shared_ptr.hpp>

class QLCFDictionary;

/** The iXML chunk of a broadcast-wave file (root element BWFXML), read into record fields and
    edited in place: the Steinberg attribute list and the USER section. Everything else in the
    chunk, including what other tools wrote, is kept as it was. */
class QLIXML
{
public:
    QLIXML() = default;
    virtual ~QLIXML() = default;

    bool parse (const char* bytes, int length);

    /** Text of the first element at "/BWFXML/" + path; "" when there is none. */
    juce::String getValue (const juce::String& path) const;
    juce::String getText (const juce::String& path) const  { return getValue (path); }

    /** The production fields, the Steinberg attributes, the track layout and the channel layout. */
    std::unique_ptr<QLCFDictionary> toDictionary();
    boost::shared_ptr<QLCFDictionary> getSteinbergAttributes() const;

    /** "name (index)" per track, by ascending index; refilled on every call. */
    juce::StringArray getTrackList();
    juce::String getTrackLayout();

    void setSteinbergAttribute (const juce::String& name, const juce::var& value);
    void setUserValue (const juce::String& name, const juce::var& value);
    void removeUserSection();

    juce::String toXmlString() const;

private:
    QLXMLElementPtr first (const juce::String& path) const;
    QLXMLElementPtr findOrAdd (const QLXMLElementPtr& parent, const juce::String& path, const juce::String& name);

    boost::shared_ptr<QLXMLDocument> document;
    QLXMLElementPtr root;
    juce::StringArray trackNames;
};
