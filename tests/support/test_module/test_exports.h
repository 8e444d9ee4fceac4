// Exports of the test modules, with C linkage and default visibility.
#pragma once

#define COMRT_TEST_EXPORT extern "C" __attribute__((visibility("default")))
