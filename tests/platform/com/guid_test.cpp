/*
 * Tests turning GUIDs into text and back, and creating new ones. The text has 38 characters, so a
 * buffer needs 39 with the NUL. Text returned by StringFromCLSID and StringFromIID is task memory
 * that the caller frees. Parsing accepts either letter case but otherwise insists on the exact
 * braced form.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "comrt/comrt.h"

namespace {
const GUID kSample = DEFINE_GUID_VALUE(0x6A8F19D1, 0x01C2, 0x11D3, 0xB3, 0x33, 0x00, 0xA0, 0xC9, 0xB0, 0x4E, 0x87);
// The same value as kSample. The last eight bytes appear in order, split after the second, so
// 0xB3, 0x33 become the group B333.
const char16_t kSampleText[] = u"{6A8F19D1-01C2-11D3-B333-00A0C9B04E87}";

// Takes ownership of the task memory and frees it after copying; null gives an empty string.
std::u16string TakeTaskString(LPOLESTR text) {
    std::u16string out = text ? std::u16string(text) : std::u16string();
    CoTaskMemFree(text);
    return out;
}
}  // namespace

TEST(Guid, WellKnownIidsCompare) {
    EXPECT_TRUE(IsEqualIID(IID_IUnknown, IID_IUnknown));
    EXPECT_FALSE(IsEqualIID(IID_IUnknown, IID_IDispatch));
    EXPECT_EQ(IID_IDispatch.Data1, 0x00020400u);
}

TEST(Guid, TextFormIsBracedUpperCaseHex) {
    LPOLESTR text = nullptr;
    ASSERT_EQ(StringFromCLSID(kSample, &text), S_OK);
    EXPECT_EQ(TakeTaskString(text), kSampleText);
    ASSERT_EQ(StringFromIID(IID_IDispatch, &text), S_OK);
    EXPECT_EQ(TakeTaskString(text), u"{00020400-0000-0000-C000-000000000046}");

    OLECHAR buffer[39];
    // The returned length includes the terminator: 38 characters + 1 = 39.
    EXPECT_EQ(StringFromGUID2(kSample, buffer, 39), 39);
    EXPECT_EQ(std::u16string(buffer), kSampleText);
    EXPECT_EQ(StringFromGUID2(kSample, buffer, 38), 0);  // no room for the NUL
}

TEST(Guid, TextRoundTripsAndAcceptsEitherCase) {
    for (const char16_t* text : {kSampleText, u"{6a8f19d1-01c2-11d3-b333-00a0c9b04e87}"}) {
        CLSID clsid{};
        ASSERT_EQ(CLSIDFromString(text, &clsid), S_OK);
        EXPECT_EQ(clsid, kSample);
        IID iid{};
        ASSERT_EQ(IIDFromString(text, &iid), S_OK);
        EXPECT_EQ(iid, kSample);
    }
    // A created GUID goes through text and back as well, so the round trip does not rest on one
    // chosen value.
    GUID fresh{};
    ASSERT_EQ(CoCreateGuid(&fresh), S_OK);
    OLECHAR buffer[39];
    ASSERT_EQ(StringFromGUID2(fresh, buffer, 39), 39);
    CLSID back{};
    ASSERT_EQ(CLSIDFromString(buffer, &back), S_OK);
    EXPECT_EQ(back, fresh);
}

TEST(Guid, BadTextIsRefused) {
    // Most entries differ from a valid text in one respect, so each checks a separate rule of the
    // parser.
    const char16_t* bad[] = {
        u"",
        u"6A8F19D1-01C2-11D3-B333-00A0C9B04E87",     // no braces
        u"{6A8F19D1-01C2-11D3-B333-00A0C9B04E87",    // no closing brace
        u"{6A8F19D1-01C2-11D3-B333-00A0C9B04E87}x",  // trailing text
        u"{6A8F19D1-01C2-11D3-B33300A0C9B04E87-}",   // misplaced dash
        u"{6A8F19D1-01C2-11D3-B333-00A0C9B04E8G}",   // not hex
        u"{6A8F19D1-01C2-11D3-B333-00A0C9B04E8}",    // one digit short
        u"{+A8F19D1-01C2-11D3-B333-00A0C9B04E87}",   // sign
        u"VantixMeridor.SessionMgr",
    };
    for (const char16_t* text : bad) {
        CLSID clsid = kSample;
        // The failure message narrows each character to char, which works because the entries are
        // plain ASCII.
        EXPECT_EQ(CLSIDFromString(text, &clsid), CO_E_CLASSSTRING) << std::string(text, text + std::char_traits<char16_t>::length(text));
        IID iid{};
        EXPECT_EQ(IIDFromString(text, &iid), CO_E_CLASSSTRING);
    }
}

TEST(Guid, NullArguments) {
    CLSID clsid = kSample;
    EXPECT_EQ(CLSIDFromString(nullptr, &clsid), S_OK);  // a null string is the null GUID
    EXPECT_EQ(clsid, GUID_NULL);
    EXPECT_EQ(CLSIDFromString(kSampleText, nullptr), E_INVALIDARG);
    EXPECT_EQ(StringFromCLSID(kSample, nullptr), E_INVALIDARG);
    // This function reports failure as length 0, not as an HRESULT.
    EXPECT_EQ(StringFromGUID2(kSample, nullptr, 39), 0);
    EXPECT_EQ(CoCreateGuid(nullptr), E_INVALIDARG);
}

TEST(Guid, CreatedGuidsAreDistinctVersion4) {
    std::set<std::u16string> seen;
    for (int i = 0; i < 64; ++i) {
        GUID guid{};
        ASSERT_EQ(CoCreateGuid(&guid), S_OK);
        // The version is the top four bits of Data3: 0x4xxx >> 12 = 4.
        EXPECT_EQ(guid.Data3 >> 12, 4);
        // The variant is the top two bits of this byte, which must be binary 10. For example, 0xB3
        // & 0xC0 = 0x80.
        EXPECT_EQ(guid.Data4[0] & 0xC0, 0x80);
        OLECHAR buffer[39];
        StringFromGUID2(guid, buffer, 39);
        seen.insert(buffer);
    }
    // The set drops repeats, so a duplicate among the 64 would make it smaller.
    EXPECT_EQ(seen.size(), 64u);
}
