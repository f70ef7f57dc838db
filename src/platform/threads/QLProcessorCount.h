#pragma once

/** The processors this process may run on: the count of its affinity mask (sched_getaffinity),
    which taskset, cgroups' cpusets and container limits narrow, else the online processors when
    the mask cannot be read; at least 1. Every pool of worker threads is sized from this, so that
    a process pinned to two cores does not start eight threads that take turns on them. */
int qlUsableProcessorCount() noexcept;
