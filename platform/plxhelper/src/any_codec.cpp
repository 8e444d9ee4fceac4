#include "any_codec.h"

#include <omniORB4/cdrStream.h>
#include <omniORB4/codeSets.h>

#include <cstdint>
#include <cstring>
#include <deque>
#include <exception>
#include <map>
#include <mutex>

#include "broker/broker_record.h"

// The broker's process-wide code sets (declared in its internal headers).
namespace omni {
namespace orbParameters {
extern omniCodeSet::NCS_C* nativeCharCodeSet;
extern omniCodeSet::NCS_W* nativeWCharCodeSet;
extern omniCodeSet::TCS_C* anyCharCodeSet;
extern omniCodeSet::TCS_W* anyWCharCodeSet;
}  // namespace orbParameters
}  // namespace omni

namespace Plxlibhelper400 {

void EnsureAnyCodeSets() {
    static std::once_flag once;
    std::call_once(once, [] {
        using namespace omni;
        GIOP::Version v;
        v.major = 1;
        v.minor = 2;
        if (!orbParameters::nativeCharCodeSet)
            orbParameters::nativeCharCodeSet = omniCodeSet::getNCS_C(omniCodeSet::ID_8859_1);
        if (!orbParameters::nativeWCharCodeSet)
            orbParameters::nativeWCharCodeSet = omniCodeSet::getNCS_W(omniCodeSet::ID_UTF_16);
        if (!orbParameters::anyCharCodeSet)
            orbParameters::anyCharCodeSet = omniCodeSet::getTCS_C(omniCodeSet::ID_8859_1, v);
        if (!orbParameters::anyWCharCodeSet)
            orbParameters::anyWCharCodeSet = omniCodeSet::getTCS_W(omniCodeSet::ID_UTF_16, v);
    });
}

namespace {

// Bounds of the walk. Alias chains longer than any real type are refused;
// the value walk may visit at most kStepsPerByte nodes per byte of the
// encoding (plus kStepBase), so elements that take no bytes cannot make it run
// for ever. Elements that take no bytes at all (null, records and arrays of
// such) are not walked: the nodes they would have are counted against
// kEmptyNodes, a bound that does not depend on the encoding's length, so an
// any the walk takes is also taken in the broker's own (shorter) encoding.
constexpr int kMaxTypeCodeDepth = 64;
constexpr int kMaxValueDepth = 256;
constexpr int kMaxAliasChain = 64;
constexpr size_t kStepsPerByte = 8;
constexpr size_t kStepBase = 4096;
constexpr uint64_t kEmptyNodes = 65536;
constexpr uint64_t kSizeCap = uint64_t{1} << 40;
constexpr uint32_t kMaxFixedDigits = 31;
// The broker reads an any inside an any by copying the inner one twice, so
// its time doubles with each level of such nesting: deeper is refused.
constexpr int kMaxAnyNesting = 16;

// The broker writes type-code parameters through scratch buffers and leaves
// their alignment gaps as that memory was, so one any may give different bytes
// from one encoding to the next. CCdrCanon walks an encoded any (type code and
// value, nested anys included) and zeroes every alignment gap, so that equal
// anys give equal bytes. The walk is also the check of outside input before
// the broker's decoder sees it (which leaks what it has read of a type code it
// refuses and ends the process on some fixed-point type codes): it checks what
// the broker checks, every encapsulation's end included. Where it meets what it
// does not follow (value types, natives, object references while no broker
// runs), it stops and leaves the rest as it is; the encoding stays valid.
class CCdrCanon {
  public:
    CCdrCanon(unsigned char* bytes, size_t length)
        : m_b(bytes), m_n(length), m_steps(kStepsPerByte * length + kStepBase) {}

    enum Result { eComplete, eStopped, eMalformed };

    // Walks the whole encoding; eComplete only when it ends exactly at the end.
    Result Run() {
        if (m_n < 1 || m_b[0] > 1) return eMalformed;
        m_little = (m_b[0] & 1) != 0;
        size_t pos = 1;
        const Ctx outer{0, m_little};
        const Node* tc = TypeCode(pos, outer, 0);
        const bool ok = tc && Value(pos, tc, 0);
        if (m_stopped) return eStopped;
        return ok && pos == m_n ? eComplete : eMalformed;
    }

  private:
    struct Ctx {
        size_t base;
        bool little;
    };
    struct Node {
        uint32_t kind = 0;
        std::vector<const Node*> members;
        std::map<int64_t, size_t> arms;  // union label -> member index (default excluded)
        const Node* content = nullptr;
        const Node* disc = nullptr;
        int32_t defaultIndex = -1;
        uint32_t length = 0;  // array length, enum member count
        uint16_t digits = 0;
        // Fewest bytes a value takes (alignment left out); 0 for recursion.
        mutable uint64_t minSize = 0;
        mutable uint8_t sizeState = 0;  // 0 not known, 1 being computed, 2 known
        // Nodes of a value that takes no bytes at all; 0 when values read bytes.
        mutable uint64_t emptyNodes = 0;
        mutable uint8_t emptyState = 0;  // as sizeState
    };

    bool Align(size_t& pos, size_t base, size_t a) {
        const size_t off = (pos - base) % a;
        if (off == 0) return true;
        const size_t pad = a - off;
        if (pos + pad > m_n) return false;
        std::memset(m_b + pos, 0, pad);
        pos += pad;
        return true;
    }
    bool Read(size_t& pos, const Ctx& c, size_t size, uint64_t& v) {
        if (!Align(pos, c.base, size > 8 ? 8 : size) || pos + size > m_n) return false;
        v = 0;
        if (size <= 8)
            for (size_t i = 0; i < size; ++i) v = v << 8 | m_b[pos + (c.little ? size - 1 - i : i)];
        pos += size;
        return true;
    }
    bool ULong(size_t& pos, const Ctx& c, uint32_t& v) {
        uint64_t x;
        if (!Read(pos, c, 4, x)) return false;
        v = static_cast<uint32_t>(x);
        return true;
    }
    bool Skip(size_t& pos, const Ctx& c, size_t size) {
        uint64_t x;
        return Read(pos, c, size, x);
    }
    bool Bytes(size_t& pos, const Ctx& c) {  // ulong length and that many octets
        uint32_t len;
        if (!ULong(pos, c, len) || len > m_n - pos) return false;
        pos += len;
        return true;
    }
    // A narrow string: its length counts its terminating zero, so it is 1 or more.
    bool String(size_t& pos, const Ctx& c) {
        uint32_t len;
        if (!ULong(pos, c, len) || len == 0 || len > m_n - pos || m_b[pos + len - 1] != 0) return false;
        pos += len;
        return true;
    }
    // A wide string: its length counts octets of UTF-16 code units, so it is even.
    bool WideString(size_t& pos, const Ctx& c) {
        uint32_t len;
        if (!ULong(pos, c, len) || len % 2 != 0 || len > m_n - pos) return false;
        pos += len;
        return true;
    }
    Node* NewNode(uint32_t kind) {
        m_nodes.emplace_back();
        m_nodes.back().kind = kind;
        return &m_nodes.back();
    }

    // An alias that leads back to itself (through indirections) has no type.
    static const Node* Unaliased(const Node* tc) {
        for (int hops = 0; tc && tc->kind == CORBA::tk_alias; ++hops) {
            if (hops > kMaxAliasChain) return nullptr;
            tc = tc->content;
        }
        return tc;
    }

    const Node* TypeCode(size_t& pos, const Ctx& c, int depth) {
        if (depth > kMaxTypeCodeDepth || !Align(pos, c.base, 4)) return nullptr;
        if (depth == 0) m_byPos.clear();  // indirections stay inside one type code
        const size_t at = pos;
        uint32_t k;
        if (!ULong(pos, c, k)) return nullptr;
        if (k == 0xFFFFFFFFu) {
            const size_t field = pos;
            uint64_t off;
            if (!Read(pos, c, 4, off)) return nullptr;
            const auto it =
                m_byPos.find(field + static_cast<size_t>(static_cast<int64_t>(static_cast<int32_t>(off))));
            return it == m_byPos.end() ? nullptr : it->second;
        }
        Node* node = NewNode(k);
        m_byPos[at] = node;
        switch (k) {
            case CORBA::tk_string:
            case CORBA::tk_wstring:
                return Skip(pos, c, 4) ? node : nullptr;
            case CORBA::tk_fixed: {
                // The broker ends the process on other limits.
                uint64_t digits, scale;
                if (!Read(pos, c, 2, digits) || !Read(pos, c, 2, scale)) return nullptr;
                if (digits == 0 || digits > kMaxFixedDigits || scale > digits) return nullptr;
                node->digits = static_cast<uint16_t>(digits);
                return node;
            }
            case CORBA::tk_objref:
            case CORBA::tk_struct:
            case CORBA::tk_union:
            case CORBA::tk_enum:
            case CORBA::tk_sequence:
            case CORBA::tk_array:
            case CORBA::tk_alias:
            case CORBA::tk_except:
            case CORBA::tk_value:
            case CORBA::tk_value_box:
            case CORBA::tk_native:
            case CORBA::tk_abstract_interface:
            case CORBA::tk_local_interface: {
                uint32_t len;
                if (!ULong(pos, c, len) || len > m_n - pos || len == 0) return nullptr;
                const size_t start = pos;
                if (!Params(start, len, node, depth)) return nullptr;
                pos = start + len;
                return node;
            }
            default:
                return k <= CORBA::tk_wchar ? node : nullptr;
        }
    }

    bool Label(size_t& pos, const Ctx& c, const Node* disc, int64_t& v) {
        disc = Unaliased(disc);
        if (!disc) return false;
        size_t size;
        bool sign = false;
        switch (disc->kind) {
            case CORBA::tk_boolean:
            case CORBA::tk_char:
            case CORBA::tk_octet:
                size = 1;
                break;
            case CORBA::tk_short:
                sign = true;
                [[fallthrough]];
            case CORBA::tk_ushort:
                size = 2;
                break;
            case CORBA::tk_long:
                sign = true;
                [[fallthrough]];
            case CORBA::tk_ulong:
            case CORBA::tk_enum:
                size = 4;
                break;
            case CORBA::tk_longlong:
                sign = true;
                [[fallthrough]];
            case CORBA::tk_ulonglong:
                size = 8;
                break;
            default:
                return false;
        }
        uint64_t x;
        if (!Read(pos, c, size, x) || (disc->kind == CORBA::tk_enum && x >= disc->length)) return false;
        if (sign && size < 8 && (x >> (size * 8 - 1)) & 1) x |= ~0ull << (size * 8);
        v = static_cast<int64_t>(x);
        return true;
    }

    // The parameters of a complex type code: the encapsulation of len bytes
    // at start, which they must not overrun.
    bool Params(size_t start, uint32_t len, Node* node, int depth) {
        const Ctx c{start, (m_b[start] & 1) != 0};
        if (m_b[start] > 1) return false;
        size_t pos = start + 1;
        if (!ParamsBody(pos, c, node, depth)) return false;
        return pos <= start + len;
    }

    bool ParamsBody(size_t& pos, const Ctx& c, Node* node, int depth) {
        uint32_t count;
        switch (node->kind) {
            case CORBA::tk_objref:
            case CORBA::tk_native:
            case CORBA::tk_abstract_interface:
            case CORBA::tk_local_interface:
                return String(pos, c) && String(pos, c);
            case CORBA::tk_struct:
            case CORBA::tk_except:
                if (!String(pos, c) || !String(pos, c) || !ULong(pos, c, count)) return false;
                for (uint32_t i = 0; i < count; ++i) {
                    if (!String(pos, c)) return false;
                    const Node* m = TypeCode(pos, c, depth + 1);
                    if (!m) return false;
                    node->members.push_back(m);
                }
                return true;
            case CORBA::tk_union: {
                uint64_t def;
                if (!String(pos, c) || !String(pos, c) || !(node->disc = TypeCode(pos, c, depth + 1)) ||
                    !Read(pos, c, 4, def) || !ULong(pos, c, count))
                    return false;
                node->defaultIndex = static_cast<int32_t>(def);
                for (uint32_t i = 0; i < count; ++i) {
                    int64_t label;
                    if (!Label(pos, c, node->disc, label) || !String(pos, c)) return false;
                    const Node* m = TypeCode(pos, c, depth + 1);
                    if (!m) return false;
                    // Labels are unique; the default member's label is not one.
                    if (static_cast<int32_t>(i) != node->defaultIndex && !node->arms.emplace(label, i).second)
                        return false;
                    node->members.push_back(m);
                }
                // The broker picks wrong members for a default index beyond them.
                return node->defaultIndex >= -1 && node->defaultIndex < static_cast<int64_t>(count);
            }
            case CORBA::tk_enum:
                if (!String(pos, c) || !String(pos, c) || !ULong(pos, c, count)) return false;
                for (uint32_t i = 0; i < count; ++i)
                    if (!String(pos, c)) return false;
                node->length = count;
                return true;
            case CORBA::tk_sequence:
            case CORBA::tk_array:
                return (node->content = TypeCode(pos, c, depth + 1)) && ULong(pos, c, node->length);
            case CORBA::tk_alias:
            case CORBA::tk_value_box:
                return String(pos, c) && String(pos, c) && (node->content = TypeCode(pos, c, depth + 1)) &&
                       Unaliased(node) != nullptr;
            default:  // value types: not followed
                m_stopped = true;
                return false;
        }
    }

    static uint64_t AddSizes(uint64_t a, uint64_t b) { return a + b > kSizeCap ? kSizeCap : a + b; }

    static uint64_t MinSize(const Node* tc) {
        if (!tc || tc->sizeState == 1) return 0;
        if (tc->sizeState == 2) return tc->minSize;
        tc->sizeState = 1;
        uint64_t size = 0;
        switch (tc->kind) {
            case CORBA::tk_boolean:
            case CORBA::tk_char:
            case CORBA::tk_octet:
            case CORBA::tk_wchar:
                size = 1;
                break;
            case CORBA::tk_short:
            case CORBA::tk_ushort:
                size = 2;
                break;
            case CORBA::tk_long:
            case CORBA::tk_ulong:
            case CORBA::tk_float:
            case CORBA::tk_enum:
            case CORBA::tk_string:
            case CORBA::tk_wstring:
            case CORBA::tk_Principal:
            case CORBA::tk_any:
            case CORBA::tk_TypeCode:
            case CORBA::tk_sequence:
                size = 4;
                break;
            case CORBA::tk_objref:  // type id and profile count
            case CORBA::tk_double:
            case CORBA::tk_longlong:
            case CORBA::tk_ulonglong:
                size = 8;
                break;
            case CORBA::tk_longdouble:
                size = 16;
                break;
            case CORBA::tk_fixed:
                size = tc->digits / 2u + 1u;
                break;
            case CORBA::tk_struct:
            case CORBA::tk_except:
                for (const Node* m : tc->members) size = AddSizes(size, MinSize(m));
                break;
            case CORBA::tk_union:
                size = MinSize(tc->disc);
                break;
            case CORBA::tk_array: {
                const uint64_t element = MinSize(tc->content);
                size = element == 0 ? 0 : tc->length > kSizeCap / element ? kSizeCap : element * tc->length;
                break;
            }
            case CORBA::tk_alias:
                size = MinSize(tc->content);
                break;
            default:
                break;
        }
        tc->minSize = size;
        tc->sizeState = 2;
        return size;
    }

    // The nodes a value of tc has when it takes no bytes at all (null, void,
    // records and arrays of such, aliases of such); 0 when a value reads
    // bytes, and for a type that contains itself.
    static uint64_t EmptyNodes(const Node* tc) {
        if (!tc || tc->emptyState == 1) return 0;
        if (tc->emptyState == 2) return tc->emptyNodes;
        tc->emptyState = 1;
        uint64_t nodes = 0;
        switch (tc->kind) {
            case CORBA::tk_null:
            case CORBA::tk_void:
                nodes = 1;
                break;
            case CORBA::tk_struct:
            case CORBA::tk_except:
                nodes = 1;
                for (const Node* m : tc->members) {
                    const uint64_t inner = EmptyNodes(m);
                    if (inner == 0) {
                        nodes = 0;
                        break;
                    }
                    nodes = AddSizes(nodes, inner);
                }
                break;
            case CORBA::tk_array:
                if (tc->length == 0) {
                    nodes = 1;
                } else if (const uint64_t inner = EmptyNodes(tc->content)) {
                    nodes = AddSizes(1, inner > kSizeCap / tc->length ? kSizeCap : inner * tc->length);
                }
                break;
            case CORBA::tk_alias:
                if (const uint64_t inner = EmptyNodes(tc->content)) nodes = AddSizes(1, inner);
                break;
            default:
                break;
        }
        tc->emptyNodes = nodes;
        tc->emptyState = 2;
        return nodes;
    }

    // n elements of type element must fit into the bytes left and the steps
    // left; elements that take no bytes are counted, not walked.
    bool Elements(size_t& pos, const Node* element, uint32_t n, int depth) {
        if (const uint64_t empty = EmptyNodes(element)) {
            const uint64_t nodes = n > kSizeCap / empty ? kSizeCap : n * empty;
            if (nodes > m_emptyNodesLeft) return false;
            m_emptyNodesLeft -= nodes;
            return true;
        }
        const uint64_t each = MinSize(element);
        if (n > m_steps || (each != 0 && n > (m_n - pos) / each)) return false;
        for (uint32_t i = 0; i < n; ++i)
            if (!Value(pos, element, depth + 1)) return false;
        return true;
    }

    bool Fixed(size_t& pos, uint16_t digits) {
        const size_t len = digits / 2u + 1u;
        if (len > m_n - pos) return false;
        // Digit nibbles 0..9 (a leading 0 where the digits are even), sign C or D.
        for (size_t i = 0; i < len; ++i) {
            const unsigned hi = m_b[pos + i] >> 4, lo = m_b[pos + i] & 15u;
            if (hi > 9 || (i == 0 && digits % 2 == 0 && hi != 0)) return false;
            if (i + 1 < len ? lo > 9 : lo != 0xC && lo != 0xD) return false;
        }
        pos += len;
        return true;
    }

    bool Value(size_t& pos, const Node* tc, int depth) {
        const Ctx c{0, m_little};
        if (!tc || depth > kMaxValueDepth || m_steps == 0) return false;
        --m_steps;
        switch (tc->kind) {
            case CORBA::tk_null:
            case CORBA::tk_void:
                return true;
            case CORBA::tk_boolean:
            case CORBA::tk_char:
            case CORBA::tk_octet:
                return Skip(pos, c, 1);
            case CORBA::tk_short:
            case CORBA::tk_ushort:
                return Skip(pos, c, 2);
            case CORBA::tk_long:
            case CORBA::tk_ulong:
            case CORBA::tk_float:
                return Skip(pos, c, 4);
            case CORBA::tk_enum: {
                uint32_t v;
                return ULong(pos, c, v) && v < tc->length;
            }
            case CORBA::tk_double:
            case CORBA::tk_longlong:
            case CORBA::tk_ulonglong:
                return Skip(pos, c, 8);
            case CORBA::tk_longdouble:
                return Skip(pos, c, 16);
            case CORBA::tk_wchar: {
                if (pos >= m_n) return false;
                const size_t len = m_b[pos++];
                if (len > m_n - pos) return false;
                pos += len;
                return true;
            }
            case CORBA::tk_string:
                return String(pos, c);
            case CORBA::tk_wstring:
                return WideString(pos, c);
            case CORBA::tk_Principal:
                return Bytes(pos, c);
            case CORBA::tk_fixed:
                return Fixed(pos, tc->digits);
            case CORBA::tk_any: {
                if (m_anyNesting >= kMaxAnyNesting) return false;
                ++m_anyNesting;
                const Node* inner = TypeCode(pos, c, 0);
                const bool read = inner && Value(pos, inner, depth + 1);
                --m_anyNesting;
                return read;
            }
            case CORBA::tk_TypeCode:
                return TypeCode(pos, c, 0) != nullptr;
            case CORBA::tk_struct:
            case CORBA::tk_except:
                for (const Node* m : tc->members)
                    if (!Value(pos, m, depth + 1)) return false;
                return true;
            case CORBA::tk_union: {
                int64_t d;
                if (!Label(pos, c, tc->disc, d)) return false;
                const auto it = tc->arms.find(d);
                const int64_t arm =
                    it != tc->arms.end() ? static_cast<int64_t>(it->second) : tc->defaultIndex;
                return arm < 0 || (static_cast<size_t>(arm) < tc->members.size() &&
                                   Value(pos, tc->members[static_cast<size_t>(arm)], depth + 1));
            }
            case CORBA::tk_sequence: {
                uint32_t n;
                return ULong(pos, c, n) && (tc->length == 0 || n <= tc->length) &&
                       Elements(pos, tc->content, n, depth);
            }
            case CORBA::tk_array:
                return Elements(pos, tc->content, tc->length, depth);
            case CORBA::tk_alias:
                return Value(pos, tc->content, depth + 1);
            case CORBA::tk_objref: {
                // Type id, then tagged profiles. Only a running broker can
                // make the reference (its decoder crashes on one before), so
                // until then the value is not followed.
                if (!Broker::HasBroker()) break;
                uint32_t profiles;
                if (!String(pos, c) || !ULong(pos, c, profiles) || profiles > (m_n - pos) / 8) return false;
                for (uint32_t i = 0; i < profiles; ++i)
                    if (!Skip(pos, c, 4) || !Bytes(pos, c)) return false;
                return true;
            }
            default:
                break;
        }
        // Value types, natives (and object references without a broker) are
        // not followed.
        m_stopped = true;
        return false;
    }

    unsigned char* m_b;
    size_t m_n;
    size_t m_steps;  // value nodes the walk may still visit
    uint64_t m_emptyNodesLeft = kEmptyNodes;  // nodes of elements without bytes still allowed
    int m_anyNesting = 0;  // anys around the value being walked
    bool m_little = false;
    bool m_stopped = false;
    std::deque<Node> m_nodes;
    std::map<size_t, const Node*> m_byPos;
};

}  // namespace

std::vector<unsigned char> EncodeAny(const CORBA::Any& any) {
    EnsureAnyCodeSets();
    cdrEncapsulationStream s(static_cast<CORBA::ULong>(0), static_cast<CORBA::Boolean>(1));
    any >>= s;
    const auto* p = static_cast<const unsigned char*>(s.bufPtr());
    std::vector<unsigned char> bytes(p, p + s.bufSize());
    CCdrCanon(bytes.data(), bytes.size()).Run();
    return bytes;
}

bool DecodeAny(const unsigned char* bytes, size_t length, CORBA::Any& out) {
    if (length == 0 || length > 0x7FFFFFFFu) return false;
    EnsureAnyCodeSets();
    // Our own walk first: what it finds malformed, or does not follow (value
    // types, value boxes, natives, object references before a broker runs),
    // never reaches the broker's decoder, which keeps parts of a type code it
    // refuses, crashes on some malformed value type codes and ends the process
    // on some fixed-point ones. Any failure the decoder raises counts as malformed.
    std::vector<unsigned char> copy(bytes, bytes + length);
    if (CCdrCanon(copy.data(), copy.size()).Run() != CCdrCanon::eComplete) return false;
    try {
        cdrEncapsulationStream s(reinterpret_cast<const CORBA::Octet*>(bytes),
                                 static_cast<CORBA::ULong>(length), 1);
        CORBA::Any decoded;
        decoded <<= s;
        out = decoded;
        return true;
    } catch (const CORBA::Exception&) {
        return false;
    } catch (const omniORB::fatalException&) {
        return false;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace Plxlibhelper400
