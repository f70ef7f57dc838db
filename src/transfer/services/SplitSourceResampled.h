#pragma once

#include "QLJuce.h"

#include <memory>
#include <vector>

class QLFinalAudioSource;
class QTAudioProcessor;

/** What openSplitSourceResampled is asked for and what it reports back. */
struct QLSplitSourceRequest
{
    int numChannels = 0;                         // out: the split source's channel count
    std::vector<QTAudioProcessor*> decoders;     // out: every decoder added (owned by the chain)
    int resamplerKind = 0;                       // 0: SampleRateProcessor, 1: juce::ResamplingAudioSource
    bool bestQuality = false;                    // kind 0: libsamplerate's fastest sinc, else linear
};

/**
    The common read chain of decoders, split source, resampler and final source for a file (with
    its split companions) or an http URL, at a wanted sample rate (<= 0: the first decoder's).
    The final source owns the whole chain and folds to mono. Null when nothing could be opened,
    for an unknown resampler kind, or when anything on the way throws.
*/
std::unique_ptr<QLFinalAudioSource> openSplitSourceResampled (const juce::String& pathOrUrl, float wantedRate,
                                                              QLSplitSourceRequest& request);
