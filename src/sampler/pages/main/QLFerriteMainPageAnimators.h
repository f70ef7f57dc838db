#pragma once

// The main page's animation jugglers and the layout animators it keeps while they run (shared
// by the page's files, not part of its interface).

#include "sampler/pages/main/QLFerriteMainPage.h"
#include "waveform/animation/QLAnimatable.h"
#include "waveform/animation/QLYogaAnimator.h"

#include <memory>

struct QLFerriteMainPage::Animators
{
    QLAnimatableJuggler<float>::Ptr animator;
    QLAnimatableJuggler<QLYogaAnimator>::Ptr layoutAnimator;
    std::unique_ptr<QLYogaAnimator> sidePanelAnimator, presetAnimator;
};
