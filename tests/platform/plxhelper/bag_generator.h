// Random property bags for the round-trip tests: every value type, nested
// bags to a given depth, flags, removed entries and registered names.
#pragma once

#include <random>

#include "broker/wide_string.h"
#include "plxhelper/wire_object.h"

namespace PlxTest {

using namespace Plxlibhelper400;
using Kestrel400::CSmartRefCountPtr;
using Kestrel400::SWCharString;

class BagGenerator {
  public:
    explicit BagGenerator(unsigned seed) : m_rng(seed) {}

    CSmartRefCountPtr<CPropWireObject> Bag(int depth, unsigned int version = PLX_URL_VERSION_CURRENT) {
        CSmartRefCountPtr<CPropWireObject> bag(new CPropWireObject(version));
        const int n = Int(0, 12);
        for (int i = 0; i < n; ++i) {
            const unsigned int id = Id();
            const uint32_t flags = Flags();
            if (Int(0, 9) == 0) {
                bag->SetPropString(id, u"x", flags);
                bag->RemovePropW(id);
                continue;
            }
            bag->SetPropW(id, Value(depth, version), flags);
        }
        return bag;
    }

    CWireValue Value(int depth, unsigned int version) {
        switch (Int(0, depth > 0 ? 6 : 5)) {
            case 0:
                return CWireValue(String());
            case 1:
                return CWireValue(static_cast<int32_t>(m_rng()));
            case 2:
                return CWireValue(Int(0, 1) == 1);
            case 3: {
                CWireDateTime dt;
                dt.year = static_cast<int16_t>(m_rng());
                dt.month = static_cast<int16_t>(Int(-2, 14));
                dt.day = static_cast<int16_t>(Int(0, 32));
                dt.msInDay = static_cast<int32_t>(m_rng());
                return CWireValue(dt);
            }
            case 4:
            case 5:
                return CWireValue(Any(depth));
            default:
                return CWireValue(Bag(depth - 1, version));
        }
    }

    CORBA::Any Any(int depth) {
        CORBA::Any a;
        switch (Int(0, 5)) {
            case 0: {
                PLX_SeqNames names;
                names.length(static_cast<CORBA::ULong>(Int(0, 4)));
                for (CORBA::ULong i = 0; i < names.length(); ++i)
                    names[i] = Broker::NewCorbaWString(String().str());
                a <<= names;
                break;
            }
            case 1:
                a <<= static_cast<CORBA::Double>(m_rng()) / 7.0;
                break;
            case 2: {  // a property sequence nested in a property sequence
                PLX_SeqProperty outer;
                outer.length(1);
                outer[0].name = Broker::NewCorbaWString(u"SI_NAME");
                PLX_SeqProperty inner;
                inner.length(1);
                inner[0].name = Broker::NewCorbaWString(u"SI_ID");
                inner[0].value <<= static_cast<CORBA::Long>(depth);
                inner[0].flag = 7;
                outer[0].value <<= inner;
                outer[0].flag = 0;
                a <<= outer;
                break;
            }
            case 3:
                a <<= static_cast<CORBA::ULongLong>(m_rng()) << 20;
                break;
            case 4: {
                CORBA::String_var s = CORBA::string_dup("narrow text");
                a <<= s.in();
                break;
            }
            default:
                break;  // the empty any
        }
        return a;
    }

    SWCharString String() {
        SWCharString s;
        const int n = Int(0, 10);
        for (int i = 0; i < n; ++i) {
            switch (Int(0, 5)) {
                case 0:
                    s.push_back(static_cast<char16_t>(Int(0, 0x1F)));
                    break;
                case 1:
                    s.push_back(u"\"\\;{}=/-"[Int(0, 7)]);
                    break;
                case 2:
                    s.push_back(static_cast<char16_t>(Int(0xD800, 0xDFFF)));
                    break;  // often lone
                case 3:
                    s.push_back(static_cast<char16_t>(Int(0x80, 0xFFFF)));
                    break;
                default:
                    s.push_back(static_cast<char16_t>(Int(0x20, 0x7F)));
                    break;
            }
        }
        return s;
    }

    unsigned int Id() {
        switch (Int(0, 5)) {
            case 0:
                return MemberPropertyId(static_cast<unsigned int>(Int(1, 30)));
            case 1:
                return LookupPropertyId(SWCharString(u"TEST_NAME_") + String());
            case 2:
                return static_cast<unsigned int>(Int(1, 0x1DFFFFFF));
            default:
                return static_cast<unsigned int>(Int(1, 5000));
        }
    }

    uint32_t Flags() {
        switch (Int(0, 3)) {
            case 0:
                return 0;
            case 1:
                return static_cast<uint32_t>(m_rng()) & ~PLX_PROP_DELETED;
            default:
                return static_cast<uint32_t>(Int(0, 31));
        }
    }

    int Int(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(m_rng); }

  private:
    std::mt19937 m_rng;
};

}  // namespace PlxTest
