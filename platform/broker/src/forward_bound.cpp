#include "forward_bound.h"

#include <omniORB4/CORBA.h>
#include <omniORB4/IOP_C.h>
#include <omniORB4/callDescriptor.h>
#include <omniORB4/minorCode.h>
#include <omniORB4/omniInterceptors.h>
#include <omniORB4/omniTransport.h>
#include <omniORB4/internal/giopStrand.h>
#include <omniORB4/internal/giopStream.h>
#include <omniORB4/internal/GIOP_C.h>

#include <mutex>

#include "broker/broker_record.h"

namespace Broker {
namespace {

using omni::omniInterceptors;

// A failed forwarded call is retried this many times, after a pause that
// doubles from the first one, then its failure is passed on: at most about
// 1.4 s, so that a forward to a server that is gone fails nearly as fast as a
// direct call to it.
constexpr CORBA::ULong kForwardRetries = 3;
constexpr unsigned long kFirstPauseMs = 200;

bool IsSet(const omni_time_t& t) { return t.s != 0 || t.ns != 0; }

omni_time_t Now() {
  omni_time_t now;
  omni_thread::get_time(now);
  return now;
}

omni_time_t Milliseconds(unsigned long ms) { return omni_time_t(ms / 1000, (ms % 1000) * 1000000); }

// The latest request the thread sent: the reference it went out on (compared,
// never used) and the deadline omniORB gave its call (unset when none).
struct SentRequest {
  const omniObjRef* reference = nullptr;
  omni_time_t deadline;
};

thread_local SentRequest t_sent;
// When the thread's current call first failed.
thread_local omni_time_t t_firstFailure;

CORBA::Boolean OnSendRequest(omniInterceptors::clientSendRequest_T::info_T& info) {
  omniCallDescriptor* call = info.giop_c.calldescriptor();
  t_sent.reference = call ? call->objref() : nullptr;
  t_sent.deadline = call ? call->getDeadline() : omni_time_t();
  return true;
}

CORBA::Boolean OnReceiveReply(omniInterceptors::clientReceiveReply_T::info_T& info) {
  const GIOP::ReplyStatusType status = info.giop_c.replyStatus();
  // Any reply but a forward ends the call: its deadline is of no further use.
  if (status != GIOP::LOCATION_FORWARD && status != GIOP::LOCATION_FORWARD_PERM) t_sent = SentRequest();
  return true;
}

// Replaces omniORB's default transient handler, which retries a failed
// forwarded call without end and declines every other transient failure.
// Declining passes the failure on: the TRANSIENT of a target that cannot be
// reached, or the TIMEOUT of a call whose time ran out.
CORBA::Boolean OnTransient(void*, CORBA::ULong retries, const CORBA::TRANSIENT& ex, CORBA::Object_ptr obj,
                           const char*) {
  if (ex.minor() != omni::TRANSIENT_FailedOnForwarded) return false;
  if (retries >= kForwardRetries) return false;
  const omni_time_t now = Now();
  if (retries == 0 || !IsSet(t_firstFailure)) t_firstFailure = now;

  const omniObjRef* reference = CORBA::is_nil(obj) ? nullptr : obj->_PR_getobj();
  omni_time_t end;
  if (reference && reference == t_sent.reference && IsSet(t_sent.deadline)) {
    end = t_sent.deadline;
  } else {
    end = t_firstFailure + Milliseconds(BrokerCallTimeOutMs());
  }
  if (now >= end) return false;

  omni_time_t pause = Milliseconds(kFirstPauseMs << retries);
  const omni_time_t left = end - now;
  if (left < pause) pause = left;
  if (IsSet(pause)) omni_thread::sleep(pause.s, pause.ns);
  return true;
}

}  // namespace

void InstallForwardBound() {
  static std::once_flag once;
  std::call_once(once, [] {
    omniInterceptors* interceptors = omniORB::getInterceptors();
    interceptors->clientSendRequest.add(&OnSendRequest);
    interceptors->clientReceiveReply.add(&OnReceiveReply);
    omniORB::installTransientExceptionHandlerExt(nullptr, &OnTransient);
  });
}

}  // namespace Broker
