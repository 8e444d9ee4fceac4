#include "forward_bound.h"

#include <omniORB4/CORBA.h>
#include <omniORB4/IOP_C.h>
#include <omniORB4/omniInterceptors.h>
#include <omniORB4/omniTransport.h>
#include <omniORB4/internal/giopStrand.h>
#include <omniORB4/internal/giopStream.h>
#include <omniORB4/internal/GIOP_C.h>

#include <chrono>
#include <mutex>
#include <string>

#include "broker/broker_record.h"

namespace Broker {
namespace {

using Clock = std::chrono::steady_clock;
using omni::omniInterceptors;

// What the current thread's last request and reply were.
struct ThreadCall {
  std::string operation;
  Clock::time_point started;
  Clock::time_point forwardedAt;
  bool forwardPending = false;
};

thread_local ThreadCall t_call;

CORBA::Boolean OnSendRequest(omniInterceptors::clientSendRequest_T::info_T& info) {
  const Clock::time_point now = Clock::now();
  const char* op = info.operation();
  const std::string operation = op ? op : "";
  // A retry follows its forward reply at once, up to a new connection.
  const auto retryWindow = std::chrono::milliseconds(kDefaultConnectTimeOutMs + 1000);
  const bool retry = t_call.forwardPending && t_call.operation == operation &&
                     now - t_call.forwardedAt <= retryWindow;
  t_call.forwardPending = false;
  if (!retry) {
    t_call.operation = operation;
    t_call.started = now;
    return true;
  }
  const auto bound = std::chrono::milliseconds(BrokerCallTimeOutMs());
  if (now - t_call.started >= bound) {
    throw CORBA::TIMEOUT(0, CORBA::COMPLETED_NO);
  }
  return true;
}

CORBA::Boolean OnReceiveReply(omniInterceptors::clientReceiveReply_T::info_T& info) {
  const GIOP::ReplyStatusType status = info.giop_c.replyStatus();
  t_call.forwardPending = status == GIOP::LOCATION_FORWARD || status == GIOP::LOCATION_FORWARD_PERM;
  if (t_call.forwardPending) t_call.forwardedAt = Clock::now();
  return true;
}

}  // namespace

void InstallForwardBound() {
  static std::once_flag once;
  std::call_once(once, [] {
    omniInterceptors* interceptors = omniORB::getInterceptors();
    interceptors->clientSendRequest.add(&OnSendRequest);
    interceptors->clientReceiveReply.add(&OnReceiveReply);
  });
}

}  // namespace Broker
