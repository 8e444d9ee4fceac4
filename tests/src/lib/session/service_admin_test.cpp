// The administration of one service against the fake CMS's service
// administration object, which keeps exactly the parameters last sent to it:
// parameters read on first use, changed, committed (only the changed ones),
// refreshed; metrics; failures of the server.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "broker/wide_string.h"
#include "fake_session_suite.h"
#include "plxhelper/exception_mapping.h"
#include "plxhelper/generic_client_exception.h"
#include "plxhelper/wire_object.h"
#include "session/service_admin.h"

// after the wire names, which keep the runtime's S_OK out of the stubs
#include "comrt/comrt.h"

namespace {

using Kestrel400::SWCharString;
using Plxlibhelper400::GenericClientException;

// A parameter as the server keeps it: name and value text.
typedef std::pair<std::string, std::string> Param;

std::string TextOf(const CORBA::Any& value) {
    CORBA::Long number = 0;
    const CORBA::WChar* text = nullptr;
    CORBA::Boolean flag = false;
    if (value >>= number) return std::to_string(number);
    if (value >>= text) return SWCharString(Broker::FromCorbaWString(text)).toUTF8();
    if (value >>= CORBA::Any::to_boolean(flag)) return flag ? "true" : "false";
    return "?";
}

class ServiceAdminTest : public SessionTest::FakeSessionSuite {
  protected:
    void SetUp() override {
        CORBA::Object_var object = s_cms->Object("ServiceAdmin");
        m_service = PLX_PLXa_PLXServiceAdmin::_narrow(object.in());
        ASSERT_FALSE(CORBA::is_nil(m_service.in()));
        PLX_SeqProperty params;
        params.length(3);
        params[0].name = CORBA::wstring_dup(L"Admin.MaxJobs");
        params[0].value <<= static_cast<CORBA::Long>(4);
        params[1].name = CORBA::wstring_dup(L"Admin.Folder");
        params[1].value <<= L"frs://Input";
        params[2].name = CORBA::wstring_dup(L"Admin.Enabled");
        params[2].value <<= CORBA::Any::from_boolean(true);
        for (CORBA::ULong i = 0; i < params.length(); ++i) params[i].flag = 0;
        m_service->setNVParams(params);
        m_admin = new CInfoServiceAdmin(m_service.in(), SWCharString(u"PLXa.APSAdmin"));
    }
    void TearDown() override {
        FakeCms::Control_var control = s_cms->Control();
        control->clearScript("ServiceAdmin");
    }

    // What the server holds now, sorted by name.
    std::vector<Param> ServerParams() {
        PLX_SeqProperty_var params = m_service->getNVParams(PLX_SeqNames());
        std::vector<Param> out;
        for (CORBA::ULong i = 0; i < params->length(); ++i)
            out.emplace_back(SWCharString(Broker::FromCorbaWString(params[i].name.in())).toUTF8(),
                             TextOf(params[i].value));
        std::sort(out.begin(), out.end());
        return out;
    }
    std::string Value(const char16_t* name) {
        CORBA::Any value;
        return m_admin->GetServerProperty(SWCharString(name), value) ? TextOf(value) : "missing";
    }
    static void Scripted(FakeCms::Action action, CORBA::Short errCode = 0) {
        FakeCms::Control_var control = s_cms->Control();
        control->setScript("ServiceAdmin", SessionTest::Scripted(action, errCode));
    }

    PLX_PLXa_PLXServiceAdmin_var m_service;
    CInfoServiceAdminPtr m_admin;
};

TEST_F(ServiceAdminTest, ReadsTheParametersOnFirstUseByNameInAnyCase) {
    CInfoServiceAdmin::NameList names{SWCharString(u"replaced")};
    ASSERT_TRUE(m_admin->GetServerPropertyNames(names));
    std::vector<std::string> sorted;
    for (const SWCharString& name : names) sorted.push_back(name.toUTF8());
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ((std::vector<std::string>{"Admin.Enabled", "Admin.Folder", "Admin.MaxJobs"}), sorted);

    EXPECT_EQ("4", Value(u"admin.MAXJOBS"));
    EXPECT_EQ("frs://Input", Value(u"Admin.Folder"));
    VARIANT value;
    VariantInit(&value);
    ASSERT_TRUE(m_admin->GetServerProperty(SWCharString(u"Admin.Enabled"), &value));
    EXPECT_EQ(VT_BOOL, value.vt);
    EXPECT_EQ(VARIANT_TRUE, value.boolVal);
    ASSERT_TRUE(m_admin->GetServerProperty(SWCharString(u"Admin.Folder"), &value));
    ASSERT_EQ(VT_BSTR, value.vt);
    EXPECT_EQ(u"frs://Input", SWCharString(value.bstrVal));
    VariantClear(&value);
}

TEST_F(ServiceAdminTest, NamesTheServerDidNotListAreNeitherReadNorSet) {
    // A name some other bag of the process knows is still none of these parameters.
    Plxlibhelper400::CWireObject::LookupProperty(SWCharString(u"Admin.Elsewhere"));
    for (const char16_t* name : {u"Admin.Elsewhere", u"Admin.NeverSeen", u""}) {
        SCOPED_TRACE(SWCharString(name).toUTF8());
        EXPECT_EQ("missing", Value(name));
        VARIANT value;
        VariantInit(&value);
        EXPECT_FALSE(m_admin->GetServerProperty(SWCharString(name), &value));
        value.vt = VT_I4;
        value.lVal = 1;
        EXPECT_FALSE(m_admin->SetServerProperty(SWCharString(name), value));
        CORBA::Any any;
        any <<= static_cast<CORBA::Long>(1);
        EXPECT_FALSE(m_admin->SetServerProperty(SWCharString(name), any));
    }
    ASSERT_TRUE(m_admin->Commit());
    EXPECT_TRUE(ServerParams().empty());  // nothing was changed, so nothing was sent
}

TEST_F(ServiceAdminTest, CommitSendsExactlyTheChangedParametersOnce) {
    EXPECT_FALSE(m_admin->Commit());  // nothing read yet: nothing sent
    EXPECT_EQ(3u, ServerParams().size());

    VARIANT jobs;
    VariantInit(&jobs);
    jobs.vt = VT_I4;
    jobs.lVal = 8;
    ASSERT_TRUE(m_admin->SetServerProperty(SWCharString(u"admin.maxjobs"), jobs));
    CORBA::Any folder;
    folder <<= L"frs://Other";
    ASSERT_TRUE(m_admin->SetServerProperty(SWCharString(u"Admin.Folder"), folder));
    EXPECT_EQ("8", Value(u"Admin.MaxJobs"));

    ASSERT_TRUE(m_admin->Commit());
    EXPECT_EQ((std::vector<Param>{{"Admin.Folder", "frs://Other"}, {"Admin.MaxJobs", "8"}}), ServerParams());
    // the marks went with the commit: a second one sends an empty list
    ASSERT_TRUE(m_admin->Commit());
    EXPECT_TRUE(ServerParams().empty());
    EXPECT_EQ("8", Value(u"Admin.MaxJobs"));
}

TEST_F(ServiceAdminTest, RefreshReadsTheServerAgainAndDropsTheChanges) {
    CORBA::Any jobs;
    jobs <<= static_cast<CORBA::Long>(9);
    ASSERT_TRUE(m_admin->SetServerProperty(SWCharString(u"Admin.MaxJobs"), jobs));
    m_service->setParam(L"Admin.Added", jobs);  // changed on the server meanwhile
    ASSERT_TRUE(m_admin->RefreshValues());
    EXPECT_EQ("4", Value(u"Admin.MaxJobs"));
    EXPECT_EQ("9", Value(u"Admin.Added"));
    ASSERT_TRUE(m_admin->Commit());
    EXPECT_TRUE(ServerParams().empty());  // no change left to send
}

TEST_F(ServiceAdminTest, ReadsMetricsFromTheServerEachTime) {
    CInfoServiceAdmin::NameList names{SWCharString(u"replaced")};
    ASSERT_TRUE(m_admin->GetMetricNames(names));
    EXPECT_EQ(3u, names.size());

    CORBA::Any value;
    ASSERT_TRUE(m_admin->GetServerMetric(SWCharString(u"Admin.MaxJobs"), value));
    EXPECT_EQ("4", TextOf(value));
    CORBA::Any five;
    five <<= static_cast<CORBA::Long>(5);
    m_service->setNVParams(PLX_SeqProperty());
    m_service->setParam(L"Admin.MaxJobs", five);
    VARIANT metric;
    VariantInit(&metric);
    ASSERT_TRUE(m_admin->GetServerMetric(SWCharString(u"Admin.MaxJobs"), &metric));
    EXPECT_EQ(VT_I4, metric.vt);
    EXPECT_EQ(5, metric.lVal);

    // A metric the server does not know comes back as no pair at all.
    EXPECT_FALSE(m_admin->GetServerMetric(SWCharString(u"Admin.NoSuchMetric"), value));
    EXPECT_FALSE(m_admin->GetServerMetric(SWCharString(u"Admin.NoSuchMetric"), &metric));
    EXPECT_EQ(VT_I4, metric.vt);  // untouched
}

TEST_F(ServiceAdminTest, ServerFailuresAreRaisedAndTheReadIsTriedAgain) {
    Scripted(FakeCms::act_abuse, 9);
    const HRESULT serverCode = Plxlibhelper400::Map_Server_ErrorCode(9);
    CORBA::Any value;
    CInfoServiceAdmin::NameList names;
    const std::vector<std::pair<const char*, std::function<void()>>> calls = {
        {"GetServerProperty", [&] { m_admin->GetServerProperty(SWCharString(u"Admin.MaxJobs"), value); }},
        {"RefreshValues", [&] { m_admin->RefreshValues(); }},
        {"GetMetricNames", [&] { m_admin->GetMetricNames(names); }},
        {"GetServerMetric", [&] { m_admin->GetServerMetric(SWCharString(u"Admin.MaxJobs"), value); }},
    };
    for (const auto& [name, call] : calls) {
        SCOPED_TRACE(name);
        try {
            call();
            ADD_FAILURE() << "no failure raised";
        } catch (const GenericClientException& e) {
            EXPECT_EQ(serverCode, e.get_ErrorCode());
            EXPECT_NE(std::string::npos, e.get_Detail().toUTF8().find("service_admin.cpp("));
        }
    }
    EXPECT_FALSE(m_admin->Commit());  // still nothing read

    FakeCms::Control_var control = s_cms->Control();
    control->clearScript("ServiceAdmin");
    EXPECT_EQ("4", Value(u"Admin.MaxJobs"));

    // A commit that fails keeps its changes for the next one.
    CORBA::Any jobs;
    jobs <<= static_cast<CORBA::Long>(7);
    ASSERT_TRUE(m_admin->SetServerProperty(SWCharString(u"Admin.MaxJobs"), jobs));
    Scripted(FakeCms::act_abuse, 9);
    EXPECT_THROW(m_admin->Commit(), GenericClientException);
    control->clearScript("ServiceAdmin");
    ASSERT_TRUE(m_admin->Commit());
    EXPECT_EQ((std::vector<Param>{{"Admin.MaxJobs", "7"}}), ServerParams());
}

// A server may answer no object for a service it listed.
TEST_F(ServiceAdminTest, WithoutAServiceEveryServerCallFailsAsAnError) {
    CInfoServiceAdminPtr none(new CInfoServiceAdmin(PLX_PLXa_PLXServiceAdmin::_nil(), SWCharString(u"x")));
    CInfoServiceAdmin::NameList names;
    CORBA::Any value;
    EXPECT_THROW(none->GetMetricNames(names), GenericClientException);
    EXPECT_THROW(none->GetServerMetric(SWCharString(u"Admin.MaxJobs"), value), GenericClientException);
    EXPECT_THROW(none->GetServerProperty(SWCharString(u"Admin.MaxJobs"), value), GenericClientException);
    EXPECT_FALSE(none->Commit());
}

}  // namespace
