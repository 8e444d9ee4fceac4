// Plug-in distribution: every description names the arguments it was asked
// with ("version/platform/category", "-" where a generation has none).
#include <string>

#include "broker/wide_string.h"
#include "fake_servants.h"
#include "names.h"
#include "scripted_servant.h"

namespace FakeCmsServer {
namespace {

std::u16string Num(long long n) {
  const std::string s = std::to_string(n);
  return std::u16string(s.begin(), s.end());
}

PLX::SeqNames* One(const std::u16string& text) {
  auto* out = new PLX::SeqNames;
  out->length(1);
  (*out)[0] = WDup(text);
  return out;
}

class PluginServant : public ScriptedServant<POA_PLX::PLXd::PluginDistributionVer> {
 public:
  PluginServant() : ScriptedServant("PluginDistribution") {}

  CORBA::WChar* getPluginInfo(const CORBA::WChar* name) override { Act(); return CORBA::wstring_dup(name); }
  CORBA::WChar* getPluginInfoByType(CORBA::Short kind) override { Act(); return WDup(Num(kind)); }
  PLX::SeqNames* getPluginInfos(CORBA::ULong category) override { Act(); return One(u"-/-/" + Num(category)); }
  CORBA::Boolean downloadPlugin(const CORBA::WChar*, PLX::PLXd::PluginListener_ptr listener) override {
    Act();
    return CORBA::is_nil(listener);
  }
  CORBA::Boolean downloadPluginByType(CORBA::Short, PLX::PLXd::PluginListener_ptr listener) override {
    Act();
    return CORBA::is_nil(listener);
  }
  void free() override { Act(); }
  CORBA::WChar* getPluginInfoEx(CORBA::ULong, const CORBA::WChar* name) override { return getPluginInfo(name); }
  CORBA::WChar* getPluginInfoByTypeEx(CORBA::ULong, CORBA::Short kind) override { return getPluginInfoByType(kind); }
  PLX::SeqNames* getPluginInfosEx(CORBA::ULong plat, CORBA::ULong category) override {
    Act();
    return One(u"-/" + Num(plat) + u"/" + Num(category));
  }
  CORBA::Boolean downloadPluginEx(CORBA::ULong, const CORBA::WChar* name, PLX::PLXd::PluginListener_ptr l) override {
    return downloadPlugin(name, l);
  }
  CORBA::Boolean downloadPluginByTypeEx(CORBA::ULong, CORBA::Short kind, PLX::PLXd::PluginListener_ptr l) override {
    return downloadPluginByType(kind, l);
  }
  CORBA::WChar* getPluginInfoVer(CORBA::Long, CORBA::ULong, const CORBA::WChar* name) override {
    return getPluginInfo(name);
  }
  CORBA::WChar* getPluginInfoByTypeVer(CORBA::Long, CORBA::ULong, CORBA::Short kind) override {
    return getPluginInfoByType(kind);
  }
  PLX::SeqNames* getPluginInfosVer(CORBA::Long version, CORBA::ULong plat, CORBA::ULong category) override {
    Act();
    return One(Num(version) + u"/" + Num(plat) + u"/" + Num(category));
  }
  CORBA::Boolean downloadPluginVer(CORBA::Long, CORBA::ULong, const CORBA::WChar* name,
                                   PLX::PLXd::PluginListener_ptr l) override {
    return downloadPlugin(name, l);
  }
  CORBA::Boolean downloadPluginByTypeVer(CORBA::Long, CORBA::ULong, CORBA::Short kind,
                                         PLX::PLXd::PluginListener_ptr l) override {
    return downloadPluginByType(kind, l);
  }
  CORBA::WChar* getPluginInfoByKindVer(CORBA::Long, CORBA::ULong, const CORBA::WChar* kindName) override {
    return getPluginInfo(kindName);
  }
};

}  // namespace

void ActivatePlugins(PortableServer::POA_ptr adapter) {
  ActivateFixed(adapter, "PluginDistribution", new PluginServant);
}

}  // namespace FakeCmsServer
