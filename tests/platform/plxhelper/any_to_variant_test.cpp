#include "plxhelper/any_to_variant.h"

#include <gtest/gtest.h>

#include <omniORB4/cdrStream.h>

#include <cmath>
#include <vector>

#include "broker/broker_record.h"
#include "broker/wide_string.h"
#include "comrt/comrt.h"
#include "names.h"
#include "plxhelper/any_code_sets.h"

namespace {

using Plxlibhelper400::sicCORBA_AnyToVARIANT;

class AnyToVariantTest : public ::testing::Test {
  protected:
    void SetUp() override { VariantInit(&m_v); }
    void TearDown() override { VariantClear(&m_v); }
    VARIANT m_v;
};

TEST_F(AnyToVariantTest, NumbersAndTruthKeepTheirType) {
    CORBA::Any a;
    a <<= CORBA::Long(-42);
    ASSERT_TRUE(sicCORBA_AnyToVARIANT(a, &m_v));
    EXPECT_EQ(VT_I4, m_v.vt);
    EXPECT_EQ(-42, m_v.lVal);
    a <<= CORBA::Short(7);
    ASSERT_TRUE(sicCORBA_AnyToVARIANT(a, &m_v));
    EXPECT_EQ(VT_I2, m_v.vt);
    a <<= CORBA::ULong(4000000000u);
    ASSERT_TRUE(sicCORBA_AnyToVARIANT(a, &m_v));
    EXPECT_EQ(VT_UI4, m_v.vt);
    EXPECT_EQ(4000000000u, m_v.ulVal);
    a <<= CORBA::LongLong(-5000000000LL);
    ASSERT_TRUE(sicCORBA_AnyToVARIANT(a, &m_v));
    EXPECT_EQ(VT_I8, m_v.vt);
    a <<= CORBA::Double(2.5);
    ASSERT_TRUE(sicCORBA_AnyToVARIANT(a, &m_v));
    EXPECT_EQ(VT_R8, m_v.vt);
    EXPECT_EQ(2.5, m_v.dblVal);
    a <<= CORBA::Any::from_boolean(true);
    ASSERT_TRUE(sicCORBA_AnyToVARIANT(a, &m_v));
    EXPECT_EQ(VT_BOOL, m_v.vt);
    EXPECT_EQ(VARIANT_TRUE, m_v.boolVal);
    a <<= CORBA::Any::from_octet(200);
    ASSERT_TRUE(sicCORBA_AnyToVARIANT(a, &m_v));
    EXPECT_EQ(VT_UI1, m_v.vt);
    EXPECT_EQ(200, m_v.bVal);
}

TEST_F(AnyToVariantTest, TextsBecomeBSTRs) {
    CORBA::Any a;
    a <<= "caf\xc3\xa9";
    ASSERT_TRUE(sicCORBA_AnyToVARIANT(a, &m_v));
    EXPECT_EQ(VT_BSTR, m_v.vt);
    EXPECT_EQ(std::u16string(u"caf\u00e9"), std::u16string(m_v.bstrVal, SysStringLen(m_v.bstrVal)));
    CORBA::WString_var wide = Broker::NewCorbaWString(u"x\U0001F600y");
    a <<= wide.in();
    ASSERT_TRUE(sicCORBA_AnyToVARIANT(a, &m_v));
    EXPECT_EQ(std::u16string(u"x\U0001F600y"), std::u16string(m_v.bstrVal, SysStringLen(m_v.bstrVal)));
}

TEST_F(AnyToVariantTest, DatesAndNameListsAreConverted) {
    PLX::dateTime when;
    when.year = 2000;
    when.month = 1;
    when.day = 1;
    when.msInDay = 43200000;  // noon
    CORBA::Any a;
    a <<= when;
    ASSERT_TRUE(sicCORBA_AnyToVARIANT(a, &m_v));
    EXPECT_EQ(VT_DATE, m_v.vt);
    EXPECT_DOUBLE_EQ(36526.5, m_v.date);

    PLX::SeqNames names;
    names.length(2);
    names[0] = Broker::NewCorbaWString(u"a");
    names[1] = Broker::NewCorbaWString(u"bc");
    a <<= names;
    ASSERT_TRUE(sicCORBA_AnyToVARIANT(a, &m_v));
    EXPECT_EQ(VT_ARRAY | VT_BSTR, m_v.vt);
    LONG upper = -1;
    SafeArrayGetUBound(m_v.parray, 1, &upper);
    EXPECT_EQ(1, upper);
}

TEST_F(AnyToVariantTest, OtherContentIsRefusedAndLeavesTheVariant) {
    m_v.vt = VT_I4;
    m_v.lVal = 9;
    PLX::dateTime bad;
    bad.year = 2000;
    bad.month = 13;
    bad.day = 1;
    bad.msInDay = 0;
    CORBA::Any a;
    a <<= bad;
    EXPECT_FALSE(sicCORBA_AnyToVARIANT(a, &m_v));
    PLX::SeqProperty bag;
    a <<= bag;
    EXPECT_FALSE(sicCORBA_AnyToVARIANT(a, &m_v));
    EXPECT_EQ(VT_I4, m_v.vt);
    EXPECT_EQ(9, m_v.lVal);
    CORBA::Any empty;
    ASSERT_TRUE(sicCORBA_AnyToVARIANT(empty, &m_v));
    EXPECT_EQ(VT_EMPTY, m_v.vt);
    EXPECT_FALSE(sicCORBA_AnyToVARIANT(empty, nullptr));
}

// A server's any whose value the broker only reads when it is taken out: a
// string without its terminating zero (length 0, or its last byte not zero)
// or longer than its bound. Each is refused, and the VARIANT stays.
TEST_F(AnyToVariantTest, AValueTheBrokerCannotReadIsRefused) {
    CORBA::ORB_var orb = Broker::StartBroker();  // the code sets of anys
    struct Case {
        const char* what;
        std::vector<unsigned char> bytes;  // little-endian encapsulation: type code, value
    };
    const Case cases[] = {
        {"zero length", {1, 0, 0, 0, 18, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"no terminating zero", {1, 0, 0, 0, 18, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 'a', 'b'}},
        {"past its bound", {1, 0, 0, 0, 18, 0, 0, 0, 1, 0, 0, 0, 3, 0, 0, 0, 'a', 'b', 0}},
    };
    for (const Case& c : cases) {
        CORBA::Any a;
        try {
            cdrEncapsulationStream s(c.bytes.data(), static_cast<CORBA::ULong>(c.bytes.size()), 1);
            a <<= s;
        } catch (const CORBA::SystemException&) {
            continue;  // refused already when read
        }
        m_v.vt = VT_I4;
        m_v.lVal = 9;
        EXPECT_FALSE(sicCORBA_AnyToVARIANT(a, &m_v)) << c.what;
        EXPECT_EQ(VT_I4, m_v.vt) << c.what;
        EXPECT_EQ(9, m_v.lVal) << c.what;
    }
    Broker::ShutdownBroker();
}

}  // namespace

namespace {

// The any the broker makes of the bytes without checking them, as it does for
// an any it receives: it decodes the value only when the value is extracted.
void UncheckedAny(const std::vector<CORBA::Octet>& bytes, CORBA::Any& out) {
    Plxlibhelper400::EnsureAnyCodeSets();
    cdrEncapsulationStream s(bytes.data(), static_cast<CORBA::ULong>(bytes.size()), 1);
    out <<= s;
}

TEST_F(AnyToVariantTest, AStringTheBrokerCannotDecodeIsNoValue) {
    const std::vector<std::vector<CORBA::Octet>> cases = {
        // a narrow string of length 0 (no terminating zero)
        {1, 0, 0, 0, 0x12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        // a narrow string of length 2 without its zero
        {1, 0, 0, 0, 0x12, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 'a', 'b'},
        // a wide string of 3 octets
        {1, 0, 0, 0, 0x1B, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 'a', 0, 'b'},
    };
    for (const auto& bytes : cases) {
        SCOPED_TRACE(bytes.size());
        CORBA::Any a;
        UncheckedAny(bytes, a);
        m_v.vt = VT_I4;
        m_v.lVal = 0x5EED;
        bool converted = true;
        EXPECT_NO_THROW(converted = sicCORBA_AnyToVARIANT(a, &m_v));
        EXPECT_FALSE(converted);
        EXPECT_EQ(VT_I4, m_v.vt);  // left as it was
        EXPECT_EQ(0x5EED, m_v.lVal);
    }
}

}  // namespace
