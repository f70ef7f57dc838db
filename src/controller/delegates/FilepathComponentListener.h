#pragma once

#include "QLJuce.h"

/** Hears the new path of a path field (the transfer-path field of the main window). */
class FilepathComponentListener
{
public:
    virtual void pathChanged (const juce::String& path) = 0;

protected:
    ~FilepathComponentListener() = default;
};
