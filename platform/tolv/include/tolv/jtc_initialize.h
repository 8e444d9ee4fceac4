// JTCInitialize keeps the thread library initialised for its lifetime; the
// instances nest. The library also works without one (everything it needs is
// made on first use); holding one documents the dependency.
#pragma once

namespace Tolv1001204 {

class JTCInitialize {
  public:
    JTCInitialize();
    JTCInitialize(int& argc, char** argv);  // the arguments carry no options here
    ~JTCInitialize();
    JTCInitialize(const JTCInitialize&) = delete;
    JTCInitialize& operator=(const JTCInitialize&) = delete;

    static bool initialized();
};

}  // namespace Tolv1001204
