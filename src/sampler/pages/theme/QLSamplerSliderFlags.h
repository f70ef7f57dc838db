#pragma once

/** What the sampler's look-and-feels read of a knob bound to a sampler parameter: whether its
    value arc starts at the top centre and whether it shows its value text. The parameter knob
    derives from it; a slider that does not has neither. */
class QLSamplerSliderFlags
{
public:
    virtual ~QLSamplerSliderFlags() = default;

    virtual bool hasCentredArc() const noexcept = 0;
    virtual bool hasReadout() const noexcept = 0;
};
