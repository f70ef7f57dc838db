#pragma once

#include "QLJuce.h"

#include <taglib/tiostream.h>

/** The base of the TagLib streams the readers hand TagLib in place of a file (a tag in memory or
    a file opened for reading, QLTagStream; a file seen through the bounds, QLBoundedTagStream):
    always open, read-only, and every write refused with an assertion in the log, never done. */
class QLReadOnlyTagStream : public TagLib::IOStream
{
public:
    void writeBlock (const TagLib::ByteVector& data) final;
    void insert (const TagLib::ByteVector& data, unsigned long start = 0, unsigned long replace = 0) final;
    void removeBlock (unsigned long start = 0, unsigned long length = 0) final;
    void truncate (long length) final;
    bool readOnly() const final;
    bool isOpen() const final;
};
