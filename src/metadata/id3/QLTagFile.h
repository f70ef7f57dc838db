#pragma once

#include "QLJuce.h"

#include <taglib/tfile.h>

/** A TagLib file over a QLTagStream, so that an ID3v2 tag held in memory can be parsed: it has no
    tag or audio properties of its own, and saving is refused (logged) without writing anything. */
class QLTagFile : public TagLib::File
{
public:
    explicit QLTagFile (TagLib::IOStream* stream);
    ~QLTagFile() override;

    TagLib::Tag* tag() const override;
    TagLib::AudioProperties* audioProperties() const override;
    bool save() override;
};
