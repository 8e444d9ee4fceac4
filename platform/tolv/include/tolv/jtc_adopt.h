// JTCAdoptCurrentThread: for its lifetime, a thread that the library did not
// start is known to it (JTCThread::currentThread() answers a thread object for
// it) and to omniORB's thread layer (a dummy omni_thread is made when the
// thread has none). Adoptions nest; the outermost one ends the adoption. On a
// thread the library started, it changes nothing. Make and destroy it on the
// same thread.
#pragma once

namespace Tolv1001204 {

class JTCAdoptCurrentThread {
  public:
    JTCAdoptCurrentThread();
    ~JTCAdoptCurrentThread();
    JTCAdoptCurrentThread(const JTCAdoptCurrentThread&) = delete;
    JTCAdoptCurrentThread& operator=(const JTCAdoptCurrentThread&) = delete;
};

}  // namespace Tolv1001204
