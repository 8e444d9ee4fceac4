// The library's initialisation count.
#include "tolv/jtc_initialize.h"

#include <atomic>

#include "tolv/jtc_thread.h"

namespace Tolv1001204 {
namespace {
// Counts JTCInitialize constructions less destructions; the step from zero to one also makes sure
// the main group exists, and initialized() answers whether the count is positive.
std::atomic<int> g_initializeCount{0};
}

JTCInitialize::JTCInitialize() {
    if (g_initializeCount.fetch_add(1) == 0) JTCThreadGroup::mainGroup();
}

JTCInitialize::JTCInitialize(int&, char**) : JTCInitialize() {}

JTCInitialize::~JTCInitialize() { g_initializeCount.fetch_sub(1); }

bool JTCInitialize::initialized() { return g_initializeCount.load() > 0; }

}  // namespace Tolv1001204
