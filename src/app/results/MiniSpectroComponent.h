#pragma once

#include "app/results/WaveSpecBase.h"

/** The spectrogram cell of a results row: the row's spectrogram thumbnail from the list model's
    spectrogram cache, never drawn larger than the cell; asked for when it is not there yet. */
class MiniSpectroComponent : public WaveSpecBase
{
public:
    using WaveSpecBase::WaveSpecBase;
    void paint (juce::Graphics&) override;
};
