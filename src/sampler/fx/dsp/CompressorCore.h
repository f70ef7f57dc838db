#pragma once

/**
    The gain computer of the stereo compressor: a detector (peak or RMS, of the louder channel or
    of both averaged) with attack and release, and a soft knee drawn as a cubic Hermite segment in
    the log domain. Audio thread; allocates nothing.
*/
class CompressorCore
{
public:
    /** Attack and release in ms, threshold and knee as amplitude factors, make-up gain, detection
        (0 RMS, else peak), stereo link (0 average, else the louder channel); the last two slots
        are spare. */
    void setParams (float attack, float release, float threshold, float ratio, float knee, float makeup,
                    float detection, float stereoLink, float spare1, float spare2) noexcept;
    /** The knee points from threshold, knee and ratio. */
    void updateCurve() noexcept;
    /** One sample pair, in place. */
    void process (float& left, float& right) noexcept;

    /** The gain a detector level s gives (s squared in RMS mode). */
    float gainFor (float s) const noexcept;

    void setSampleRate (int rate) noexcept  { sampleRate = rate; }
    /** The detector as before any sample: no gain reduction carried over. */
    void reset() noexcept
    {
        slope = 0.0f;
        gainReading = 1.0f;
    }
    float getGainReading() const noexcept   { return gainReading; }
    float getLinearKneeStart() const noexcept  { return linKneeStart; }

private:
    float slope = 0.0f;
    float linKneeStart = 0, adjKneeStart = 0, thres = 0, kneeStart = 0, kneeStop = 0, compressedKneeStop = 0;
    float attack = -1, release = -1, threshold = -1, ratio = -1, knee = -1, makeup = -1, detection = -1,
          stereoLink = -1;
    float gainReading = 1.0f;
    int sampleRate = 0;
};
