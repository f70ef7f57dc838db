#pragma once

#include "QLJuce.h"

/** Lets a button class call its own boost signal `clicked`: C++ forbids a data member with the
    name of a member function the same class overrides, so this layer overrides JUCE's
    Button::clicked() and hands the click on as buttonWasClicked(). It runs where JUCE's
    clicked() runs: after a click has toggled the state, before the button's listeners. */
template <class ButtonBase>
class QLButtonClickHook : public ButtonBase
{
public:
    using ButtonBase::ButtonBase;

protected:
    virtual void buttonWasClicked() = 0;

private:
    void clicked() override  { buttonWasClicked(); }
};
