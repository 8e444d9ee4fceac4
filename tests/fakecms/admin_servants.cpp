// The administrators of the fake server process and their service
// administration object, which keeps the parameters set on it. "Administrator"
// offers the CMS administration only; "GeneralAdministrator" offers it, the
// general server administration and a cache service (listed twice, in two
// letter cases). Both count the calls they receive for the tests.
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "broker/wide_string.h"
#include "fake_servants.h"
#include "names.h"
#include "plxhelper/service_names.h"
#include "scripted_servant.h"

namespace FakeCmsServer {
namespace {

// The one service, under the name the wire helper asks for.
constexpr const char16_t* kServiceName = Plxlibhelper400::NativeChar_Services::PLXa_APSAdmin;

// How often each servant ran an operation ("free", "getServiceAdmin:<name>").
std::mutex g_callsLock;
std::map<std::pair<std::string, std::string>, unsigned long> g_calls;

void CountCall(const std::string& key, const std::string& operation) {
  std::lock_guard<std::mutex> guard(g_callsLock);
  ++g_calls[{key, operation}];
}

class ServiceAdminServant : public ScriptedServant<POA_PLX::PLXa::PLXServiceAdminEx> {
 public:
  ServiceAdminServant() : ScriptedServant("ServiceAdmin") {}

  CORBA::WChar* getName() override { Act(); return WDup(kServiceName); }
  PLX::SeqNames* getAvailableMetrics() override { Act(); return Names(); }
  PLX::SeqProperty* getNVMetrics(const PLX::SeqNames& names) override { return getNVParams(names); }
  CORBA::Any* getMetric(const CORBA::WChar* name) override { return getParam(name); }
  CORBA::Boolean registerMetricsListener(PLX::PLXa::PLXListener_ptr, const PLX::SeqNames&) override {
    Act();
    return false;
  }
  CORBA::Boolean unregisterMetricsListener(PLX::PLXa::PLXListener_ptr) override { Act(); return false; }
  CORBA::Boolean reregisterMetricsListener(PLX::PLXa::PLXListener_ptr, const PLX::SeqNames&) override {
    Act();
    return false;
  }
  PLX::SeqNames* getAvailableParameters() override { Act(); return Names(); }
  // The scripted value, else the value of the parameter of that name, else
  // an empty any.
  CORBA::Any* getParam(const CORBA::WChar* name) override {
    Act();
    auto* value = new CORBA::Any;
    if (ScriptBook::Instance().Value(Key(), *value)) return value;
    std::lock_guard<std::mutex> guard(m_lock);
    for (CORBA::ULong i = 0; i < m_params.length(); ++i) {
      if (Broker::FromCorbaWString(m_params[i].name.in()) == Broker::FromCorbaWString(name)) {
        *value = m_params[i].value;
      }
    }
    return value;
  }
  // The parameters of the names given, in the order kept; all for no names.
  PLX::SeqProperty* getNVParams(const PLX::SeqNames& names) override {
    Act();
    std::lock_guard<std::mutex> guard(m_lock);
    auto* out = new PLX::SeqProperty;
    for (CORBA::ULong i = 0; i < m_params.length(); ++i) {
      bool wanted = names.length() == 0;
      for (CORBA::ULong n = 0; n < names.length() && !wanted; ++n) {
        wanted = Broker::FromCorbaWString(names[n].in()) == Broker::FromCorbaWString(m_params[i].name.in());
      }
      if (!wanted) continue;
      out->length(out->length() + 1);
      (*out)[out->length() - 1] = m_params[i];
    }
    return out;
  }
  void setNVParams(const PLX::SeqProperty& params) override {
    Act();
    std::lock_guard<std::mutex> guard(m_lock);
    m_params = params;
  }
  void setParam(const CORBA::WChar* name, const CORBA::Any& value) override {
    Act();
    std::lock_guard<std::mutex> guard(m_lock);
    m_params.length(m_params.length() + 1);
    m_params[m_params.length() - 1].name = CORBA::wstring_dup(name);
    m_params[m_params.length() - 1].value = value;
    m_params[m_params.length() - 1].flag = 0;
  }
  PLX::SeqNames* getAvailableParamObjs() override { Act(); return new PLX::SeqNames; }
  CORBA::Object_ptr getParamObj(const CORBA::WChar*) override { Act(); return CORBA::Object::_nil(); }
  CORBA::Boolean registerParamsListener(PLX::PLXa::PLXListener_ptr, const PLX::SeqNames&) override {
    Act();
    return true;
  }
  CORBA::Boolean unregisterParamsListener(PLX::PLXa::PLXListener_ptr) override { Act(); return true; }
  CORBA::Boolean reregisterParamsListener(PLX::PLXa::PLXListener_ptr, const PLX::SeqNames&) override {
    Act();
    return true;
  }
  void free() override {
    CountCall(Key(), "free");
    Act();
  }
  void setParamEx(const CORBA::WChar*, const CORBA::Any& value, CORBA::Any_OUT_arg answer) override {
    Act();
    answer = new CORBA::Any(value);
  }

 private:
  PLX::SeqNames* Names() {
    std::lock_guard<std::mutex> guard(m_lock);
    auto* out = new PLX::SeqNames;
    out->length(m_params.length());
    for (CORBA::ULong i = 0; i < m_params.length(); ++i) (*out)[i] = m_params[i].name;
    return out;
  }

  std::mutex m_lock;
  PLX::SeqProperty m_params;
};

class AdministratorServant : public ScriptedServant<POA_PLX::PLXa::PLXAdministrator> {
 public:
  // Offers the services named, each served by admin.
  AdministratorServant(const char* key, PLX::PLXa::PLXServiceAdmin_ptr admin, std::vector<std::u16string> names)
      : ScriptedServant(key), m_admin(PLX::PLXa::PLXServiceAdmin::_duplicate(admin)), m_names(std::move(names)) {}

  CORBA::WChar* versionInfo() override { Act(); return WDup(u"12.0"); }
  CORBA::WChar* getVersion() override { Act(); return WDup(u"12.0"); }
  PLX::SeqNames* getServices() override {
    CountCall(Key(), "getServices");
    Act();
    auto* out = new PLX::SeqNames;
    out->length(static_cast<CORBA::ULong>(m_names.size()));
    for (CORBA::ULong i = 0; i < out->length(); ++i) (*out)[i] = WDup(m_names[i]);
    return out;
  }
  // The one service, then a nil reference.
  PLX::PLXa::SeqPLXServiceAdmin* getServicesAdmin() override {
    Act();
    auto* out = new PLX::PLXa::SeqPLXServiceAdmin;
    out->length(2);
    (*out)[0] = PLX::PLXa::PLXServiceAdmin::_duplicate(m_admin.in());
    (*out)[1] = PLX::PLXa::PLXServiceAdmin::_nil();
    return out;
  }
  // The service of a name offered (exactly as offered), else nil.
  PLX::PLXa::PLXServiceAdmin_ptr getServiceAdmin(const CORBA::WChar* serviceName) override {
    const std::u16string name = Broker::FromCorbaWString(serviceName);
    CountCall(Key(), "getServiceAdmin:" + std::string(name.begin(), name.end()));
    Act();
    for (const std::u16string& offered : m_names)
      if (offered == name) return PLX::PLXa::PLXServiceAdmin::_duplicate(m_admin.in());
    return PLX::PLXa::PLXServiceAdmin::_nil();
  }
  void free() override {
    CountCall(Key(), "free");
    Act();
  }

 private:
  PLX::PLXa::PLXServiceAdmin_var m_admin;
  std::vector<std::u16string> m_names;
};

}  // namespace

unsigned long AdminCallCount(const std::string& key, const std::string& operation) {
  std::lock_guard<std::mutex> guard(g_callsLock);
  const auto it = g_calls.find({key, operation});
  return it == g_calls.end() ? 0 : it->second;
}

void ActivateAdmin(PortableServer::POA_ptr adapter) {
  ActivateFixed(adapter, "ServiceAdmin", new ServiceAdminServant);
  PortableServer::ObjectId_var id = PortableServer::string_to_ObjectId("ServiceAdmin");
  CORBA::Object_var obj = adapter->id_to_reference(id.in());
  PLX::PLXa::PLXServiceAdmin_var admin = PLX::PLXa::PLXServiceAdmin::_narrow(obj.in());
  ActivateFixed(adapter, "Administrator", new AdministratorServant("Administrator", admin.in(), {kServiceName}));
  using Plxlibhelper400::NativeChar_Services;
  ActivateFixed(adapter, "GeneralAdministrator",
                new AdministratorServant("GeneralAdministrator", admin.in(),
                                         {NativeChar_Services::PLXa_CacheServerServiceAdmin, kServiceName,
                                          NativeChar_Services::PLXa_InfoServerGeneralAdmin,
                                          u"plxa.cacheserverserviceadmin"}));
}

}  // namespace FakeCmsServer
