#pragma once

#include "QLJuce.h"

#include <boost/shared_ptr.hpp>

class QLCFDictionary;
class QLListboxModel;

/**
    The text cell of one metadata field in a results row, buffered to an image: it takes the
    row's record from the list model's record cache (or has the model fetch it), draws the
    field's value in the row's text colour, on one line ending in "..." in a short cell or wrapped
    in a tall one, and repaints itself when its record's mark changes. Made, reused and deleted
    by the table through the model; message thread only. Ignores the mouse: clicks reach the table.
*/
class DBFieldComponent : public juce::Component,
                         private juce::Value::Listener
{
public:
    DBFieldComponent (QLListboxModel& model, const juce::Value& markedValue);
    ~DBFieldComponent() override;

    void setRow (int row, const juce::String& fieldName, bool selected, bool forceRefresh);

    void paint (juce::Graphics&) override;

    int getRow() const noexcept       { return row; }
    int getRecordId() const noexcept  { return recordId; }
    const juce::String& getFieldName() const noexcept  { return fieldName; }

    /** The text as a short cell shows it: line breaks as two blanks, one line of at most
        `width` pixels, cut with three dots when longer. */
    static juce::TextLayout layoutSingleLine (juce::String text, const juce::Font& font, juce::Colour colour, float width);
    /** The text as a tall cell shows it: wrapped to `width`. */
    static juce::TextLayout layoutWrapped (const juce::String& text, const juce::Font& font, juce::Colour colour, float width);

private:
    void valueChanged (juce::Value&) override;

    int recordId = 1;
    int row = -1;
    bool selected = false;
    boost::shared_ptr<QLCFDictionary> record;
    QLListboxModel& model;
    juce::String fieldName;
    juce::Value marked;

    JUCE_DECLARE_NON_COPYABLE (DBFieldComponent)
};
