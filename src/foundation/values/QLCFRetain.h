#pragma once
// Reference handling shared by the wrappers, each of which owns exactly one runtime object.

#include "platform/cflite/CFLite.h"

/** Retains a reference that may be null and hands it back. */
template <typename Ref>
Ref qlcfRetained (Ref object)
{
    if (object != nullptr)
        CFRetain (object);
    return object;
}

/** Releases a reference that may be null. */
inline void qlcfRelease (CFTypeRef object)
{
    if (object != nullptr)
        CFRelease (object);
}

/** Makes held share other's object: retains the new one before releasing the old, so that
    assigning a wrapper to itself is safe. */
template <typename Ref>
void qlcfShare (Ref& held, Ref other)
{
    qlcfRetained (other);
    qlcfRelease (held);
    held = other;
}
