#pragma once
// The VST 2 SDK header name the framework's host includes, over Debian's fst headers. One name
// differs in layout: fst declares VstSpeakerArrangement's speaker list as a flexible array, and
// the host sizes arrangements as the SDK does, with eight speakers inside the struct (an
// arrangement of n > 8 speakers is the struct plus n - 8). fst's own type is kept under another
// name and the SDK's layout is declared here.
#define VstSpeakerArrangement QLFstFlexibleSpeakerArrangement
#include <pluginterfaces/fst/aeffect.h>
#undef VstSpeakerArrangement

typedef struct
{
    int type;
    int numChannels;
    VstSpeakerProperties speakers[8];
} VstSpeakerArrangement;
