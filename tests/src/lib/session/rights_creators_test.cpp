// The rights and cache creators of the session library: until the rights
// implementations exist, each refuses with "Invalid internal implementation"
// and hands out nothing.
#include "session/rights_creators.h"

#include <gtest/gtest.h>

#include <functional>

#include "plxhelper/generic_client_exception.h"
#include "rights/rights2_impl.h"

namespace {

using Kestrel400::CSmartRefCountPtr;
using Plxlibhelper400::GenericClientException;

class StubSecurityContext : public CRightsSecurityContext {
  public:
    Kestrel400::SWCharString GetUserId() override { return u"12"; }
    CCacheController* GetCacheControllerForRights() override { return nullptr; }
    void ReleaseCacheControllerIfLast() override {}
};

TEST(RightsCreators, EveryCreatorRefusesAndKeepsNoReference) {
    CSmartRefCountPtr<StubSecurityContext> security(new StubSecurityContext);
    const std::function<bool()> creators[] = {
        [&] { return bool(CreateCacheController(nullptr, security.get())); },
        [&] { return bool(CreateGetRights(security.get())); },
        [&] { return bool(CreateSetRights(nullptr, security.get())); },
    };
    for (const auto& create : creators) {
        try {
            create();
            ADD_FAILURE() << "an object was created";
        } catch (const GenericClientException& e) {
            EXPECT_EQ(static_cast<HRESULT>(0x80042A0Bu), e.get_ErrorCode());
            EXPECT_EQ(42196u, e.get_MessageId());
            EXPECT_EQ(u"Invalid internal implementation", e.get_Text());
            EXPECT_NE(Kestrel400::SWCharString::npos, e.get_Detail().find(u"rights_creators.cpp("));
        }
        EXPECT_EQ(1, security->getCount());
    }
}

TEST(RightsCreators, Rights2IsTheRights2ImplementationHoldingTheSecurityUntilReleased) {
    CSmartRefCountPtr<StubSecurityContext> security(new StubSecurityContext);
    CSmartRefCountPtr<CRights2> rights2 = CreateRights2(nullptr, security.get());
    ASSERT_NE(nullptr, dynamic_cast<IntRights2_impl*>(rights2.get()));
    EXPECT_EQ(2, security->getCount());
    rights2 = nullptr;
    EXPECT_EQ(1, security->getCount());
}

}  // namespace
