// The rights and cache creators of the session library: the cache controller,
// get-rights and set-rights implementations of the rights library on a
// session's channel and client security, with the controller's reference
// cycle broken in either release order; a missing channel or client security
// and the rights-2 implementation are refused.
#include "session/rights_creators.h"

#include <gtest/gtest.h>

#include <functional>

#include "../rights/mirror_security_context.h"
#include "plxhelper/generic_client_exception.h"
#include "rights/cache_controller.h"
#include "rights/get_rights.h"
#include "rights/rights2_impl.h"
#include "rights/set_rights.h"

namespace {

using Kestrel400::CSmartRefCountPtr;
using Plxlibhelper400::GenericClientException;
using RightsTest::MirrorSecurityContext;

// A channel that is never asked.
class IdleChannel : public BatchProcess {
  public:
    void Process(const PLX_PLXs_Batch::BatchInStream&, PLX_PLXs_Batch::BatchOutStream*&) override {
        throw CORBA::NO_IMPLEMENT(0, CORBA::COMPLETED_NO);
    }
    void processSerializedBatch(const PLX_PLXs_Buffer&, PLX_PLXs_Buffer*&) override {}
    void free() override {}
};

TEST(RightsCreators, TheCreatorsHandOutTheRightsImplementations) {
    int securityGone = 0;
    CSmartRefCountPtr<BatchProcess> channel(new IdleChannel);
    auto* security = new MirrorSecurityContext(&securityGone);
    security->Attach(CreateCacheController(channel, security).Detach());
    {
        CSmartRefCountPtr<CCacheController> controller(security->GetCacheControllerForRights());
        EXPECT_NE(nullptr, dynamic_cast<IntCacheController_impl*>(controller.get()));
        CSmartRefCountPtr<CGetRights> getRights = CreateGetRights(security);
        EXPECT_NE(nullptr, dynamic_cast<IntGetRights_impl*>(getRights.get()));
        EXPECT_EQ(u"#12", getRights->GetUserId());
        CSmartRefCountPtr<CSetRights> setRights = CreateSetRights(channel.get(), security);
        EXPECT_NE(nullptr, dynamic_cast<IntSetRights_impl*>(setRights.get()));
        EXPECT_EQ(0, setRights->BeginBatch());
        EXPECT_EQ(4, setRights->RemoveRight(1, u"#2", u"#3", u"t"));
        security->release();  // the session goes first
        EXPECT_EQ(0, securityGone);
    }
    EXPECT_EQ(1, securityGone);
    EXPECT_EQ(1, channel->getCount());
}

TEST(RightsCreators, MissingPartsAreRefused) {
    CSmartRefCountPtr<BatchProcess> channel(new IdleChannel);
    CSmartRefCountPtr<MirrorSecurityContext> security(new MirrorSecurityContext);
    const std::function<bool()> creators[] = {
        [&] { return bool(CreateCacheController(nullptr, security.get())); },
        [&] { return bool(CreateCacheController(channel, nullptr)); },
        [&] { return bool(CreateGetRights(nullptr)); },
        [&] { return bool(CreateGetRights(security.get())); },  // a session without a cache controller
        [&] { return bool(CreateSetRights(nullptr, security.get())); },
        [&] { return bool(CreateRights2(nullptr, security.get())); },
        [&] { return bool(CreateRights2(channel.get(), nullptr)); },
    };
    for (const auto& create : creators) {
        try {
            create();
            ADD_FAILURE() << "an object was created";
        } catch (const GenericClientException& e) {
            EXPECT_EQ(static_cast<HRESULT>(0x80042A0Bu), e.get_ErrorCode());
            EXPECT_EQ(42196u, e.get_MessageId());
            EXPECT_EQ(u"Invalid internal implementation", e.get_Text());
        }
        EXPECT_EQ(1, security->getCount());
        EXPECT_EQ(1, channel->getCount());
    }
}

TEST(RightsCreators, Rights2IsTheRights2ImplementationHoldingTheSecurityUntilReleased) {
    CSmartRefCountPtr<BatchProcess> channel(new IdleChannel);
    CSmartRefCountPtr<MirrorSecurityContext> security(new MirrorSecurityContext);
    CSmartRefCountPtr<CRights2> rights2 = CreateRights2(channel.get(), security.get());
    ASSERT_NE(nullptr, dynamic_cast<IntRights2_impl*>(rights2.get()));
    EXPECT_EQ(2, security->getCount());
    rights2 = nullptr;
    EXPECT_EQ(1, security->getCount());
}

}  // namespace
