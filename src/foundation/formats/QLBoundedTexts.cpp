#include "foundation/formats/QLBoundedTexts.h"

#include "foundation/values/QLCFDictionary.h"
#include "platform/xml/QLXmlSource.h"

void boundRecordTexts (QLCFDictionary& record)
{
    for (const auto& key : record.getAllKeys())
    {
        if (key.startsWithChar ('_') || record.getValueType (key) != QLCFDictionary::typeString)
            continue;
        const auto text = record.getString (key);
        const auto kept = QLXmlSource::bounded (text, key);
        if (kept.length() != text.length())
            record.setString (kept, key);
    }
}
