#pragma once

#include "QLJuce.h"

class QLCFDictionary;

/** The text a record's field is shown with wherever values are listed (the metadata panel, the
    results cells): the value's own text, except for the two time stamps the library keeps as
    absolute times (`EntryDate` and `TouchedDate`, seconds since 2001-01-01 UTC), which read in
    the form the stored date fields have, local time "yyyy-mm-dd hh:mm:ss". */
juce::String recordFieldText (const QLCFDictionary& record, const juce::String& key);

/** True for the fields whose numbers are absolute times. */
bool isAbsoluteTimeField (const juce::String& key);
