#pragma once

#include "QLJuce.h"

#include <functional>

/*  What the preset browser's row components reach of the browser, which the sampler presets
    library builds on top of these pages: the browser implements the receiver, its tree items the
    two sources. */

/** The panel a row hands a tag edit to (an object: tag type -> tag name, void to clear). */
class QLPresetTagReceiver
{
public:
    virtual ~QLPresetTagReceiver() = default;
    virtual void applyTagsToSelection (const juce::var& edit) = 0;
};

/** A preset tree item; the root one carries the column layout ("preset_columns": items with
    "name", "id", "width", "minwidth"). */
class QLPresetColumnSource
{
public:
    virtual ~QLPresetColumnSource() = default;
    virtual juce::ValueTree getColumnLayout() const = 0;
};

/** A tag tree item; the root one carries the browser's callbacks (empty on the others). */
class QLTagCallbackSource
{
public:
    virtual ~QLTagCallbackSource() = default;
    virtual const std::function<bool()>& getCanApply() const = 0;
    virtual const std::function<void (const juce::var&)>& getApplyTags() const = 0;
};
