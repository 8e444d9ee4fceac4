// The cache controller reading a batch answer it did not expect: the input's
// bytes choose the queued preloads and the chunks of the server's answer
// (tags, flags, values, list lengths), which a commit and a check read.
// Refusals are GenericClientExceptions; nothing may crash, leak or read out
// of bounds.
#include <cstddef>
#include <cstdint>

#include "broker/wide_string.h"
#include "plxhelper/generic_client_exception.h"
#include "rights/cache_controller.h"

namespace {

using Batch = PLX_PLXs_Batch;
using Kestrel400::CSmartRefCountPtr;

// Hands out the fuzz input one byte at a time. Once the input is used up Next gives 0, so the
// decoding below needs no length checks and a short input still describes a complete case. The
// data is borrowed and must outlive the reader.
class Bytes {
  public:
    Bytes(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    uint8_t Next() { return m_pos < m_size ? m_data[m_pos++] : 0; }
    bool Empty() const { return m_pos >= m_size; }

  private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
};

// Takes one byte and makes a list of 0 to 3 entries, whatever was asked for; a byte of 6 gives 2
// names.
void FillNames(PLX_SeqNames& names, Bytes& in) {
    names.length(in.Next() % 4);
    for (CORBA::ULong i = 0; i < names.length(); ++i) names[i] = Broker::NewCorbaWString(u"n");
}

// Builds one answer chunk from a tag byte and a value byte; the cases that call FillNames take a
// third byte. The bytes 3 and 5 give LoadCacheDWord with 5 and 15. On used-up input both are 0,
// which gives a CallFailure for tag 0.
Batch::BatchOutChunk Chunk(Bytes& in) {
    const uint8_t tag = in.Next() % 14;
    const uint8_t value = in.Next();
    // The two parent flags share their bits with the value itself: in case 6 a value of 6 clears
    // parentObject and sets parentGroup and the third flag.
    const bool parentObject = (value & 1) != 0;
    const bool parentGroup = (value & 2) != 0;
    Batch::BatchOutChunk c;
    switch (tag) {
        case 0:
            c.CallFailure(Batch::CallFailureOutStruct{Batch::BatchInTag(value % 15), 0, value * 97u});
            break;
        case 1:
            c.RightInfo(Batch::RightInfoOutStruct{value});
            break;
        case 2:
            c.LoadCacheBool(Batch::LoadCacheBoolOutStruct{value != 0});
            break;
        case 3:
            c.LoadCacheDWord(Batch::LoadCacheDWordOutStruct{value, value * 3u});
            break;
        case 4: {
            Batch::LoadCacheStringOutStruct s;
            FillNames(s.Right, in);
            c.LoadCacheString(s);
            break;
        }
        case 5:
            c.AdmRightInfo(Batch::AdmRightInfoOutStruct{parentObject, parentGroup, 4});
            break;
        case 6:
            c.AdmLoadCacheBool(Batch::AdmLoadCacheBoolOutStruct{parentObject, parentGroup, (value & 4) != 0});
            break;
        case 7:
            c.AdmLoadCacheDWord(Batch::AdmLoadCacheDWordOutStruct{parentObject, parentGroup, value, 255});
            break;
        case 8: {
            Batch::AdmLoadCacheStringOutStruct s;
            s.AggregateParentObject = parentObject;
            s.AggregateParentGroup = parentGroup;
            FillNames(s.Right, in);
            c.AdmLoadCacheString(s);
            break;
        }
        case 9: {
            Batch::PrincipalsOutStruct s;
            s.Principals.length(value % 4);
            for (CORBA::ULong i = 0; i < s.Principals.length(); ++i) {
                s.Principals[i].name = Broker::NewCorbaWString(u"p");
                s.Principals[i].value = Broker::NewCorbaWString(u"v");
            }
            c.Principals(s);
            break;
        }
        case 10: {
            Batch::ProgIdsWithCustomRightsOutStruct s;
            FillNames(s.Progids, in);
            c.Progids(s);
            break;
        }
        case 11:
            c.Denied(Batch::CheckExplicitRightDenyOutStruct{value != 0});
            break;
        case 12: {
            Batch::AdmLoadCacheExplicitBoolOutStruct s;
            s.Elements.length(value % 3);
            for (CORBA::ULong i = 0; i < s.Elements.length(); ++i) {
                s.Elements[i].Right = i;
                s.Elements[i].ObjectType = Broker::NewCorbaWString(u"t");
                s.Elements[i].PrincipalID = Broker::NewCorbaWString(u"p");
                s.Elements[i].Allowed = true;
            }
            c.ExplicitBool(s);
            break;
        }
        default: {
            Batch::AdmLoadCacheExplicitDWordOutStruct s;
            s.Elements.length(value % 3);
            for (CORBA::ULong i = 0; i < s.Elements.length(); ++i) {
                s.Elements[i].Right = i;
                s.Elements[i].ObjectType = Broker::NewCorbaWString(u"t");
                s.Elements[i].PrincipalID = Broker::NewCorbaWString(u"p");
                s.Elements[i].Value = value;
            }
            c.ExplicitDWord(s);
            break;
        }
    }
    return c;
}

// Hands back the answers it was given, one stream per request.
class ScriptedChannel : public BatchProcess {
  public:
    // One stream for each of the first two requests; a third would start again with the first, as
    // next is taken modulo 2.
    Batch::BatchOutStream answers[2];
    int next = 0;

    void Process(const Batch::BatchInStream&, Batch::BatchOutStream*& output) override {
        // The caller gets a heap copy of its own, so the scripted stream stays whole whatever is
        // done with the output.
        output = new Batch::BatchOutStream(answers[next++ % 2]);
    }
    void processSerializedBatch(const PLX_PLXs_Buffer&, PLX_PLXs_Buffer*&) override {}
    void free() override {}
};

// Queues one preload chosen by the remainder by 11, on "#1" when bit 0x10 is set and on "#2"
// otherwise. The bit also counts in the remainder: 0x05 and 0x10 both give 5, AdmLoadCacheString,
// the first on "#2" and the second on "#1".
void Queue(IntCacheController_impl& controller, uint8_t call) {
    const char16_t* object = (call & 0x10) ? u"#1" : u"#2";
    switch (call % 11) {
        case 0:
            controller.LoadCacheBool(1, object, u"t");
            break;
        case 1:
            controller.LoadCacheDWord(2, object, u"t");
            break;
        case 2:
            controller.LoadCacheString(3, object, u"t");
            break;
        case 3:
            controller.AdmLoadCacheBool(4, u"#9", object, u"t");
            break;
        case 4:
            controller.AdmLoadCacheDWord(5, u"#9", object, u"t");
            break;
        case 5:
            controller.AdmLoadCacheString(6, u"#9", object, u"t");
            break;
        case 6:
            controller.LoadCachePrincipals(object, u"t");
            break;
        case 7:
            controller.LoadCacheProgIds(object, u"t");
            break;
        case 8:
            controller.LoadCheckExplicitRightDeny(7, object);
            break;
        case 9:
            controller.LoadCacheExplicitBool(object);
            break;
        default:
            controller.LoadCacheExplicitDWord(object);
            break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Bytes in(data, size);
    CSmartRefCountPtr<ScriptedChannel> channel(new ScriptedChannel);
    // At most 7 calls, which fits the 8 slots of queued.
    const uint8_t calls = in.Next() % 8;
    uint8_t queued[8];
    for (uint8_t i = 0; i < calls; ++i) queued[i] = in.Next();
    // The number of chunks is read apart from the number of calls, so an answer may be shorter or
    // longer than the queue, up to 11 chunks against 7 calls.
    const uint8_t outputs = in.Next() % 12;
    channel->answers[0].length(outputs);
    for (uint8_t i = 0; i < outputs; ++i) channel->answers[0][i] = Chunk(in);
    const uint8_t checkOutputs = in.Next() % 6;
    channel->answers[1].length(checkOutputs);
    // Unlike the loop above, this one stops at the end of the input; the remaining chunks keep the
    // state length() gave them.
    for (uint8_t i = 0; i < checkOutputs && !in.Empty(); ++i) channel->answers[1][i] = Chunk(in);

    CSmartRefCountPtr<IntCacheController_impl> controller(new IntCacheController_impl(channel, nullptr));
    try {
        controller->BeginBatch(false);
        for (uint8_t i = 0; i < calls; ++i) Queue(*controller, queued[i]);
        controller->CommitBatch();
    } catch (const Plxlibhelper400::GenericClientException&) {
    }
    // A try block of its own lets the check run after a refused batch too, on the state which that
    // refusal left behind.
    try {
        uint32_t value = 0;
        // Right, ids and type are those Queue uses in case 3 on "#1", so a call byte of 0x19 (25,
        // remainder 3, bit 0x10 set) preloads the very entry asked for here.
        controller->AdmCheck_(4, u"#9", u"#1", u"t", 31, true, value);
    } catch (const Plxlibhelper400::GenericClientException&) {
    }
    return 0;
}
