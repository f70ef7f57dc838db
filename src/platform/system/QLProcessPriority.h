#pragma once

/** Raises the program's scheduling priority for smooth audition (nice -10). Best effort: an
    unprivileged process is refused and keeps its priority; returns whether it worked. */
bool raiseProcessPriority();
