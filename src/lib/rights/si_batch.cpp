/*
 * Collects rights calls as tagged chunks, sends them in one request and gives typed access to the
 * answers. An adder fills the struct of its call, puts it in a chunk and passes it to Append;
 * Process sends the input sequence through the channel and keeps the answer sequence until the
 * next Process or ClearOutput. The getters read either sequence by index and raise on a bad index
 * or a wrong tag. Input and output are guarded by the object's own lock, which must be re-entrant
 * because locked methods call one another.
 */
#include "rights/si_batch.h"

#include <utility>

#include "broker/wide_string.h"
#include "plxhelper/exception_mapping.h"
#include "rights/rights_errors.h"
#include "rights/rights_trace.h"

using Kestrel400::CS_Lock;
using Kestrel400::SIArray;
using Kestrel400::SWCharString;
using Batch = PLX_PLXs_Batch;

namespace {

// The values an input chunk carries (null: not carried).
struct InputFields {
    // These pointers lead into the chunk they were read from, so they hold only while the batch's
    // lock is held and that chunk stays unchanged.
    const uint32_t* rightId = nullptr;
    const CORBA::WChar* groupId = nullptr;
    const CORBA::WChar* objectId = nullptr;
    const CORBA::WChar* objectType = nullptr;
};

// A template because the call structs are separate types that merely share these member names.
// in() lends the text without giving up its ownership.
template <class Struct>
InputFields AllFour(const Struct& s) {
    InputFields f;
    f.rightId = &s.RightID;
    f.groupId = s.GroupID.in();
    f.objectId = s.ObjectID.in();
    f.objectType = s.ObjectType.in();
    return f;
}

// The right id stays null here, because the list calls have none; the plain load calls add theirs
// afterwards.
template <class Struct>
InputFields ObjectAndType(const Struct& s) {
    InputFields f;
    f.objectId = s.ObjectID.in();
    f.objectType = s.ObjectType.in();
    return f;
}

// Reads the union only through the accessor that matches its tag, as the CORBA mapping requires. A
// tag not listed yields no fields at all.
InputFields FieldsOf(const Batch::BatchInChunk& chunk) {
    InputFields f;
    switch (chunk._d()) {
        case Batch::LoadCacheBoolInTAG:
        case Batch::LoadCacheDWordInTAG:
        case Batch::LoadCacheStringInTAG: {
            // Must stay a reference: the result keeps pointers into this struct, and a local copy
            // would leave them dangling after the case.
            const Batch::LoadCacheInStruct& s =
                chunk._d() == Batch::LoadCacheBoolInTAG    ? chunk.LoadCacheBool()
                : chunk._d() == Batch::LoadCacheDWordInTAG ? chunk.LoadCacheDWord()
                                                           : chunk.LoadCacheString();
            f = ObjectAndType(s);
            f.rightId = &s.RightID;
            break;
        }
        case Batch::AdmLoadCacheBoolInTAG:
            f = AllFour(chunk.AdmLoadCacheBool());
            break;
        case Batch::AdmLoadCacheDWordInTAG:
            f = AllFour(chunk.AdmLoadCacheDWord());
            break;
        case Batch::AdmLoadCacheStringInTAG:
            f = AllFour(chunk.AdmLoadCacheString());
            break;
        case Batch::GrantRightBoolInTAG:
            f = AllFour(chunk.GrantRightBool());
            break;
        case Batch::GrantRightDWordInTAG:
            f = AllFour(chunk.GrantRightDWord());
            break;
        case Batch::GrantRightStringInTAG:
            f = AllFour(chunk.GrantRightString());
            break;
        case Batch::RemoveRightInTAG:
            f = AllFour(chunk.RemoveRight());
            break;
        case Batch::PrincipalsInTAG:
            f = ObjectAndType(chunk.GetPrincipals());
            break;
        case Batch::ProgIdsWithCustomRightsInTAG:
            f = ObjectAndType(chunk.GetProgIdsWithCustomRights());
            break;
        case Batch::CheckExplicitRightDenyInTAG:
            // This call has a right and an object but neither group nor type, so those two stay
            // null.
            f.rightId = &chunk.CheckExplicitRightDeny().RightID;
            f.objectId = chunk.CheckExplicitRightDeny().ObjectID.in();
            break;
        // The explicit loads name just an object; a caller's right id, group and type are left as
        // they were.
        case Batch::AdmLoadCacheExplicitBoolInTAG:
            f.objectId = chunk.AdmLoadCacheExplicitBool().ObjectID.in();
            break;
        case Batch::AdmLoadCacheExplicitDWordInTAG:
            f.objectId = chunk.AdmLoadCacheExplicitDWord().ObjectID.in();
            break;
        default:
            break;
    }
    return f;
}

// A wire text as the library's string.
SWCharString Text(const CORBA::WChar* text) {
    SWCharString s;
    s.str() = Broker::FromCorbaWString(text);
    return s;
}

// An output whose field the chunk does not carry keeps the caller's value. The group is a pointer
// because the plain load calls have no place for one.
void CopyFields(const InputFields& f, uint32_t& rightId, SWCharString* groupId, SWCharString& objectId,
                SWCharString& objectType) {
    if (f.rightId) rightId = *f.rightId;
    if (f.groupId && groupId) *groupId = Text(f.groupId);
    if (f.objectId) objectId = Text(f.objectId);
    if (f.objectType) objectType = Text(f.objectType);
}

// Takes the line from the caller, so that the reported position is the getter and not this helper.
[[noreturn]] void RaiseWrongInput(int line) {
    RightsErrors::Raise(RightsErrors::kBatchWrongType, 42252,
                        u"Attempt to extract wrong type from input sequence.", __FILE__, line);
}

// Adds to the end without clearing: reading an answer of 2 names into a list of 3 leaves 5.
void AppendNames(const PLX_SeqNames& names, RightStrings& strings) {
    for (CORBA::ULong i = 0; i < names.length(); ++i) strings.push_back(Text(names[i].in()));
}

// Serves both explicit answers and, unlike AppendNames, replaces what the caller's list held.
template <class Elements>
void FillExplicit(const Elements& elements, SIArray<ExplicitRightItem>& rights) {
    rights.clear();
    rights.reserve(elements.length());
    for (CORBA::ULong i = 0; i < elements.length(); ++i) {
        const auto& e = elements[i];
        uint32_t value;
        // Decided at compile time by whether the element type has an Allowed member. A boolean
        // element is reduced to 1 or 0, while a numeric one keeps its value, so 25 stays 25.
        if constexpr (requires { e.Allowed; }) {
            value = e.Allowed ? 1 : 0;
        } else {
            value = e.Value;
        }
        // The item is filled in place; the reference is used only until the next element is added.
        ExplicitRightItem& item = rights.emplace_back();
        item.m_PrincipalId = Text(e.PrincipalID.in());
        item.m_ObjectType = Text(e.ObjectType.in());
        item.m_RightId = e.Right;
        item.m_RightValue = value;
    }
}

}  // namespace

SIBatch::SIBatch(const Kestrel400::CSmartRefCountPtr<BatchProcess>& channel, bool clearInputAfterProcess,
                 bool mapSystemExceptions)
    : m_Channel(channel),
      m_ClearInputAfterProcess(clearInputAfterProcess),
      m_MapSystemExceptions(mapSystemExceptions) {
    // Running out of memory does not fail the construction, which is why the other methods test
    // m_Input for null.
    try {
        m_Input = std::make_unique<InStream>();
    } catch (const std::bad_alloc&) {
        // the batch reports no calls; an adder makes the sequence later
    }
}

SIBatch::~SIBatch() = default;

// Only stores the flag. Append and Process do not look at it; the owner decides by it whether to
// send at once, as IntSetRights_impl::Change does.
void SIBatch::SetBatching(bool batching) {
    CS_Lock lock(*this);
    m_Batching = batching;
}

bool SIBatch::IsBatching() const {
    CS_Lock lock(*this);
    return m_Batching;
}

// Kept here for the batch's users; Process does not depend on it.
void SIBatch::SetBatchOption(unsigned char option) {
    CS_Lock lock(*this);
    m_BatchOption = option;
}

unsigned char SIBatch::GetBatchOption() const {
    CS_Lock lock(*this);
    return m_BatchOption;
}

// A batch without an input sequence counts as one without calls.
uint32_t SIBatch::GetCallCount() const {
    CS_Lock lock(*this);
    return m_Input ? m_Input->length() : 0;
}

uint32_t SIBatch::GetOutputCount() const {
    CS_Lock lock(*this);
    return m_Output ? m_Output->length() : 0;
}

void SIBatch::ClearInput() {
    CS_Lock lock(*this);
    // Keeps the sequence object and only empties it, so the next Append can use it again.
    if (m_Input) m_Input->length(0);
}

void SIBatch::ClearOutput() {
    CS_Lock lock(*this);
    // Afterwards the output count is 0 and every output getter raises the invalid index.
    m_Output.reset();
}

// The adders build their chunk without the lock and take it only here, so calls added by several
// threads go in whole, one after the other.
void SIBatch::Append(const Batch::BatchInChunk& chunk) {
    CS_Lock lock(*this);
    if (!m_Input) m_Input = std::make_unique<InStream>();
    // The old length is the new call's index: with 3 calls queued the chunk goes to index 3 and
    // the count becomes 4. The chunk is copied, so the adder's local one may go.
    const CORBA::ULong n = m_Input->length();
    m_Input->length(n + 1);
    (*m_Input)[n] = chunk;
}

int32_t SIBatch::AddLoadCache(uint32_t rightId, const char16_t* objectId, const char16_t* objectType,
                              uint32_t callType) {
    // Tested before anything is built, so a wrong type leaves the queue as it was. A single upper
    // bound is enough only while the plain load tags come first in the enumeration.
    if (callType > Batch::LoadCacheStringInTAG)
        RIGHTS_RAISE(RightsErrors::kBatchWrongType, 42252, u"Wrong call-type specified.");
    Batch::LoadCacheInStruct s;
    s.RightID = rightId;
    s.ObjectID = Broker::NewCorbaWString(objectId);
    s.ObjectType = Broker::NewCorbaWString(objectType);
    Batch::BatchInChunk chunk;
    // The three calls share one struct. Setting it through a named member also sets the union's
    // tag, and that tag is what makes it a boolean, numeric or string load.
    if (callType == Batch::LoadCacheBoolInTAG)
        chunk.LoadCacheBool(s);
    else if (callType == Batch::LoadCacheDWordInTAG)
        chunk.LoadCacheDWord(s);
    else
        chunk.LoadCacheString(s);
    Append(chunk);
    return 0;
}

int32_t SIBatch::AddAdmLoadCache(uint32_t rightId, const char16_t* groupId, const char16_t* objectId,
                                 const char16_t* objectType, uint32_t callType) {
    // Needs both bounds, and relies on the three tags lying next to each other with the boolean
    // one first and the string one last.
    if (callType < Batch::AdmLoadCacheBoolInTAG || callType > Batch::AdmLoadCacheStringInTAG)
        RIGHTS_RAISE(RightsErrors::kBatchWrongType, 42252, u"Wrong call-type specified.");
    Batch::AdmLoadCacheInStruct s;
    s.RightID = rightId;
    s.GroupID = Broker::NewCorbaWString(groupId);
    s.ObjectID = Broker::NewCorbaWString(objectId);
    s.ObjectType = Broker::NewCorbaWString(objectType);
    Batch::BatchInChunk chunk;
    if (callType == Batch::AdmLoadCacheBoolInTAG)
        chunk.AdmLoadCacheBool(s);
    else if (callType == Batch::AdmLoadCacheDWordInTAG)
        chunk.AdmLoadCacheDWord(s);
    else
        chunk.AdmLoadCacheString(s);
    Append(chunk);
    return 0;
}

int32_t SIBatch::AddAdmLoadCacheExplicit(const char16_t* objectId, uint32_t callType) {
    // Compares the two tags one by one, so they need not be neighbours.
    if (callType != Batch::AdmLoadCacheExplicitBoolInTAG && callType != Batch::AdmLoadCacheExplicitDWordInTAG)
        RIGHTS_RAISE(RightsErrors::kBatchWrongType, 42252, u"Wrong call-type specified.");
    Batch::AdmLoadCacheExplicitInStruct s;
    s.ObjectID = Broker::NewCorbaWString(objectId);
    Batch::BatchInChunk chunk;
    if (callType == Batch::AdmLoadCacheExplicitBoolInTAG)
        chunk.AdmLoadCacheExplicitBool(s);
    else
        chunk.AdmLoadCacheExplicitDWord(s);
    Append(chunk);
    return 0;
}

namespace {

// Fills the four fields that the grant and remove structs have in common; the grant adders then
// set their value on the result.
template <class Struct>
Struct ChangeStruct(uint32_t rightId, const char16_t* groupId, const char16_t* objectId,
                    const char16_t* objectType) {
    Struct s;
    s.RightID = rightId;
    s.GroupID = Broker::NewCorbaWString(groupId);
    s.ObjectID = Broker::NewCorbaWString(objectId);
    s.ObjectType = Broker::NewCorbaWString(objectType);
    return s;
}

}  // namespace

// A grant of false is sent as a value of its own, which is a different call from AddRemoveRight.
int32_t SIBatch::AddGrantRightBool(uint32_t rightId, const char16_t* groupId, const char16_t* objectId,
                                   const char16_t* objectType, bool grant) {
    auto s = ChangeStruct<Batch::GrantRightBoolInStruct>(rightId, groupId, objectId, objectType);
    s.Grant = grant;
    Batch::BatchInChunk chunk;
    chunk.GrantRightBool(s);
    Append(chunk);
    return 0;
}

// Carries a single number, whereas the numeric load answers bring back a lower and an upper one.
int32_t SIBatch::AddGrantRightDWord(uint32_t rightId, const char16_t* groupId, const char16_t* objectId,
                                    const char16_t* objectType, uint32_t rightValue) {
    auto s = ChangeStruct<Batch::GrantRightDWordInStruct>(rightId, groupId, objectId, objectType);
    s.RightValue = rightValue;
    Batch::BatchInChunk chunk;
    chunk.GrantRightDWord(s);
    Append(chunk);
    return 0;
}

int32_t SIBatch::AddGrantRightString(uint32_t rightId, const char16_t* groupId, const char16_t* objectId,
                                     const char16_t* objectType, const char16_t* rightString) {
    auto s = ChangeStruct<Batch::GrantRightStringInStruct>(rightId, groupId, objectId, objectType);
    s.RightString = Broker::NewCorbaWString(rightString);
    Batch::BatchInChunk chunk;
    chunk.GrantRightString(s);
    Append(chunk);
    return 0;
}

int32_t SIBatch::AddRemoveRight(uint32_t rightId, const char16_t* groupId, const char16_t* objectId,
                                const char16_t* objectType) {
    Batch::BatchInChunk chunk;
    // A removal has no value, so the common struct goes into the chunk unchanged.
    chunk.RemoveRight(ChangeStruct<Batch::RemoveRightInStruct>(rightId, groupId, objectId, objectType));
    Append(chunk);
    return 0;
}

int32_t SIBatch::AddGetPrincipals(const char16_t* objectId, const char16_t* objectType) {
    Batch::PrincipalsInStruct s;
    s.ObjectID = Broker::NewCorbaWString(objectId);
    s.ObjectType = Broker::NewCorbaWString(objectType);
    Batch::BatchInChunk chunk;
    chunk.GetPrincipals(s);
    Append(chunk);
    return 0;
}

// Builds the same two fields as AddGetPrincipals; the tag set by the chunk's member tells the two
// list calls apart.
int32_t SIBatch::AddGetProgIdsWithCustomRights(const char16_t* objectId, const char16_t* objectType) {
    Batch::ProgIdsWithCustomRightsInStruct s;
    s.ObjectID = Broker::NewCorbaWString(objectId);
    s.ObjectType = Broker::NewCorbaWString(objectType);
    Batch::BatchInChunk chunk;
    chunk.GetProgIdsWithCustomRights(s);
    Append(chunk);
    return 0;
}

int32_t SIBatch::AddCheckExplicitRightDeny(uint32_t rightId, const char16_t* objectId) {
    Batch::CheckExplicitRightDenyInStruct s;
    s.RightID = rightId;
    s.ObjectID = Broker::NewCorbaWString(objectId);
    Batch::BatchInChunk chunk;
    chunk.CheckExplicitRightDeny(s);
    Append(chunk);
    return 0;
}

// Holds the lock for the whole server call, so other threads that add to or read this batch wait
// until the answers are in or the call has failed.
void SIBatch::Process() {
    CS_Lock lock(*this);
    RIGHTS_TRACE(u"SIBatch::Process in");
    // The old answers go first, so that after a failed call nobody reads them as the answers to
    // this one.
    ClearOutput();
    // The channel takes the sequence by reference, so there has to be one. An empty batch is still
    // sent; a caller that does not want that checks the call count first, as ProcessNow does.
    if (!m_Input) m_Input = std::make_unique<InStream>();
    try {
        OutStream* output = nullptr;
        m_Channel->Process(*m_Input, output);
        // The batch takes ownership of the answer sequence here, and only once the call has
        // returned normally.
        m_Output.reset(output);
    } catch (...) {
        // Runs for every kind of exception before they are told apart. Without the option the
        // calls stay queued and their owner decides what becomes of them.
        if (m_ClearInputAfterProcess) ClearInput();
        RIGHTS_TRACE(u"SIBatch::Process out1");
        // Throws the same exception again to sort it by type. The server's own exception must be
        // caught before the general user exception, and that before CORBA::Exception. An exception
        // from outside CORBA, such as std::bad_alloc, matches no handler and goes on unchanged.
        try {
            throw;
        } catch (const CORBA::SystemException& se) {
            // Without the option the owner gets the CORBA system exception itself, through the
            // rethrow below.
            if (m_MapSystemExceptions) {
                RIGHTS_TRACE(u"SIBatch::Process out2");
                Plxlibhelper400::MapThrowCORBASystem(se, __FILE__, __LINE__);
            }
            RIGHTS_TRACE(u"SIBatch::Process out3");
            throw;
        } catch (const PLX_plx_abuse& abuse) {
            RIGHTS_TRACE(u"SIBatch::Process out4");
            Plxlibhelper400::MapThrowServer(abuse, __FILE__, __LINE__);
        } catch (const CORBA::UserException&) {
            RIGHTS_TRACE(u"SIBatch::Process out5");
            RIGHTS_RAISE(RightsErrors::kSessionUnknown, 42253,
                         u"An unknown exception was thrown by the server");
        } catch (const CORBA::Exception&) {
            RIGHTS_TRACE(u"SIBatch::Process out6");
            RIGHTS_RAISE(RightsErrors::kSessionUnknown, 42253,
                         u"An unknown exception was thrown by the server");
        }
    }
    if (m_ClearInputAfterProcess) ClearInput();
    RIGHTS_TRACE(u"SIBatch::Process out7");
}

// Takes no lock, so the caller must hold it for as long as it uses the returned reference. With 3
// calls the indexes 0 to 2 are accepted.
const Batch::BatchInChunk& SIBatch::InputAt(uint32_t index) const {
    if (!m_Input || index >= m_Input->length())
        RIGHTS_RAISE(RightsErrors::kBatchInvalidIndex, 42251,
                     u"The index passed to the batcher was out of range");
    return (*m_Input)[index];
}

// The same rule on the lock holds here. The tag is checked as well, because a union member may be
// read only while its tag is the current one; the getters can therefore use their accessor
// directly.
const Batch::BatchOutChunk& SIBatch::OutputAt(uint32_t index, OutTag tag) const {
    if (!m_Output || index >= m_Output->length())
        RIGHTS_RAISE(RightsErrors::kBatchInvalidIndex, 42251,
                     u"The index passed to the batcher was out of range");
    const Batch::BatchOutChunk& chunk = (*m_Output)[index];
    if (chunk._d() != tag)
        RIGHTS_RAISE(RightsErrors::kBatchWrongType, 42252,
                     u"Attempt to extract wrong type from output sequence.");
    return chunk;
}

SIBatch::InTag SIBatch::GetInputTag(uint32_t index) const {
    CS_Lock lock(*this);
    return InputAt(index)._d();
}

int32_t SIBatch::GetLoadCacheInputText(uint32_t index, uint32_t& rightId, SWCharString& objectId,
                                       SWCharString& objectType) const {
    CS_Lock lock(*this);
    const Batch::BatchInChunk& chunk = InputAt(index);
    // Relies on the same enumeration order as AddLoadCache: tags above the string load are
    // refused.
    if (chunk._d() > Batch::LoadCacheStringInTAG) RaiseWrongInput(__LINE__);
    CopyFields(FieldsOf(chunk), rightId, nullptr, objectId, objectType);
    return 0;
}

// Needs no lock of its own, as the text getter copies the object id out under the lock. The number
// starts at the second character, so an object text "x123" gives 123.
int32_t SIBatch::GetLoadCacheInput(uint32_t index, uint32_t& rightId, int32_t& objectId,
                                   SWCharString& objectType) const {
    SWCharString objectText;
    GetLoadCacheInputText(index, rightId, objectText, objectType);
    objectId = ObjectIdFromText(objectText);
    return 0;
}

int32_t SIBatch::GetCallInputText(uint32_t index, uint32_t& rightId, SWCharString& groupId,
                                  SWCharString& objectId, SWCharString& objectType) const {
    CS_Lock lock(*this);
    const Batch::BatchInChunk& chunk = InputAt(index);
    // Accepts every tag from the boolean Adm load upwards, so also calls that have no group, type
    // or right id. For those the matching outputs are not written.
    if (chunk._d() < Batch::AdmLoadCacheBoolInTAG) RaiseWrongInput(__LINE__);
    CopyFields(FieldsOf(chunk), rightId, &groupId, objectId, objectType);
    return 0;
}

int32_t SIBatch::GetCallInput(uint32_t index, uint32_t& rightId, int32_t& groupId, int32_t& objectId,
                              SWCharString& objectType) const {
    // Held across both reads, so that the fields tested below and the texts come from the same
    // chunk.
    CS_Lock lock(*this);
    const InputFields fields = FieldsOf(InputAt(index));
    SWCharString groupText;
    SWCharString objectText;
    GetCallInputText(index, rightId, groupText, objectText, objectType);
    // A missing group leaves groupText empty, and converting that would give 0. The test keeps the
    // caller's value instead: a group preset to -1 is still -1 after reading a principals call.
    if (fields.groupId) groupId = ObjectIdFromText(groupText);
    if (fields.objectId) objectId = ObjectIdFromText(objectText);
    return 0;
}

int32_t SIBatch::GetOutputTag(uint32_t index, OutTag& tag) const {
    CS_Lock lock(*this);
    // Checks the index itself, since OutputAt would need the very tag that is being asked for.
    if (!m_Output || index >= m_Output->length())
        RIGHTS_RAISE(RightsErrors::kBatchInvalidIndex, 42251,
                     u"The index passed to the batcher was out of range");
    tag = (*m_Output)[index]._d();
    return 0;
}

int32_t SIBatch::GetCallFailureOutput(uint32_t index, InTag& callType, uint32_t& failedIndex,
                                      uint32_t& reason) const {
    CS_Lock lock(*this);
    const auto& s = OutputAt(index, Batch::CallFailureOutTAG).CallFailure();
    callType = s.CallType;
    // This is the index the server reports in its answer; the index parameter is the position of
    // that answer in the output sequence.
    failedIndex = s.Index;
    reason = s.Reason;
    return 0;
}

// Reads the answer that a plain load may get in place of a value; see Answers.
int32_t SIBatch::GetRightInfoOutput(uint32_t index, uint32_t& reason) const {
    CS_Lock lock(*this);
    reason = OutputAt(index, Batch::RightInfoOutTAG).RightInfo().Reason;
    return 0;
}

int32_t SIBatch::GetLoadCacheBoolOutput(uint32_t index, bool& right) const {
    CS_Lock lock(*this);
    // The wire value becomes a real bool: whatever is not 0 counts as true.
    right = OutputAt(index, Batch::LoadCacheBoolOutTAG).LoadCacheBool().Right != 0;
    return 0;
}

// Both bounds come from one answer and are read under one lock, so they belong together.
int32_t SIBatch::GetLoadCacheDWordOutput(uint32_t index, uint32_t& minRight, uint32_t& maxRight) const {
    CS_Lock lock(*this);
    const auto& s = OutputAt(index, Batch::LoadCacheDWordOutTAG).LoadCacheDWord();
    minRight = s.MinRight;
    maxRight = s.MaxRight;
    return 0;
}

int32_t SIBatch::GetLoadCacheStringOutput(uint32_t index, RightStrings& strings) const {
    CS_Lock lock(*this);
    // The names are added to what the list already holds, so pass an empty list to get this answer
    // alone.
    AppendNames(OutputAt(index, Batch::LoadCacheStringOutTAG).LoadCacheString().Right, strings);
    return 0;
}

// The two flags name the component that the answer is about, the same pair that
// CacheKeyRef::AdmComponent puts into a key.
int32_t SIBatch::GetAdmRightInfoOutput(uint32_t index, bool& parentObject, bool& parentGroup,
                                       uint32_t& reason) const {
    CS_Lock lock(*this);
    const auto& s = OutputAt(index, Batch::AdmRightInfoOutTAG).AdmRightInfo();
    parentObject = s.AggregateParentObject != 0;
    parentGroup = s.AggregateParentGroup != 0;
    reason = s.Reason;
    return 0;
}

int32_t SIBatch::GetAdmLoadCacheBoolOutput(uint32_t index, bool& parentObject, bool& parentGroup,
                                           bool& right) const {
    CS_Lock lock(*this);
    const auto& s = OutputAt(index, Batch::AdmLoadCacheBoolOutTAG).AdmLoadCacheBool();
    parentObject = s.AggregateParentObject != 0;
    parentGroup = s.AggregateParentGroup != 0;
    right = s.Right != 0;
    return 0;
}

int32_t SIBatch::GetAdmLoadCacheDWordOutput(uint32_t index, bool& parentObject, bool& parentGroup,
                                            uint32_t& minRight, uint32_t& maxRight) const {
    CS_Lock lock(*this);
    // OutputAt raises before the first assignment, so on a bad index or tag the outputs keep their
    // former values.
    const auto& s = OutputAt(index, Batch::AdmLoadCacheDWordOutTAG).AdmLoadCacheDWord();
    parentObject = s.AggregateParentObject != 0;
    parentGroup = s.AggregateParentGroup != 0;
    minRight = s.MinRight;
    maxRight = s.MaxRight;
    return 0;
}

int32_t SIBatch::GetAdmLoadCacheStringOutput(uint32_t index, bool& parentObject, bool& parentGroup,
                                             RightStrings& strings) const {
    CS_Lock lock(*this);
    const auto& s = OutputAt(index, Batch::AdmLoadCacheStringOutTAG).AdmLoadCacheString();
    parentObject = s.AggregateParentObject != 0;
    parentGroup = s.AggregateParentGroup != 0;
    // Appends like the plain string getter, although the flags above are overwritten.
    AppendNames(s.Right, strings);
    return 0;
}

int32_t SIBatch::GetPrincipalsOutput(uint32_t index, SIArray<PrincipalItem>& principals) const {
    CS_Lock lock(*this);
    // Looked up before the list is cleared, so a bad index or tag raises with the caller's
    // contents intact. An answer without pairs leaves an empty list.
    const PLX_SeqNVPair& pairs = OutputAt(index, Batch::PrincipalsOutTAG).Principals().Principals;
    principals.clear();
    principals.reserve(pairs.length());
    for (CORBA::ULong i = 0; i < pairs.length(); ++i) {
        PrincipalItem& item = principals.emplace_back();
        item.m_Name = Text(pairs[i].name.in());
        item.m_Value = Text(pairs[i].value.in());
    }
    return 0;
}

// Replaces the caller's list in the same order of steps as GetPrincipalsOutput.
int32_t SIBatch::GetProgIdsOutput(uint32_t index, SIArray<ProgIdItem>& progIds) const {
    CS_Lock lock(*this);
    const PLX_SeqNames& names = OutputAt(index, Batch::ProgIdsWithCustomRightsOutTAG).Progids().Progids;
    progIds.clear();
    progIds.reserve(names.length());
    for (CORBA::ULong i = 0; i < names.length(); ++i) progIds.emplace_back().m_ProgId = Text(names[i].in());
    return 0;
}

int32_t SIBatch::GetDeniedOutput(uint32_t index, bool& denied) const {
    CS_Lock lock(*this);
    denied = OutputAt(index, Batch::CheckExplicitRightDenyOutTAG).Denied().Denied != 0;
    return 0;
}

int32_t SIBatch::GetExplicitBoolOutput(uint32_t index, SIArray<ExplicitRightItem>& rights) const {
    CS_Lock lock(*this);
    // The element type of this answer makes FillExplicit choose between flag and number, so both
    // explicit getters share its code.
    FillExplicit(OutputAt(index, Batch::AdmLoadCacheExplicitBoolOutTAG).ExplicitBool().Elements, rights);
    return 0;
}

int32_t SIBatch::GetExplicitDWordOutput(uint32_t index, SIArray<ExplicitRightItem>& rights) const {
    CS_Lock lock(*this);
    FillExplicit(OutputAt(index, Batch::AdmLoadCacheExplicitDWordOutTAG).ExplicitDWord().Elements, rights);
    return 0;
}

// Tells whether an answer of kind out fits a call of kind call. It uses no state of a batch and
// needs no lock. A boolean load, for example, fits a boolean answer or a right info, but not a
// numeric answer.
bool SIBatch::Answers(InTag call, OutTag out) {
    // A failure can answer any call, so it is accepted before the call is looked at.
    if (out == Batch::CallFailureOutTAG) return true;
    switch (call) {
        case Batch::LoadCacheBoolInTAG:
            return out == Batch::LoadCacheBoolOutTAG || out == Batch::RightInfoOutTAG;
        case Batch::LoadCacheDWordInTAG:
            return out == Batch::LoadCacheDWordOutTAG || out == Batch::RightInfoOutTAG;
        case Batch::LoadCacheStringInTAG:
            return out == Batch::LoadCacheStringOutTAG || out == Batch::RightInfoOutTAG;
        // The Adm loads pair with the Adm form of the right info; the plain form does not fit
        // them.
        case Batch::AdmLoadCacheBoolInTAG:
            return out == Batch::AdmLoadCacheBoolOutTAG || out == Batch::AdmRightInfoOutTAG;
        case Batch::AdmLoadCacheDWordInTAG:
            return out == Batch::AdmLoadCacheDWordOutTAG || out == Batch::AdmRightInfoOutTAG;
        case Batch::AdmLoadCacheStringInTAG:
            return out == Batch::AdmLoadCacheStringOutTAG || out == Batch::AdmRightInfoOutTAG;
        // From here on each listed call has a single fitting answer besides a failure, because no
        // right info exists for lists and explicit rights.
        case Batch::PrincipalsInTAG:
            return out == Batch::PrincipalsOutTAG;
        case Batch::ProgIdsWithCustomRightsInTAG:
            return out == Batch::ProgIdsWithCustomRightsOutTAG;
        case Batch::CheckExplicitRightDenyInTAG:
            return out == Batch::CheckExplicitRightDenyOutTAG;
        case Batch::AdmLoadCacheExplicitBoolInTAG:
            return out == Batch::AdmLoadCacheExplicitBoolOutTAG;
        case Batch::AdmLoadCacheExplicitDWordInTAG:
            return out == Batch::AdmLoadCacheExplicitDWordOutTAG;
        default:
            return true;  // the changes' answers are not read
    }
}

std::unique_ptr<SIBatch::InStream> SIBatch::GetInputCopy() const {
    CS_Lock lock(*this);
    if (!m_Input) return nullptr;
    // Copying a CORBA sequence copies its elements, so clearing this batch later does not disturb
    // the copy. RestoreBatchInfo uses this to move calls to another batch.
    return std::make_unique<InStream>(*m_Input);
}

// Takes ownership of the sequence and replaces the queued calls instead of adding to them. A null,
// which GetInputCopy can return, becomes an empty input. Answers already held stay until the next
// Process and do not belong to the new calls.
void SIBatch::SetInput(std::unique_ptr<InStream> input) {
    CS_Lock lock(*this);
    m_Input = input ? std::move(input) : std::make_unique<InStream>();
}
