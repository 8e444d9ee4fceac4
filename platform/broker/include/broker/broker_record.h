// The process's one omniORB instance. omniORB answers a second ORB_init with
// the ORB it already has and ignores the new options, and it cannot be asked
// whether an ORB exists, so this layer keeps its own record of the ORB it
// started or adopted.
#pragma once

#include <omniORB4/CORBA.h>

#include <string>
#include <utility>
#include <vector>

namespace Broker {

// Call time-out and connect time-out in force when the settings give none:
// a reference never waits without bound.
inline constexpr unsigned long kDefaultCallTimeOutMs = 10000;
inline constexpr unsigned long kDefaultConnectTimeOutMs = 5000;

// The largest GIOP message (request or reply) the ORB sends or accepts, in
// bytes. omniORB's own limit of 2 MiB is below what the platform's calls carry
// (commit chunks exceed it); an "-ORBgiopMaxMsgSize <bytes>" option given to
// the start-up replaces this one.
inline constexpr unsigned long kMaxMessageBytes = 64ul * 1024 * 1024;

struct BrokerSettings {
  // Bound of every two-way call (location forwards included); 0 takes the
  // default.
  unsigned long callTimeOutMs = kDefaultCallTimeOutMs;
  // Bound of opening a connection; 0 takes the default.
  unsigned long connectTimeOutMs = kDefaultConnectTimeOutMs;
  // Further omniORB options as name and value ("endPoint",
  // "giop:tcp:127.0.0.1:0"). An option omniORB does not know makes the start
  // fail with CORBA::INITIALIZE. Options set by this layer cannot be
  // overridden here.
  std::vector<std::pair<std::string, std::string>> options;
};

// Starts the ORB with the settings, or, when this process already started or
// adopted one, returns that one and ignores the settings. Returns a new
// reference. The options always set: UTF-8 as the native code set of 8-bit
// text (the system keeps char text as UTF-8), UTF-16 as the default
// wide-character code set, the call and connect time-outs, per-thread
// time-outs enabled, and one deadline for a whole call (its location forwards
// and retries included), so that a forward loop ends in CORBA::TIMEOUT. The
// message size limit is kMaxMessageBytes unless the options give another.
// Failures of ORB_init pass through as CORBA system exceptions.
CORBA::ORB_ptr StartBroker(const BrokerSettings& settings = BrokerSettings());

// Records an ORB that another component of the process started, unless one is
// recorded already; returns a new reference to the recorded ORB. A nil ORB is
// not recorded and gives nil.
CORBA::ORB_ptr AdoptBroker(CORBA::ORB_ptr orb);

// A new reference to the recorded ORB, nil when there is none.
CORBA::ORB_ptr CurrentBroker();
bool HasBroker();

// Whether the recorded ORB was started here (false when it was adopted).
bool BrokerStartedHere();

// The call time-out in force for references of the recorded ORB (ms); the
// default when there is none.
unsigned long BrokerCallTimeOutMs();

// Bounds the calls of one reference (ms; 0 takes the recorded ORB's call
// time-out, never "none").
void SetReferenceCallTimeOut(CORBA::Object_ptr reference, unsigned long milliseconds);

// Destroys the recorded ORB once and clears the record; a later StartBroker
// starts a new one. Nothing happens without a record.
void ShutdownBroker();

}  // namespace Broker
