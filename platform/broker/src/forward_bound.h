// omniORB bounds a call by one deadline that holds across the location
// forwards it follows, but once an attempt on a forwarded reference fails it
// reverts the reference to its original profile and, through its default
// transient handler, retries the call for ever (with a growing pause). A
// forward loop whose deadline has passed therefore never ended: every further
// attempt fails at once with "call timed out" and is retried again.
//
// The broker layer replaces that handler: a failed forwarded call is retried
// a few times with short pauses (about 1.4 s in all), and only while its
// deadline (the one omniORB gave it, recorded per thread when each request
// goes out) has not passed. Then the failure goes on as it is: a forward to a
// server that is gone ends in its CORBA::TRANSIENT, a forward loop or a
// silent target in CORBA::TIMEOUT. Without a known deadline the call time-out
// of the recorded ORB, counted from the call's first failure, bounds the
// retries instead.
#pragma once

namespace Broker {

// Installs the request watch into omniORB's interceptors and the transient
// handler, once per process.
void InstallForwardBound();

}  // namespace Broker
