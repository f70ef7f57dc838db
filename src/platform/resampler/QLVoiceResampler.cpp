#include "platform/resampler/QLVoiceResampler.h"

#include <cmath>

QLVoiceResampler::QLVoiceResampler (double position, double q)
    : filterPosition (position), filterQ (q), filter (std::make_unique<juce::SingleThreadedIIRFilter>())
{
    reset (0.0);
}

QLVoiceResampler::~QLVoiceResampler() = default;
QLVoiceResampler::QLVoiceResampler (QLVoiceResampler&&) noexcept = default;
QLVoiceResampler& QLVoiceResampler::operator= (QLVoiceResampler&&) noexcept = default;

void QLVoiceResampler::setRates (double inputRate, double outputRate) noexcept
{
    if (inputRate > 0.0)
        inRate = inputRate;
    if (outputRate > 0.0)
        outRate = outputRate;
    step = inRate / outRate;
    updateFilter();
}

void QLVoiceResampler::updateFilter() noexcept
{
    // The filter always runs, so that its state is warm when reading turns faster than the
    // input; its output is used only while the output rate is below the input rate. The cutoff
    // follows the lower of the two rates, so it moves continuously through speed 1.
    filtering = outRate < inRate;
    const double lowerRate = juce::jmin (inRate, outRate);
    if (lowerRate != filteredOutRate || inRate != filteredInRate)
    {
        filter->setCoefficients (juce::IIRCoefficients::makeLowPass (inRate, filterPosition * lowerRate * 0.5, filterQ));
        filteredInRate = inRate;
        filteredOutRate = lowerRate;
    }
}

int QLVoiceResampler::getInputSamplesNeeded() const noexcept
{
    if (! started)
        return juce::jmax (0, primeCount - pushed);
    return juce::jmax (0, (int) (phase + step) - pushed);
}

void QLVoiceResampler::pushSample (float sample) noexcept
{
    const float filtered = filter->processSingleSampleRaw (sample);
    const float x = filtering ? filtered : sample;
    history[0] = history[1];
    history[1] = history[2];
    history[2] = history[3];
    history[3] = x;
    ++pushed;
}

int QLVoiceResampler::produce (float& out) noexcept
{
    if (! started)
    {
        if (pushed < primeCount)
        {
            out = lastOutput;
            return 0;
        }
        started = true;
    }
    else
    {
        const double next = phase + step;
        const int whole = (int) next;
        if (pushed < whole)
        {
            out = lastOutput;
            return 0;
        }
        phase = next - whole;
    }

    pushed = 0;
    // The newest input is history[3]; the output lies between history[1] and history[2].
    lastOutput = catmullRom (history[0], history[1], history[2], history[3], (float) phase);
    out = lastOutput;
    return 1;
}

void QLVoiceResampler::reset (double fraction) noexcept
{
    phase = juce::jlimit (0.0, 1.0, std::isfinite (fraction) ? fraction : 0.0);
    if (phase >= 1.0)
        phase = std::nextafter (1.0, 0.0);
    for (auto& h : history)
        h = 0.0f;
    pushed = 0;
    started = false;
    lastOutput = 0.0f;
    filter->reset();
}
