#pragma once

class QLCFDictionary;

/** Every text value of a record read from a file passed through QLXmlSource::bounded (cut to
    QLXmlSource::maxTextLength characters, with a note in the log), but for the internal keys ("_"
    first): those hold the program's own stored structures (marker lists, regions), which a cut
    would break and which are read as structures, never laid out as text. */
void boundRecordTexts (QLCFDictionary& record);
