#pragma once

#include "QLJuce.h"
#include "audition/chain/QLReadChainStages.h"

#include <memory>

class QLFinalAudioSource;

/**
    The common read chain of decoders, split source, resampler and final source for a file (with
    its split companions) or an http URL, at a wanted sample rate (<= 0: the first decoder's).
    The final source owns the whole chain and folds to mono. Null when nothing could be opened,
    for an unknown resampler kind, or when anything on the way throws.
*/
std::unique_ptr<QLFinalAudioSource> openSplitSourceResampled (const juce::String& pathOrUrl, float wantedRate,
                                                              QLSplitSourceRequest& request);

/** Fills the audition engine's read-chain table (audition/chain/QLReadChainStages.h) with the
    split and final sources, openSplitSourceResampled and the file linker's locateFile, and the
    conversion engine's embedding hooks (installConversionRecords). The
    application calls it once at start-up, tests before they play or analyse; calling it again
    changes nothing. */
void installReadChainStages();
