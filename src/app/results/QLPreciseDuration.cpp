/*
 * Keeps one atomic flag behind two static accessors, so reading and setting it need no lock.
 */
#include "app/results/QLPreciseDuration.h"

#include <atomic>

namespace
{
std::atomic<bool> qlPreciseDurationFlag { true };
}

bool QLPreciseDuration::isOn() noexcept                 { return qlPreciseDurationFlag.load(); }
void QLPreciseDuration::set (bool shouldBeOn) noexcept  { qlPreciseDurationFlag.store (shouldBeOn); }
