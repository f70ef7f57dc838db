#pragma once

#include "app/results/WaveSpecBase.h"

/** The waveform cell of a results row: the row's overview picture from the list model's
    waveform cache, asked for when it is not there yet (the cache repaints the table). */
class MiniWaveformComponent : public WaveSpecBase
{
public:
    using WaveSpecBase::WaveSpecBase;
    void paint (juce::Graphics&) override;
};
