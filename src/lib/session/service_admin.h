// CInfoServiceAdmin: the administration of one service of one server: its
// parameters, read once into a property bag, changed there and sent back
// with only the changed ones, and its metrics, read from the server each time.
//
// The parameters are read on first use. A parameter is known when the server
// listed it; names are compared without regard to case. No lock of its own:
// callers do not use one object from two threads at once. Failures of remote
// calls are raised as GenericClientException.
#pragma once

#include <omniORB4/CORBA.h>

#include <source_location>

#include "comrt/types.h"
#include "kestrel/containers.h"
#include "kestrel/refcount.h"
#include "kestrel/swcharstring.h"
#include "names.h"
#include "plxhelper/wire_object.h"

class CInfoServiceAdmin : public Kestrel400::CRefCount {
  public:
    typedef Kestrel400::SIArray<Kestrel400::SWCharString> NameList;

    // Keeps a duplicate of the service's reference.
    CInfoServiceAdmin(PLX_PLXa_PLXServiceAdmin_ptr service, const Kestrel400::SWCharString& name);

    // Reads every parameter anew (changes not committed are dropped).
    void Initialize();
    // Sends the changed parameters and clears their change marks; false (and
    // nothing sent) when the parameters were never read.
    bool Commit();

    // The value of a parameter; false for a name the server did not list.
    bool GetServerProperty(const Kestrel400::SWCharString& name, CORBA::Any& value);
    bool GetServerProperty(const Kestrel400::SWCharString& name, VARIANT* value);
    // Changes a parameter (marked for the next Commit); false for a name the
    // server did not list, or a value the bag cannot hold.
    bool SetServerProperty(const Kestrel400::SWCharString& name, const VARIANT& value);
    bool SetServerProperty(const Kestrel400::SWCharString& name, const CORBA::Any& value);
    // Initialize again; true.
    bool RefreshValues();
    // Replaces names with the names of every parameter; true.
    bool GetServerPropertyNames(NameList& names);

    // Replaces names with the service's metric names; false when the server
    // gave no list.
    bool GetMetricNames(NameList& names);
    // The value of one metric; false when the server answered no value.
    bool GetServerMetric(const Kestrel400::SWCharString& name, CORBA::Any& value);
    bool GetServerMetric(const Kestrel400::SWCharString& name, VARIANT* value);

    const Kestrel400::SWCharString& GetServiceName() const { return m_name; }
    // The service's reference, duplicated (the caller releases it).
    PLX_PLXa_PLXServiceAdmin_ptr GetService() const;

  protected:
    ~CInfoServiceAdmin() override;

  private:
    void LoadIfNeeded();
    // The id of a parameter the server listed; false for any other name.
    bool FindParameter(const Kestrel400::SWCharString& name, unsigned int& id) const;

    PLX_PLXa_PLXServiceAdmin_var m_service;
    Kestrel400::SWCharString m_name;
    bool m_loaded;
    Plxlibhelper400::CWireObjectPtr m_params;
};

typedef Kestrel400::CSmartRefCountPtr<CInfoServiceAdmin> CInfoServiceAdminPtr;

// For the remote calls of the server objects; call inside a catch (...)
// block only. A broker or server exception is raised as GenericClientException
// with the position given; any other exception is traced at level 0 with
// unknownText and thrown on unchanged.
[[noreturn]] void RethrowAdminCallFailure(const Kestrel400::SWCharString& unknownText,
                                          const std::source_location& where = std::source_location::current());
