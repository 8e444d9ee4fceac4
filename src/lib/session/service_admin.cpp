#include "session/service_admin.h"

#include "broker/wide_string.h"
#include "kestrel/sassert.h"
#include "plxhelper/any_to_variant.h"
#include "plxhelper/generic_client_exception.h"
#include "plxhelper/property_names.h"
#include "session/session_log.h"
#include "session/wire_call_failure.h"

using Kestrel400::SWCharString;
using Plxlibhelper400::CWireObject;

namespace {

void Assert(const char* text, int line) {
    if (Kestrel400::ShouldAssert()) Kestrel400::SAssert(__FILE__, line, text);
}

}  // namespace

void RethrowAdminCallFailure(const SWCharString& unknownText, const std::source_location& where) {
    try {
        throw;
    } catch (const Plxlibhelper400::GenericClientException&) {
        throw;
    } catch (const CORBA::Exception&) {
        MapCaughtWireException(where.file_name(), static_cast<int>(where.line()));
    } catch (...) {
        SessionLogLine(0, unknownText.toUTF8().c_str(), where);
        throw;
    }
}

CInfoServiceAdmin::CInfoServiceAdmin(PLX_PLXa_PLXServiceAdmin_ptr service, const SWCharString& name)
    : m_service(PLX_PLXa_PLXServiceAdmin::_duplicate(service)), m_name(name), m_loaded(false) {}

CInfoServiceAdmin::~CInfoServiceAdmin() = default;

PLX_PLXa_PLXServiceAdmin_ptr CInfoServiceAdmin::GetService() const {
    if (CORBA::is_nil(m_service.in())) Assert("! CORBA_is_nil( m_service )", __LINE__);
    return PLX_PLXa_PLXServiceAdmin::_duplicate(m_service.in());
}

void CInfoServiceAdmin::Initialize() {
    try {
        PLX_SeqNames_var names = m_service->getAvailableParameters();
        PLX_SeqProperty_var values = m_service->getNVParams(names.in());
        m_params = new CWireObject(values.in(), Plxlibhelper400::PLX_URL_VERSION_CURRENT);
        m_loaded = true;
    } catch (...) {
        RethrowAdminCallFailure(SWCharString("Unknown exception has occurred in Initialize"));
    }
}

void CInfoServiceAdmin::LoadIfNeeded() {
    if (!m_loaded) Initialize();
}

bool CInfoServiceAdmin::FindParameter(const SWCharString& name, unsigned int& id) const {
    // A name no bag has ever held is none of the server's parameters (and is
    // not registered by asking).
    if (!Plxlibhelper400::isExistingPropName(name)) return false;
    id = CWireObject::LookupProperty(name);
    return id != 0 && m_params->IsPresent(id);
}

bool CInfoServiceAdmin::Commit() {
    if (!m_loaded) return false;
    try {
        PLX_SeqProperty changed;
        m_params->Get(changed, Plxlibhelper400::ePropOptChanged, false);
        m_service->setNVParams(changed);
        // What the server has now is no longer a change.
        for (CORBA::ULong i = 0; i < changed.length(); ++i)
            m_params->CleanupDirtyProperty(
                CWireObject::LookupProperty(SWCharString(Broker::FromCorbaWString(changed[i].name.in()))));
        return true;
    } catch (...) {
        RethrowAdminCallFailure(SWCharString("Unknown exception has occurred in Commit"));
    }
}

bool CInfoServiceAdmin::GetServerProperty(const SWCharString& name, CORBA::Any& value) {
    LoadIfNeeded();
    unsigned int id = 0;
    return FindParameter(name, id) && m_params->GetPropAny(id, value) != 0;
}

bool CInfoServiceAdmin::GetServerProperty(const SWCharString& name, VARIANT* value) {
    LoadIfNeeded();
    unsigned int id = 0;
    return FindParameter(name, id) && m_params->GetPropVARIANT(id, value) != 0;
}

bool CInfoServiceAdmin::SetServerProperty(const SWCharString& name, const VARIANT& value) {
    LoadIfNeeded();
    unsigned int id = 0;
    return FindParameter(name, id) && m_params->SetPropVARIANT(id, value, Plxlibhelper400::PLX_PROP_CHANGED);
}

bool CInfoServiceAdmin::SetServerProperty(const SWCharString& name, const CORBA::Any& value) {
    LoadIfNeeded();
    unsigned int id = 0;
    return FindParameter(name, id) && m_params->SetPropAny(id, value, Plxlibhelper400::PLX_PROP_CHANGED);
}

bool CInfoServiceAdmin::RefreshValues() {
    Initialize();
    return true;
}

bool CInfoServiceAdmin::GetServerPropertyNames(NameList& names) {
    LoadIfNeeded();
    PLX_SeqProperty all;
    m_params->Get(all, Plxlibhelper400::ePropOptAll, false);
    names.clear();
    names.reserve(all.length());
    for (CORBA::ULong i = 0; i < all.length(); ++i)
        names.emplace_back(Broker::FromCorbaWString(all[i].name.in()));
    return true;
}

bool CInfoServiceAdmin::GetMetricNames(NameList& names) {
    if (CORBA::is_nil(m_service.in())) Assert("!CORBA_is_nil(m_service)", __LINE__);
    try {
        PLX_SeqNames_var answer = m_service->getAvailableMetrics();
        if (answer.operator->() == nullptr) return false;
        names.clear();
        names.reserve(answer->length());
        for (CORBA::ULong i = 0; i < answer->length(); ++i)
            names.emplace_back(Broker::FromCorbaWString(answer[i].in()));
        return true;
    } catch (...) {
        RethrowAdminCallFailure(SWCharString("Unknown exception has occurred in GetMetricNames"));
    }
}

bool CInfoServiceAdmin::GetServerMetric(const SWCharString& name, CORBA::Any& value) {
    if (CORBA::is_nil(m_service.in())) Assert("!CORBA_is_nil(m_service)", __LINE__);
    try {
        PLX_SeqNames names;
        names.length(1);
        names[0] = Broker::NewCorbaWString(name.str());
        PLX_SeqProperty_var answer = m_service->getNVMetrics(names);
        // A server that knows no such metric may answer no pair at all.
        if (answer.operator->() == nullptr || answer->length() == 0) return false;
        value = answer[0].value;
        return true;
    } catch (...) {
        RethrowAdminCallFailure(SWCharString("Unknown exception has occurred in GetServerMetric"));
    }
}

bool CInfoServiceAdmin::GetServerMetric(const SWCharString& name, VARIANT* value) {
    CORBA::Any any;
    return GetServerMetric(name, any) && Plxlibhelper400::sicCORBA_AnyToVARIANT(any, value);
}
