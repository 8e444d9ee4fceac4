// Plug-in distribution of every generation: "PluginDistributionBase" offers
// only the oldest interface, "PluginDistributionEx" the Ex generation and
// "PluginDistribution" the newest (Ver). Until a test sets the descriptions
// (setPluginInfos), every description names the arguments it was asked with
// ("version/platform/category", "-" where a generation has none); afterwards
// each generation answers the descriptions that were set.
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "broker/wide_string.h"
#include "fake_servants.h"
#include "names.h"
#include "scripted_servant.h"

namespace FakeCmsServer {
namespace {

// Guards g_infos, which a test may set while other ORB threads are answering.
std::mutex g_infosLock;
// Unset means echo the arguments; set but empty means answer no descriptions at all. Nothing here
// unsets it again, so the echo does not return once a test has set a list.
std::optional<std::vector<std::u16string>> g_infos;

// Widening character by character is enough, as the text holds only digits and perhaps a minus
// sign.
std::u16string Num(long long n) {
  const std::string s = std::to_string(n);
  return std::u16string(s.begin(), s.end());
}

// The descriptions that were set, else the one echo text.
PLX::SeqNames* Answer(const std::u16string& echo) {
  // The list is copied under the lock and the result built from the copy; the caller owns the
  // returned sequence.
  std::lock_guard<std::mutex> guard(g_infosLock);
  const std::vector<std::u16string> texts = g_infos ? *g_infos : std::vector<std::u16string>{echo};
  auto* out = new PLX::SeqNames;
  out->length(static_cast<CORBA::ULong>(texts.size()));
  for (CORBA::ULong i = 0; i < out->length(); ++i) (*out)[i] = WDup(texts[i]);
  return out;
}

// A template over the skeleton, so that the same bodies serve all three interfaces. The base class
// depends on the parameter, which is why inherited names such as Act need this-> in front.
template <class Skeleton>
class BaseServant : public ScriptedServant<Skeleton> {
 public:
  explicit BaseServant(const std::string& key) : ScriptedServant<Skeleton>(key) {}

  // The single lookups repeat their argument and ignore g_infos; only the list calls answer what
  // SetPluginInfos stored.
  CORBA::WChar* getPluginInfo(const CORBA::WChar* name) override { this->Act(); return CORBA::wstring_dup(name); }
  CORBA::WChar* getPluginInfoByType(CORBA::Short kind) override { this->Act(); return WDup(Num(kind)); }
  // Category 3 gives "-/-/3".
  PLX::SeqNames* getPluginInfos(CORBA::ULong category) override {
    this->Act();
    return Answer(u"-/-/" + Num(category));
  }
  CORBA::Boolean downloadPlugin(const CORBA::WChar*, PLX::PLXd::PluginListener_ptr listener) override {
    this->Act();
    // The listener is never called; the answer only tells whether it was nil, which lets a test
    // see that its reference arrived.
    return CORBA::is_nil(listener);
  }
  CORBA::Boolean downloadPluginByType(CORBA::Short, PLX::PLXd::PluginListener_ptr listener) override {
    this->Act();
    return CORBA::is_nil(listener);
  }
  void free() override { this->Act(); }
};

// Most methods drop the platform and forward to the older one, which runs Act, so the script
// advances once per call. getPluginInfosEx calls Act itself because its echo differs: platform 2
// and category 3 give "-/2/3".
template <class Skeleton>
class ExServant : public BaseServant<Skeleton> {
 public:
  explicit ExServant(const std::string& key) : BaseServant<Skeleton>(key) {}

  CORBA::WChar* getPluginInfoEx(CORBA::ULong, const CORBA::WChar* name) override { return this->getPluginInfo(name); }
  CORBA::WChar* getPluginInfoByTypeEx(CORBA::ULong, CORBA::Short kind) override {
    return this->getPluginInfoByType(kind);
  }
  PLX::SeqNames* getPluginInfosEx(CORBA::ULong plat, CORBA::ULong category) override {
    this->Act();
    return Answer(u"-/" + Num(plat) + u"/" + Num(category));
  }
  CORBA::Boolean downloadPluginEx(CORBA::ULong, const CORBA::WChar* name, PLX::PLXd::PluginListener_ptr l) override {
    return this->downloadPlugin(name, l);
  }
  CORBA::Boolean downloadPluginByTypeEx(CORBA::ULong, CORBA::Short kind, PLX::PLXd::PluginListener_ptr l) override {
    return this->downloadPluginByType(kind, l);
  }
};

// Its base is a concrete class, not one that depends on a parameter, so inherited methods are
// called without this->. The forwarding is the same as in ExServant.
class VerServant : public ExServant<POA_PLX::PLXd::PluginDistributionVer> {
 public:
  VerServant() : ExServant("PluginDistribution") {}

  CORBA::WChar* getPluginInfoVer(CORBA::Long, CORBA::ULong, const CORBA::WChar* name) override {
    return getPluginInfo(name);
  }
  CORBA::WChar* getPluginInfoByTypeVer(CORBA::Long, CORBA::ULong, CORBA::Short kind) override {
    return getPluginInfoByType(kind);
  }
  // Calls Act directly instead of forwarding, which would lose the version from the echo and run
  // the script twice if added to it. Version 12, platform 2 and category 3 give "12/2/3".
  PLX::SeqNames* getPluginInfosVer(CORBA::Long version, CORBA::ULong plat, CORBA::ULong category) override {
    Act();
    return Answer(Num(version) + u"/" + Num(plat) + u"/" + Num(category));
  }
  CORBA::Boolean downloadPluginVer(CORBA::Long, CORBA::ULong, const CORBA::WChar* name,
                                   PLX::PLXd::PluginListener_ptr l) override {
    return downloadPlugin(name, l);
  }
  CORBA::Boolean downloadPluginByTypeVer(CORBA::Long, CORBA::ULong, CORBA::Short kind,
                                         PLX::PLXd::PluginListener_ptr l) override {
    return downloadPluginByType(kind, l);
  }
  // Echoes the kind name through the lookup by plug-in name.
  CORBA::WChar* getPluginInfoByKindVer(CORBA::Long, CORBA::ULong, const CORBA::WChar* kindName) override {
    return getPluginInfo(kindName);
  }
};

}  // namespace

// The texts are converted before the lock is taken, so it is held only for the swap; the new list
// replaces the former one whole.
void SetPluginInfos(const PLX::SeqNames& infos) {
  std::vector<std::u16string> texts;
  for (CORBA::ULong i = 0; i < infos.length(); ++i) texts.push_back(Broker::FromCorbaWString(infos[i].in()));
  std::lock_guard<std::mutex> guard(g_infosLock);
  g_infos = std::move(texts);
}

// Each servant is built on the skeleton of its own generation, so a client asking the Base or Ex
// object for a newer interface is turned down by the skeleton, with no override of _is_a needed.
// All three share g_infos.
void ActivatePlugins(PortableServer::POA_ptr adapter) {
  ActivateFixed(adapter, "PluginDistribution", new VerServant);
  ActivateFixed(adapter, "PluginDistributionEx",
                new ExServant<POA_PLX::PLXd::PluginDistributionEx>("PluginDistributionEx"));
  ActivateFixed(adapter, "PluginDistributionBase",
                new BaseServant<POA_PLX::PLXd::PluginDistribution>("PluginDistributionBase"));
}

}  // namespace FakeCmsServer
