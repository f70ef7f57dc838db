#include "foundation/values/QLRecordFieldText.h"

#include "foundation/values/QLCFDate.h"
#include "foundation/values/QLCFDictionary.h"

bool isAbsoluteTimeField (const juce::String& key)
{
    return key == "EntryDate" || key == "TouchedDate";
}

juce::String recordFieldText (const QLCFDictionary& record, const juce::String& key)
{
    const auto text = record.getString (key);
    if (! isAbsoluteTimeField (key))
        return text;

    // A number, or a number's text as a server library hands it over; anything else (a date
    // already) is shown as it is.
    const auto type = record.getValueType (key);
    const bool number = type == QLCFDictionary::typeInteger || type == QLCFDictionary::typeFloat
                     || (type == QLCFDictionary::typeString && text.isNotEmpty()
                         && text.containsOnly ("0123456789.-+eE") && text.containsAnyOf ("0123456789"));
    if (! number)
        return text;

    // Written as the record writer stores CreationDate and its kin, so every date of a record
    // reads alike.
    const QLCFDate date (text.getDoubleValue());
    return date.isValid() ? date.toTime (false).formatted ("%Y-%m-%d %H:%M:%S") : text;
}
