#pragma once

/**
    A value that moves to its target in a set number of equal steps, one per take; the last step
    lands exactly on the target. With a length of 0 a new target applies at once. Audio thread.
*/
struct QLLinearRamp
{
    float target = 0.0f;
    float current = 0.0f;
    int countdown = 0;
    float step = 0.0f;
    int length = 0;

    void setTarget (float newTarget) noexcept
    {
        if (newTarget == target)
            return;
        target = newTarget;
        if (length <= 0)
        {
            current = target;
            countdown = 0;
            return;
        }
        countdown = length;
        step = (target - current) / (float) length;
    }

    /** Stops any movement: current and target become the value. */
    void jumpTo (float value) noexcept
    {
        target = current = value;
        countdown = 0;
    }

    float getNextValue() noexcept
    {
        if (countdown > 0)
            current = --countdown == 0 ? target : current + step;
        return current;
    }

    bool isMoving() const noexcept  { return countdown > 0; }
};
