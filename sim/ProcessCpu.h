#pragma once

#include <sys/resource.h>

// The CPU time this process has used so far, user and system, in seconds: what the tests and
// benchmarks compare against the wall clock to see the link idle.
inline double processCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}
