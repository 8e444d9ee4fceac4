// What the service administration object says when the repository road has
// no repository service: the COM class of the service "PLXi.RuduZadar" is
// created by its versioned ProgID, and no module of this library registers
// that class; a module that implements the repository service must.
#pragma once

#include "comrt/comrt.h"
#include "kestrel/swcharstring.h"

// The ProgID the session creates the repository service by.
Kestrel400::SWCharString RepositoryServiceProgId();

// After get_Service of the repository service failed with hr: when no class
// is registered under its ProgID, the calling thread's error object says so
// (the session's own report stays otherwise). Answers hr.
HRESULT ReportRepositoryServiceNotCreated(HRESULT hr);
// The object handed out as the repository service lacks its interface: the
// error object says so. Answers hr.
HRESULT ReportRepositoryServiceWithoutInterface(HRESULT hr);
