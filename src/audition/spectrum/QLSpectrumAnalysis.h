#pragma once

#include "QLJuce.h"

#include <boost/shared_ptr.hpp>

#include <memory>
#include <vector>

class QLFFTSpectrum;

/** Spectrum analysis of audio files into the 8-bit spectrogram bitmap that thumbnails are made
    from. Runs on the calling thread (the spectrogram cache's); a juce::Thread asked to exit
    abandons the analysis. */
namespace QLSpectrumAnalysis
{
constexpr int analysisRate = 22050;
constexpr int bitmapWidth = 4096;
constexpr int bitmapHeight = 1024;

/** The file (with its split companions) decoded at the rate and pulled to its end through the
    analysis; null when nothing opens or the thread was asked to exit. */
std::unique_ptr<QLFFTSpectrum> analyseAudioFile (const juce::String& path, double sampleRate);

/** The bitmap of an existing file analysed at 22,050 Hz; null otherwise. */
boost::shared_ptr<juce::MemoryBlock> computeSpectrogramBitmap (const juce::String& path);

/** Row-major one-byte levels, low frequencies at the bottom on a log axis, -100..0 dB of the raw
    magnitude as 0..254; null for no values. */
boost::shared_ptr<juce::MemoryBlock> renderMagnitudeBitmap (const std::vector<float>& magnitudes, int frameSize, int widthFactor);
}
