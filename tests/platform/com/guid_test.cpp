#include <gtest/gtest.h>

#include "comrt/comrt.h"

TEST(Guid, WellKnownIidsCompare) {
    EXPECT_TRUE(IsEqualIID(IID_IUnknown, IID_IUnknown));
    EXPECT_FALSE(IsEqualIID(IID_IUnknown, IID_IDispatch));
    EXPECT_EQ(IID_IDispatch.Data1, 0x00020400u);
}
