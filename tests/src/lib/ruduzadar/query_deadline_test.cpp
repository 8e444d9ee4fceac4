// A cursor that keeps bringing new objects and announcing more ends at the
// query's deadline: the broker's call time-out, counted from the query's
// start. This program starts its broker with a short call time-out.
#include <gtest/gtest.h>

#include "broker/broker_record.h"
#include "plxhelper/generic_client_exception.h"
#include "plxhelper/hresults.h"
#include "ruduzadar/ruduzadar.h"
#include "ruduzadar_test_support.h"

namespace {

using namespace RuduZadarTest;
using Plxlibhelper400::GenericClientException;

constexpr unsigned long kCallTimeOutMs = 800;

// Before any suite: the process's broker, with the short call time-out.
class ShortCallTimeOut : public ::testing::Environment {
  public:
    void SetUp() override {
        Broker::BrokerSettings settings;
        settings.callTimeOutMs = kCallTimeOutMs;
        CORBA::ORB_var orb = Broker::StartBroker(settings);
    }
};
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new ShortCallTimeOut);

class QueryDeadline : public StoreSuite {};

TEST_F(QueryDeadline, ACursorOfNewObjectsForEverEndsAtTheCallsDeadline) {
    ASSERT_EQ(kCallTimeOutMs, Broker::BrokerCallTimeOutMs());
    Seed({Object(1, u"first")});
    m_control->setStoreBatchSize(1);
    m_control->setStoreCursorMode(FakeCms::Control::cm_endlessNew);
    CRuduZadarPtr rz = Connect();
    CInfoCollectionPtr found = rz->NewCollection();
    TraceCapture capture("ruduzadar.cpp=1");
    try {
        rz->Query(0, SWCharString(u"SELECT * FROM CI_INFOOBJECTS"), found);
        ADD_FAILURE() << "an endless cursor was read to its end";
    } catch (const GenericClientException& e) {
        EXPECT_EQ(Plxlibhelper400::PLX_E_IMPLEMENTATION_LIMIT, e.get_ErrorCode());
        EXPECT_NE(std::string::npos, e.get_Reason().toUTF8().find("deadline")) << e.get_Reason().toUTF8();
    }
    EXPECT_GT(found->GetValidSize(), 1);  // new objects came until the end
    EXPECT_EQ(1u, Calls("cursor.free"));
    EXPECT_NE(std::string::npos, capture.Text().find("kept announcing more objects")) << capture.Text();
    found->DetachObjects();
}

}  // namespace
