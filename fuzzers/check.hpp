#pragma once
// A property a fuzz target insists on. A broken one aborts with its text, which libFuzzer reports as
// a finding and the replay test as a failure.

#include <cstdio>
#include <cstdlib>

#define QV_FUZZ_CHECK(condition)                                                               \
    do {                                                                                       \
        if (!(condition)) {                                                                    \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                      \
        }                                                                                      \
    } while (false)
