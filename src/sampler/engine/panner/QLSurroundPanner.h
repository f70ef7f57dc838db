#pragma once

#include "QLJuce.h"

#include <armadillo>

#include <initializer_list>

/**
    The five-speaker model of a slot's surround panner: left -40, right 40, centre 0, left
    surround -130 and right surround 130 degrees (0 = front, positive to the right), placed on
    the circle inscribed in the unit square ((0.5, 0.5) the centre, y = 1 the front), unit
    weights and a rolloff of 15 dB per doubling of distance. getGains gives distance-based
    amplitude panning (DBAP) gains for a source position, cached for the last position.

    Matrices are Armadillo's fixed-size ones, so neither the gains nor the channel map ever
    allocate or throw on the audio thread. The slot and the pad component share the model; only
    the audio side uses the gain cache.
*/
class QLSurroundPanner
{
public:
    static constexpr int numSpeakers = 5;

    QLSurroundPanner();

    /** The speakers' gains for (x, y) in the unit square; recomputed only when the position
        differs from the cached one. */
    const arma::rowvec::fixed<numSpeakers>& getGains (float x, float y);
    void computeGains (float x, float y);

    /** The output channel of each speaker: L 0, R 1, C 2, Ls 4, Rs 5 (channel 3 is the LFE). */
    const arma::vec::fixed<numSpeakers>& getChannelMap();
    int getNumSpeakers() const noexcept  { return numSpeakers; }

    void getSpeakerPosition (int index, float& x, float& y) const;
    /** Degrees, clockwise from the front. */
    float getSpeakerAngle (int index) const;

    /** Places speaker i at angle i (degrees) on the circle; Armadillo's index error (a
        std::logic_error) when there are more angles than speakers. */
    void setSpeakerPositions (std::initializer_list<double> anglesInDegrees);

    void invalidateCache() noexcept;

    /** The DBAP exponent a = rolloff / (20 log10 2). */
    double getRolloffExponent() const noexcept;

private:
    float gainCacheX = -1.0f, gainCacheY = -1.0f;
    arma::rowvec::fixed<numSpeakers> gainCache;
    int channelMapCount = -1;
    arma::vec::fixed<numSpeakers> channelMap;
    arma::mat::fixed<2, numSpeakers> positions;
    arma::vec::fixed<numSpeakers> weights;
    float rolloff = 15.0f;
};
