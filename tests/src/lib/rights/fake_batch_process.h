// An in-process batch channel for the rights tests: each Process call takes
// the next scripted step (answers to hand back, or a failure to throw) and
// keeps a copy of the requests; without a step it answers nothing. A clock
// whose time the test sets. Builders of answer chunks.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "broker/wide_string.h"
#include "rights/batch_process.h"
#include "rights/security_cache.h"

namespace RightsTest {

using Batch = PLX_PLXs_Batch;

// Process picks its answer in a fixed order: the oldest queued step, then the AnswerEach function,
// then an empty stream. m_lock guards the other three fields, so a test can script and inspect the
// channel while another thread calls it.
class FakeBatchProcess : public BatchProcess {
  public:
    // The next Process call answers out.
    void Answer(Batch::BatchOutStream out) {
        std::lock_guard<std::mutex> guard(m_lock);
        // The step owns a copy of out and allocates a new stream when it runs, so the test's own
        // stream may change or go away after Answer returns.
        m_steps.push_back([out] { return new Batch::BatchOutStream(out); });
    }
    // The next Process call throws what raise throws.
    void Fail(std::function<void()> raise) {
        std::lock_guard<std::mutex> guard(m_lock);
        // If raise returns without throwing, the step yields null and Process sets its output to
        // null.
        m_steps.push_back([raise]() -> Batch::BatchOutStream* {
            raise();
            return nullptr;
        });
    }
    // Every call from now on answers each request with answer(request).
    void AnswerEach(std::function<Batch::BatchOutChunk(const Batch::BatchInChunk&)> answer) {
        std::lock_guard<std::mutex> guard(m_lock);
        // Replaces the function set before. Steps still queued go first: with one Answer pending,
        // the next call takes that step and the call after it uses this function.
        m_each = std::move(answer);
    }

    size_t Calls() const {
        std::lock_guard<std::mutex> guard(m_lock);
        // Calls that ended in a scripted failure count too, because the request is stored before
        // the step runs.
        return m_requests.size();
    }
    Batch::BatchInStream Requests(size_t call) const {
        std::lock_guard<std::mutex> guard(m_lock);
        // Returns a copy made under the lock, so later calls can't disturb it. The index starts at
        // 0, and an index at or past Calls() throws std::out_of_range.
        return m_requests.at(call);
    }

    void Process(const Batch::BatchInStream& input, Batch::BatchOutStream*& output) override {
        std::function<Batch::BatchOutStream*()> step;
        std::function<Batch::BatchOutChunk(const Batch::BatchInChunk&)> each;
        {
            // The lock covers just the bookkeeping. The step and the answer function run after it
            // is released, so they may block or call back into Answer or Calls; with this
            // non-recursive mutex held, such a call would deadlock.
            std::lock_guard<std::mutex> guard(m_lock);
            m_requests.push_back(input);
            if (!m_steps.empty()) {
                step = std::move(m_steps.front());
                m_steps.pop_front();
            }
            // Copied rather than moved, since the function stays in force for later calls, while a
            // step is used up by one.
            each = m_each;
        }
        if (step) {
            // When the step throws, the exception passes to the caller and output keeps the value
            // it came in with.
            output = step();
            return;
        }
        // With neither a step nor an answer function the caller gets a stream of length 0, not a
        // null pointer.
        auto* out = new Batch::BatchOutStream;
        if (each) {
            // One answer per request in the same positions: three requests give three chunks, and
            // chunk 2 answers request 2.
            out->length(input.length());
            for (CORBA::ULong i = 0; i < input.length(); ++i) (*out)[i] = each(input[i]);
        }
        output = out;
    }
    void processSerializedBatch(const PLX_PLXs_Buffer&, PLX_PLXs_Buffer*&) override {}
    void free() override {}

  private:
    mutable std::mutex m_lock;
    std::deque<std::function<Batch::BatchOutStream*()>> m_steps;
    std::function<Batch::BatchOutChunk(const Batch::BatchInChunk&)> m_each;
    std::vector<Batch::BatchInStream> m_requests;
};

class ManualClock : public RightsClock {
  public:
    explicit ManualClock(uint64_t now = 1000) : m_now(now) {}
    uint64_t NowMs() const override { return m_now.load(); }
    void Set(uint64_t now) { m_now = now; }
    // Adds to the current time in one atomic step: a default clock reads 1500 after Advance(500).
    // Set, in contrast, may also move the time backwards.
    void Advance(uint64_t ms) { m_now += ms; }

  private:
    // Atomic, so code under test may read the time on one thread while the test moves it on
    // another.
    std::atomic<uint64_t> m_now;
};

// Answer chunks.
namespace Out {

inline Batch::BatchOutChunk Failure(uint32_t reason, Batch::BatchInTag call = Batch::LoadCacheBoolInTAG) {
    Batch::CallFailureOutStruct s;
    s.CallType = call;
    s.Index = 0;
    s.Reason = reason;
    Batch::BatchOutChunk c;
    // The union's setter copies the struct and selects the matching branch in one step; the other
    // builders fill their chunks the same way.
    c.CallFailure(s);
    return c;
}
inline Batch::BatchOutChunk NotExist() {
    Batch::RightInfoOutStruct s;
    s.Reason = 4;
    Batch::BatchOutChunk c;
    c.RightInfo(s);
    return c;
}
inline Batch::BatchOutChunk Bool(bool right) {
    Batch::LoadCacheBoolOutStruct s;
    s.Right = right;
    Batch::BatchOutChunk c;
    c.LoadCacheBool(s);
    return c;
}
inline Batch::BatchOutChunk DWord(uint32_t minRight, uint32_t maxRight) {
    Batch::LoadCacheDWordOutStruct s;
    s.MinRight = minRight;
    s.MaxRight = maxRight;
    Batch::BatchOutChunk c;
    c.LoadCacheDWord(s);
    return c;
}
inline void Names(PLX_SeqNames& seq, std::initializer_list<const char16_t*> names) {
    // The length has to be set before the loop, as indexing a CORBA sequence doesn't grow it. An
    // empty list leaves a sequence of length 0.
    seq.length(static_cast<CORBA::ULong>(names.size()));
    CORBA::ULong i = 0;
    for (const char16_t* n : names) seq[i++] = Broker::NewCorbaWString(n);
}
inline Batch::BatchOutChunk Strings(std::initializer_list<const char16_t*> names) {
    Batch::LoadCacheStringOutStruct s;
    Names(s.Right, names);
    Batch::BatchOutChunk c;
    c.LoadCacheString(s);
    return c;
}
// Component i: from the object's parents when bit 0 is set, from the groups when bit 1 is.
inline Batch::BatchOutChunk AdmNotExist(int component) {
    Batch::AdmRightInfoOutStruct s;
    // Component 0 sets neither flag, 1 the object flag, 2 the group flag and 3 both; higher bits
    // are ignored. The other Adm builders that take a component split it the same way.
    s.AggregateParentObject = (component & 1) != 0;
    s.AggregateParentGroup = (component & 2) != 0;
    s.Reason = 4;
    Batch::BatchOutChunk c;
    c.AdmRightInfo(s);
    return c;
}
inline Batch::BatchOutChunk AdmBool(int component, bool right) {
    Batch::AdmLoadCacheBoolOutStruct s;
    s.AggregateParentObject = (component & 1) != 0;
    s.AggregateParentGroup = (component & 2) != 0;
    s.Right = right;
    Batch::BatchOutChunk c;
    c.AdmLoadCacheBool(s);
    return c;
}
inline Batch::BatchOutChunk AdmDWord(int component, uint32_t minRight, uint32_t maxRight) {
    Batch::AdmLoadCacheDWordOutStruct s;
    s.AggregateParentObject = (component & 1) != 0;
    s.AggregateParentGroup = (component & 2) != 0;
    s.MinRight = minRight;
    s.MaxRight = maxRight;
    Batch::BatchOutChunk c;
    c.AdmLoadCacheDWord(s);
    return c;
}
inline Batch::BatchOutChunk AdmStrings(int component, std::initializer_list<const char16_t*> names) {
    Batch::AdmLoadCacheStringOutStruct s;
    s.AggregateParentObject = (component & 1) != 0;
    s.AggregateParentGroup = (component & 2) != 0;
    Names(s.Right, names);
    Batch::BatchOutChunk c;
    c.AdmLoadCacheString(s);
    return c;
}
inline Batch::BatchOutChunk Principals(
    std::initializer_list<std::pair<const char16_t*, const char16_t*>> pairs) {
    Batch::PrincipalsOutStruct s;
    s.Principals.length(static_cast<CORBA::ULong>(pairs.size()));
    CORBA::ULong i = 0;
    for (const auto& p : pairs) {
        s.Principals[i].name = Broker::NewCorbaWString(p.first);
        // The index moves on in the second assignment, so that name and value land in the same
        // element.
        s.Principals[i++].value = Broker::NewCorbaWString(p.second);
    }
    Batch::BatchOutChunk c;
    c.Principals(s);
    return c;
}
inline Batch::BatchOutChunk ProgIds(std::initializer_list<const char16_t*> names) {
    Batch::ProgIdsWithCustomRightsOutStruct s;
    Names(s.Progids, names);
    Batch::BatchOutChunk c;
    c.Progids(s);
    return c;
}
inline Batch::BatchOutChunk Denied(bool denied) {
    Batch::CheckExplicitRightDenyOutStruct s;
    s.Denied = denied;
    Batch::BatchOutChunk c;
    c.Denied(s);
    return c;
}
inline Batch::BatchOutChunk ExplicitBool(const char16_t* principal, uint32_t right, bool allowed) {
    Batch::AdmLoadCacheExplicitBoolOutStruct s;
    // The chunk carries exactly one element, and its object type is fixed to Folder.
    s.Elements.length(1);
    s.Elements[0].Right = right;
    s.Elements[0].ObjectType = Broker::NewCorbaWString(u"Folder");
    s.Elements[0].PrincipalID = Broker::NewCorbaWString(principal);
    s.Elements[0].Allowed = allowed;
    Batch::BatchOutChunk c;
    c.ExplicitBool(s);
    return c;
}
inline Batch::BatchOutChunk ExplicitDWord(const char16_t* principal, uint32_t right, uint32_t value) {
    Batch::AdmLoadCacheExplicitDWordOutStruct s;
    s.Elements.length(1);
    s.Elements[0].Right = right;
    s.Elements[0].ObjectType = Broker::NewCorbaWString(u"Folder");
    s.Elements[0].PrincipalID = Broker::NewCorbaWString(principal);
    s.Elements[0].Value = value;
    Batch::BatchOutChunk c;
    c.ExplicitDWord(s);
    return c;
}

inline Batch::BatchOutStream Stream(std::initializer_list<Batch::BatchOutChunk> chunks) {
    Batch::BatchOutStream out;
    out.length(static_cast<CORBA::ULong>(chunks.size()));
    CORBA::ULong i = 0;
    // Chunks are copied in list order, so a test must list them in the order in which the code
    // under test expects its answers.
    for (const auto& c : chunks) out[i++] = c;
    return out;
}

}  // namespace Out

}  // namespace RightsTest
