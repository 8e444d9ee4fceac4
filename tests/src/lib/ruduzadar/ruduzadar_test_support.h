// Shared pieces of the RuduZadar client's tests: bag texts and wire records
// made from properties, a capture of trace lines, and a fixture with one fake
// CMS process whose factory hands out the object store's RuduZadar of the
// generation a test picks.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "broker/wide_string.h"
#include "fake_cms_process.h"
#include "kestrel/slogger.h"
#include "names.h"
#include "plxhelper/wire_object.h"
#include "ruduzadar/ruduzadar.h"

namespace RuduZadarTest {

using Kestrel400::SWCharString;
using Plxlibhelper400::CWireObject;
using Plxlibhelper400::CWireValue;

// The 8-bit text of a bag holding the given properties.
inline std::string BagText(const std::vector<std::pair<unsigned int, CWireValue>>& props, uint32_t flags = 0) {
    CWireObject bag(Plxlibhelper400::PLX_URL_VERSION_CURRENT);
    for (const auto& [id, value] : props) bag.SetPropW(id, value, flags);
    bag.CleanupDirtyProperties();
    return bag.MakeURLA();
}

// Whether a bag text holds an entry for the property id (at its top level or nested).
inline bool HasEntry(const std::string& text, unsigned int id) {
    const std::string key = std::to_string(id);
    for (const char* before : {"{", ";"})
        for (const char* after : {"=", "/", "-"})
            if (text.find(before + key + after) != std::string::npos) return true;
    return false;
}

inline PLX_PLXi_info_wire_ob3 Record(CORBA::ULong id, const std::u16string& name, const std::string& bag,
                                     const std::string& scheduling = "", const std::string& processing = "",
                                     CORBA::ULong options = 0) {
    PLX_PLXi_info_wire_ob3 r;
    r.uid = id;
    r.parentId = 1;
    r.name = Broker::NewCorbaWString(name);
    r.objType = 1;
    r.options = options;
    r.lastTimeStamp = 7;
    r.propBag = CORBA::string_dup(bag.c_str());
    r.scheduleInfo = CORBA::string_dup(scheduling.c_str());
    r.processingInfo = CORBA::string_dup(processing.c_str());
    return r;
}

// A record whose main bag holds its id, its name and the given properties.
inline PLX_PLXi_info_wire_ob3 Object(CORBA::ULong id, const std::u16string& name,
                                     std::vector<std::pair<unsigned int, CWireValue>> props = {}) {
    props.emplace_back(2, CWireValue(static_cast<int32_t>(id)));
    props.emplace_back(3, CWireValue(SWCharString(name)));
    return Record(id, name, BagText(props));
}

inline PLX_PLXi_InfoWireObjects3 Batch(std::vector<PLX_PLXi_info_wire_ob3> records) {
    PLX_PLXi_InfoWireObjects3 batch;
    batch.length(static_cast<CORBA::ULong>(records.size()));
    for (CORBA::ULong i = 0; i < batch.length(); ++i) batch[i] = records[i];
    return batch;
}

// Names of a collection's objects in their order.
inline std::vector<std::u16string> Names(CInfoCollection& collection) {
    std::vector<std::u16string> names;
    for (CInfoCollectionIterator it = collection.GetIterator(); !it.m_bAtEnd; it.PostIncrement())
        names.push_back(it.GetCurrent()->GetName().str());
    return names;
}

// Collects trace lines of the given files for its lifetime.
class TraceCapture {
  public:
    explicit TraceCapture(const std::string& levels) {
        m_previous = Kestrel400::SLogger::SetSink([this](int, const std::string& line) {
            std::lock_guard<std::mutex> guard(m_lock);
            m_text += line + "\n";
        });
        Kestrel400::SLogger::ConfigureTrace(levels, "");
    }
    ~TraceCapture() {
        Kestrel400::SLogger::ConfigureTrace("", "");
        Kestrel400::SLogger::SetSink(m_previous);
    }
    std::string Text() {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_text;
    }

  private:
    std::mutex m_lock;
    std::string m_text;
    Kestrel400::SLogger::Sink m_previous;
};

// One fake CMS per suite; each test starts from an empty store.
class StoreSuite : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { s_cms = std::make_unique<FakeCmsTest::FakeCmsProcess>(); }
    static void TearDownTestSuite() { s_cms.reset(); }

    void SetUp() override {
        m_control = s_cms->Control();
        m_control->clearStore();
        m_control->clearScript("Factory");
    }

    // The factory hands out the servant under key as the RuduZadar service.
    void UseService(const std::string& key) {
        CORBA::Object_var service = m_control->lookup(key.c_str());
        m_control->registerService(L"PLXi.RuduZadar", service.in());
    }

    CRuduZadarPtr Connect(const std::string& key = "StoreRuduZadarEx4") {
        UseService(key);
        CRuduZadarPtr connection(new CRuduZadar);
        EXPECT_TRUE(connection->Initialize(SWCharString(s_cms->Corbaloc("Factory")), SWCharString(u"token"), 0,
                                           false));
        return connection;
    }

    void Seed(std::vector<PLX_PLXi_info_wire_ob3> records, const char* table = "CI_INFOOBJECTS") {
        m_control->storeObjects(table, Batch(std::move(records)));
    }

    unsigned long Calls(const char* operation) { return m_control->storeCalls(operation); }

    FakeCms::Control_var m_control;
    static inline std::unique_ptr<FakeCmsTest::FakeCmsProcess> s_cms;
};

}  // namespace RuduZadarTest
