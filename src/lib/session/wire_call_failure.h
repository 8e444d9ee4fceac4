// How the session library's remote calls fail: a broker or server exception
// caught around a call becomes a GenericClientException that carries the
// position of the catch; anything else is traced and passed on.
#pragma once

// Call inside a catch (...) block only: rethrows what was caught, mapped.
[[noreturn]] void MapCaughtWireException(const char* file, int line);

// SESSION_LOGGING=1 asks for the session library's diagnostic reports.
bool SessionLoggingOn();
