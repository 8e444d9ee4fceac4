// SIBatch: the client batch of rights calls. It queues typed calls as input
// chunks, sends them all in one request through the session's batch channel,
// keeps the server's output chunks and lets its owner read inputs and outputs
// back by position. It does not interpret the answers: its owners do.
//
// Calls and their answers (output tags in brackets):
//   AddLoadCache (call type 0 bool, 1 numeric, 2 string)  one chunk [2, 3, 4 or RightInfo 1]
//   AddAdmLoadCache (3 bool, 4 numeric, 5 string)         four chunks, one per component [6, 7, 8 or
//   AdmRightInfo 5] AddGrantRight*, AddRemoveRight                        not read by the owners
//   AddGetPrincipals [9], AddGetProgIdsWithCustomRights [10], AddCheckExplicitRightDeny [11],
//   AddAdmLoadCacheExplicit (13 bool [12], 14 numeric [13])
// Any call may instead be answered by one CallFailure chunk [0].
//
// A null text argument is stored as the empty string. Every operation holds
// the batch's re-entrant lock, Process across its whole request. Failures are
// GenericClientExceptions: a call type outside the adder's range
// (0x80042A06, 42252 "Wrong call-type specified."), an index past the chunks
// (0x80042A0A, 42251), a chunk of another tag than the reader takes
// (0x80042A06, 42252, "... wrong type from input/output sequence.").
#pragma once

#include <cstdint>
#include <memory>

#include "kestrel/containers.h"
#include "kestrel/cs_wrapper.h"
#include "kestrel/refcount.h"
#include "kestrel/swcharstring.h"
#include "names.h"
#include "rights/batch_process.h"
#include "rights/rights_items.h"
#include "rights/security_cache.h"

class SIBatch : public Kestrel400::CS_Wrapper {
  public:
    typedef PLX_PLXs_Batch::BatchInStream InStream;
    typedef PLX_PLXs_Batch::BatchOutStream OutStream;
    typedef PLX_PLXs_Batch::BatchInTag InTag;
    typedef PLX_PLXs_Batch::BatchOutTag OutTag;

    // clearInputAfterProcess: Process empties the input whatever its outcome.
    // mapSystemExceptions: Process raises the broker's system exceptions as
    // GenericClientException, else as they came.
    SIBatch(const Kestrel400::CSmartRefCountPtr<BatchProcess>& channel, bool clearInputAfterProcess,
            bool mapSystemExceptions);
    ~SIBatch() override;

    void SetBatching(bool batching);
    bool IsBatching() const;
    void SetBatchOption(unsigned char option);
    unsigned char GetBatchOption() const;
    uint32_t GetCallCount() const;
    // The output chunks of the last successful Process.
    uint32_t GetOutputCount() const;
    void ClearInput();
    void ClearOutput();

    // Each adder appends one call and returns 0.
    int32_t AddLoadCache(uint32_t rightId, const char16_t* objectId, const char16_t* objectType,
                         uint32_t callType);
    int32_t AddAdmLoadCache(uint32_t rightId, const char16_t* groupId, const char16_t* objectId,
                            const char16_t* objectType, uint32_t callType);
    int32_t AddAdmLoadCacheExplicit(const char16_t* objectId, uint32_t callType);
    int32_t AddGrantRightBool(uint32_t rightId, const char16_t* groupId, const char16_t* objectId,
                              const char16_t* objectType, bool grant);
    int32_t AddGrantRightDWord(uint32_t rightId, const char16_t* groupId, const char16_t* objectId,
                               const char16_t* objectType, uint32_t rightValue);
    int32_t AddGrantRightString(uint32_t rightId, const char16_t* groupId, const char16_t* objectId,
                                const char16_t* objectType, const char16_t* rightString);
    int32_t AddRemoveRight(uint32_t rightId, const char16_t* groupId, const char16_t* objectId,
                           const char16_t* objectType);
    int32_t AddGetPrincipals(const char16_t* objectId, const char16_t* objectType);
    int32_t AddGetProgIdsWithCustomRights(const char16_t* objectId, const char16_t* objectType);
    int32_t AddCheckExplicitRightDeny(uint32_t rightId, const char16_t* objectId);

    // Sends the input (also an empty one) in one request and keeps the answer;
    // the previous output is freed first. Broker system exceptions (mapped or
    // not), the server's PLX_plx_abuse (mapped), other broker exceptions
    // (0x80042A00, 42253 "An unknown exception was thrown by the server").
    void Process();

    // Inputs. A value the chunk does not carry leaves its place untouched;
    // numbers are read from the id texts as ObjectIdFromText reads them.
    InTag GetInputTag(uint32_t index) const;
    // Chunks of tag 0 to 2.
    int32_t GetLoadCacheInput(uint32_t index, uint32_t& rightId, int32_t& objectId,
                              Kestrel400::SWCharString& objectType) const;
    int32_t GetLoadCacheInputText(uint32_t index, uint32_t& rightId, Kestrel400::SWCharString& objectId,
                                  Kestrel400::SWCharString& objectType) const;
    // Chunks of tag 3 to 14: 3 to 9 all four values, 10 and 11 object and
    // type, 12 right and object, 13 and 14 the object.
    int32_t GetCallInput(uint32_t index, uint32_t& rightId, int32_t& groupId, int32_t& objectId,
                         Kestrel400::SWCharString& objectType) const;
    int32_t GetCallInputText(uint32_t index, uint32_t& rightId, Kestrel400::SWCharString& groupId,
                             Kestrel400::SWCharString& objectId, Kestrel400::SWCharString& objectType) const;

    // Outputs of the last Process, each reader for the tag it names.
    int32_t GetOutputTag(uint32_t index, OutTag& tag) const;
    int32_t GetCallFailureOutput(uint32_t index, InTag& callType, uint32_t& failedIndex,
                                 uint32_t& reason) const;
    int32_t GetRightInfoOutput(uint32_t index, uint32_t& reason) const;
    int32_t GetLoadCacheBoolOutput(uint32_t index, bool& right) const;
    int32_t GetLoadCacheDWordOutput(uint32_t index, uint32_t& minRight, uint32_t& maxRight) const;
    // The names are appended to the caller's list.
    int32_t GetLoadCacheStringOutput(uint32_t index, RightStrings& strings) const;
    int32_t GetAdmRightInfoOutput(uint32_t index, bool& parentObject, bool& parentGroup,
                                  uint32_t& reason) const;
    int32_t GetAdmLoadCacheBoolOutput(uint32_t index, bool& parentObject, bool& parentGroup,
                                      bool& right) const;
    int32_t GetAdmLoadCacheDWordOutput(uint32_t index, bool& parentObject, bool& parentGroup,
                                       uint32_t& minRight, uint32_t& maxRight) const;
    int32_t GetAdmLoadCacheStringOutput(uint32_t index, bool& parentObject, bool& parentGroup,
                                        RightStrings& strings) const;
    // The arrays end up with exactly one item per element of the answer.
    int32_t GetPrincipalsOutput(uint32_t index, Kestrel400::SIArray<PrincipalItem>& principals) const;
    int32_t GetProgIdsOutput(uint32_t index, Kestrel400::SIArray<ProgIdItem>& progIds) const;
    int32_t GetDeniedOutput(uint32_t index, bool& denied) const;
    int32_t GetExplicitBoolOutput(uint32_t index, Kestrel400::SIArray<ExplicitRightItem>& rights) const;
    int32_t GetExplicitDWordOutput(uint32_t index, Kestrel400::SIArray<ExplicitRightItem>& rights) const;

    // Whether an output of tag out is an answer to a call of tag call (a
    // CallFailure answers every call).
    static bool Answers(InTag call, OutTag out);

    // The queued calls, for a batch that takes them over after a reconnect:
    // a deep copy (null when there is no input), and its adoption in place of
    // this batch's input (output, flags and option untouched).
    std::unique_ptr<InStream> GetInputCopy() const;
    void SetInput(std::unique_ptr<InStream> input);

  private:
    void Append(const PLX_PLXs_Batch::BatchInChunk& chunk);
    const PLX_PLXs_Batch::BatchInChunk& InputAt(uint32_t index) const;
    const PLX_PLXs_Batch::BatchOutChunk& OutputAt(uint32_t index, OutTag tag) const;

    Kestrel400::CSmartRefCountPtr<BatchProcess> m_Channel;
    std::unique_ptr<InStream> m_Input;
    std::unique_ptr<OutStream> m_Output;
    bool m_Batching = false;
    const bool m_ClearInputAfterProcess;
    const bool m_MapSystemExceptions;
    unsigned char m_BatchOption = 0;
};
