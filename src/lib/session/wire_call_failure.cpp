/*
 * Sorts the exception being handled by type and passes it to the matching mapping function, so
 * that callers need a single catch (...).
 */
#include "session/wire_call_failure.h"

#include <cstdlib>
#include <cstring>

#include "names.h"
#include "plxhelper/exception_mapping.h"
#include "plxhelper/generic_client_exception.h"
#include "session/session_log.h"

void MapCaughtWireException(const char* file, int line) {
    try {
        // Needs an exception in flight; without one, a bare throw ends the process.
        throw;
    } catch (const Plxlibhelper400::GenericClientException&) {
        throw;
    } catch (const CORBA::SystemException& e) {
        // Specific types come before CORBA::Exception, the base class that would otherwise catch
        // them first.
        Plxlibhelper400::MapThrowCORBASystem(e, file, line);
    } catch (const PLX_plx_abuse& e) {
        Plxlibhelper400::MapThrowServer(e, file, line);
    } catch (const CORBA::UserException& e) {
        Plxlibhelper400::MapThrowCORBAUser(e, file, line);
    } catch (const CORBA::Exception& e) {
        Plxlibhelper400::MapThrowCORBAException(e, file, line);
    } catch (...) {
        SESSION_TRACE("Unknown exception has occurred.");
        throw;
    }
}

bool SessionLoggingOn() {
    // Exactly "1" switches it on.
    const char* value = std::getenv("SESSION_LOGGING");
    return value && std::strcmp(value, "1") == 0;
}
