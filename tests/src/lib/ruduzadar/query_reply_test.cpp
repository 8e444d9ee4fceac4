// Query reply batches from outside: strings of every length in the order
// row's sort names, in narrow and wide form, and whole batches decoded from
// their CDR bytes. A malformed value is refused with the wire helper's text;
// no broker exception escapes and the collection keeps what it had.
#include <gtest/gtest.h>

#include <omniORB4/CORBA.h>
#include <omniORB4/cdrStream.h>

#include "plxhelper/generic_client_exception.h"
#include "ruduzadar/info_collection.h"
#include "ruduzadar/query_reply.h"
#include "ruduzadar_test_support.h"

namespace {

using namespace RuduZadarTest;
using Plxlibhelper400::GenericClientException;

struct Detached {
    CInfoCollectionPtr c{new CInfoCollection(nullptr)};
    ~Detached() { c->DetachObjects(); }
};

// The bag text of an order row whose sort names (property 71) are the any of
// the hexadecimal text.
std::string OrderRowText(const std::string& anyHex) { return "PB3{71=a" + anyHex + ";}"; }

// A little-endian any of a narrow string whose value has the length field and octets.
std::string NarrowAnyHex(const char* length, const char* octets) {
    return std::string("01000000120000000000000") + "0" + length + octets;
}

// The sort names (a sequence of one wide string) with that string's length
// field and octets.
std::string WideNamesAnyHex(const char* length, const char* octets) {
    PLX_SeqNames names;
    names.length(1);
    names[0] = Broker::NewCorbaWString(u"");
    CORBA::Any any;
    any <<= names;
    CWireObject bag(Plxlibhelper400::PLX_URL_VERSION_CURRENT);
    bag.SetPropAny(CInfoCollection::kPropSortNames, any);
    const std::string text = bag.MakeURLA();
    const size_t start = text.find("=a") + 2;
    const std::string hex = text.substr(start, text.find(';', start) - start);
    EXPECT_EQ("00000000", hex.substr(hex.size() - 8));  // the empty string's length
    return hex.substr(0, hex.size() - 8) + length + octets;
}

const std::vector<std::u16string> kKept{u"kept"};

TEST(QueryReply, StringsOfEveryLengthInTheOrderRow) {
    struct Case {
        const char* what;
        std::string anyHex;
        bool malformed;  // else the row is read (a narrow text is no name list, a wide one a sort key)
    } cases[] = {
        {"narrow, length 0", NarrowAnyHex("00000000", ""), true},
        {"narrow, length 1 without its zero", NarrowAnyHex("01000000", "61"), true},
        {"narrow, length 2 without its zero", NarrowAnyHex("02000000", "6162"), true},
        {"narrow, length 3 without its zero", NarrowAnyHex("03000000", "616263"), true},
        {"narrow, length 3", NarrowAnyHex("03000000", "616200"), false},
        {"wide, length 0", WideNamesAnyHex("00000000", ""), false},
        {"wide, length 1", WideNamesAnyHex("01000000", "61"), true},
        {"wide, length 2", WideNamesAnyHex("02000000", "6100"), false},
        {"wide, length 3", WideNamesAnyHex("03000000", "610062"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Detached d;
        d.c->Set(Batch({Object(9, u"kept")}));
        const auto batch = Batch({Record(0, u"", OrderRowText(c.anyHex)), Object(5, u"new")});
        try {
            d.c->Set(batch);
            EXPECT_FALSE(c.malformed) << "accepted";
            EXPECT_EQ(2, d.c->GetValidSize());
        } catch (const GenericClientException& e) {
            const std::string reason = e.get_Reason().toUTF8();
            EXPECT_EQ(c.malformed, reason.find("not an encoded any value") != std::string::npos) << reason;
            EXPECT_EQ(kKept, Names(*d.c));  // nothing of the refused batch
        } catch (...) {
            ADD_FAILURE() << "an exception other than the wire helper's escaped";
        }
    }
}

// The CDR encapsulation of a batch, as a reply carries it.
std::vector<unsigned char> Encoded(const PLX_PLXi_InfoWireObjects3& batch) {
    cdrEncapsulationStream s(static_cast<CORBA::ULong>(0), static_cast<CORBA::Boolean>(1));
    batch >>= s;
    const auto* p = static_cast<const unsigned char*>(s.bufPtr());
    return std::vector<unsigned char>(p, p + s.bufSize());
}

TEST(QueryReply, ABatchDecodedFromItsBytes) {
    {
        Detached d;
        const std::vector<unsigned char> bytes = Encoded(Batch({Object(5, u"a"), Object(6, u"b")}));
        DecodeQueryReplyBatch(bytes.data(), bytes.size(), *d.c);
        EXPECT_EQ((std::vector<std::u16string>{u"a", u"b"}), Names(*d.c));
    }
    const std::vector<unsigned char> good = Encoded(Batch({Object(5, u"a")}));
    const std::vector<unsigned char> oddRow =
        Encoded(Batch({Record(0, u"", OrderRowText(WideNamesAnyHex("03000000", "610062"))), Object(5, u"a")}));
    const struct {
        const char* what;
        std::vector<unsigned char> bytes;
    } refused[] = {
        {"no bytes", {}},
        {"no byte order", {7, 0, 0, 0}},
        {"cut short", std::vector<unsigned char>(good.begin(), good.end() - 3)},
        {"a count beyond the bytes", {1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F}},
        {"an order row with a wide string of odd length", oddRow},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.what);
        Detached d;
        d.c->Set(Batch({Object(9, u"kept")}));
        EXPECT_THROW(DecodeQueryReplyBatch(r.bytes.data(), r.bytes.size(), *d.c), GenericClientException);
        EXPECT_EQ(kKept, Names(*d.c));
    }
}

}  // namespace
