/*
 * Turns a source position into one gain per speaker and keeps the result until the position
 * changes. Speaker angles become points on a circle in the unit square; computeGains measures the
 * source's distance to each point, and getGains calls it only when the cached position differs.
 * Whatever alters positions, weights or rolloff has to call invalidateCache, or getGains goes on
 * returning the old gains.
 */
#include "sampler/engine/panner/QLSurroundPanner.h"

#include <cmath>

QLSurroundPanner::QLSurroundPanner()
{
    gainCache.zeros();
    channelMap.zeros();
    positions.zeros();
    weights.ones();
    setSpeakerPositions ({ -40.0, 40.0, 0.0, -130.0, 130.0 });
}

void QLSurroundPanner::setSpeakerPositions (std::initializer_list<double> angles)
{
    arma::uword i = 0;
    for (const double a : angles)
    {
        // Converts from clockwise off the front to counter-clockwise off the right: -40 becomes
        // 130 degrees, which lands at about (0.18, 0.88).
        const double r = (90.0 - a) * juce::MathConstants<double>::pi / 180.0;
        positions (0, i) = (std::cos (r) + 1.0) / 2.0;
        positions (1, i) = (std::sin (r) + 1.0) / 2.0;
        ++i;
    }
    invalidateCache();
}

void QLSurroundPanner::invalidateCache() noexcept
{
    // -1 lies outside the unit square, so the next valid position cannot match it.
    gainCacheX = gainCacheY = -1.0f;
}

double QLSurroundPanner::getRolloffExponent() const noexcept
{
    // 15 dB gives 15 / 6.0206 = 2.49; doubling the distance then scales a speaker's unnormalised
    // gain by 0.178.
    return (double) rolloff / (20.0 * std::log10 (2.0));
}

void QLSurroundPanner::computeGains (float x, float y)
{
    const double a = getRolloffExponent();
    double distances[numSpeakers];
    double sum = 0.0;
    for (int i = 0; i < numSpeakers; ++i)
    {
        const double dx = positions.at (0, (arma::uword) i) - (double) x;
        const double dy = positions.at (1, (arma::uword) i) - (double) y;
        // The two small terms keep the distance at 0.0141 or more, so a source right on a speaker
        // does not divide by zero.
        distances[i] = std::sqrt (dx * dx + 0.0001 + dy * dy + 0.0001);
        const double w = weights.at ((arma::uword) i);
        sum += w * w / std::pow (distances[i], 2.0 * a);
    }

    // With unit weights this makes the squared gains sum to 1, so the total power does not depend
    // on the position.
    const double k = 1.0 / std::sqrt (sum);
    for (int i = 0; i < numSpeakers; ++i)
    {
        const double w = weights.at ((arma::uword) i);
        gainCache.at ((arma::uword) i) = k * w * w / std::pow (distances[i], a);
    }
    gainCacheX = x;
    gainCacheY = y;
}

const arma::rowvec::fixed<QLSurroundPanner::numSpeakers>& QLSurroundPanner::getGains (float x, float y)
{
    if (x != gainCacheX || y != gainCacheY)
        computeGains (x, y);
    return gainCache;
}

const arma::vec::fixed<QLSurroundPanner::numSpeakers>& QLSurroundPanner::getChannelMap()
{
    if (channelMapCount != numSpeakers)
    {
        const double map[numSpeakers] = { 0.0, 1.0, 2.0, 4.0, 5.0 };
        for (int i = 0; i < numSpeakers; ++i)
            channelMap.at ((arma::uword) i) = map[i];
        channelMapCount = numSpeakers;
    }
    return channelMap;
}

void QLSurroundPanner::getSpeakerPosition (int index, float& x, float& y) const
{
    if (! juce::isPositiveAndBelow (index, numSpeakers))
    {
        jassertfalse;
        return;
    }
    x = (float) positions.at (0, (arma::uword) index);
    y = (float) positions.at (1, (arma::uword) index);
}

float QLSurroundPanner::getSpeakerAngle (int index) const
{
    float x = 0.5f, y = 0.5f;
    getSpeakerPosition (index, x, y);
    // The result lies between -90 and 270, so the speaker placed at -130 reads back as about 230.
    return 90.0f - std::atan2 (2.0f * y - 1.0f, 2.0f * x - 1.0f) * 57.295776f;
}
