#pragma once

#include "QLJuce.h"

#include <memory>

/** The framework's file logger on a log that is first cut down to its last keptBytes, from the
    first line end within them, as the framework's own logger cuts it. The cut is written whole
    (writeFileWhole): the framework's wrote the shorter log through a stream it never checked and
    put that over the old one, which a full disk then emptied. A log that cannot be cut stays as
    it was, logged; the messages are appended after the welcome line. */
std::unique_ptr<juce::FileLogger> qlMakeTrimmedFileLogger (const juce::File& file, const juce::String& welcome,
                                                           juce::int64 keptBytes = 128 * 1024);
