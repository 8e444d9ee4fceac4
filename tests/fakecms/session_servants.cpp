// The session service with batches, the batch service and its wide
// look-alike.
#include <map>
#include <mutex>
#include <string>

#include "batch_answers.h"
#include "broker/wide_string.h"
#include "fake_servants.h"
#include "kestrel/utf.h"
#include "logon_book.h"
#include "names.h"
#include "rights2_servant_support.h"
#include "scripted_servant.h"

namespace FakeCmsServer {
namespace {

using PLX::PLXs::Batch;

// The free calls received, per servant key (counted before the script runs).
std::mutex g_freesLock;
std::map<std::string, unsigned long> g_frees;

void CountFree(const std::string& key) {
  std::lock_guard<std::mutex> guard(g_freesLock);
  ++g_frees[key];
}


// The answer the fake gives to the index-th request of a batch: derived from
// the request, so that a test can check every arm both ways.
Batch::BatchOutChunk Answer(const Batch::BatchInChunk& in, CORBA::ULong index) {
  // Setting an arm also sets the union's discriminator, so each case fills a local struct first
  // and then picks the arm by storing it.
  Batch::BatchOutChunk out;
  // Reports the refused request by its own tag and position: a GrantRightBool request in third
  // place gives CallFailure with Index 2 and GrantRightBoolInTAG.
  auto failure = [&](Batch::BatchInTag tag) {
    Batch::CallFailureOutStruct f;
    f.CallType = tag;
    f.Index = index;
    f.Reason = static_cast<CORBA::ULong>(PLX::PLXs::ERR_SESSION_DENIED);
    out.CallFailure(f);
  };
  switch (in._d()) {
    case Batch::LoadCacheBoolInTAG: {
      Batch::LoadCacheBoolOutStruct a;
      // Odd right ids are granted and even ones refused: 5 gives true, 4 gives false.
      a.Right = in.LoadCacheBool().RightID % 2 == 1;
      out.LoadCacheBool(a);
      break;
    }
    case Batch::LoadCacheDWordInTAG: {
      Batch::LoadCacheDWordOutStruct a;
      // The range depends on the id, so 5 gives 5 to 6; the Adm variant below doubles instead and
      // gives 5 to 10.
      a.MinRight = in.LoadCacheDWord().RightID;
      a.MaxRight = in.LoadCacheDWord().RightID + 1;
      out.LoadCacheDWord(a);
      break;
    }
    case Batch::LoadCacheStringInTAG: {
      Batch::LoadCacheStringOutStruct a;
      a.Right.length(2);
      // Object id first, type second; a caller that swaps the two request fields gets them back
      // swapped.
      a.Right[0] = in.LoadCacheString().ObjectID;
      a.Right[1] = in.LoadCacheString().ObjectType;
      out.LoadCacheString(a);
      break;
    }
    case Batch::AdmLoadCacheBoolInTAG: {
      Batch::AdmLoadCacheBoolOutStruct a;
      // The two flags differ here and are the other way round in the Adm DWord answer, so mixing
      // them up changes the result.
      a.AggregateParentObject = true;
      a.AggregateParentGroup = false;
      a.Right = true;
      out.AdmLoadCacheBool(a);
      break;
    }
    case Batch::AdmLoadCacheDWordInTAG: {
      Batch::AdmLoadCacheDWordOutStruct a;
      a.AggregateParentObject = false;
      a.AggregateParentGroup = true;
      a.MinRight = in.AdmLoadCacheDWord().RightID;
      a.MaxRight = in.AdmLoadCacheDWord().RightID * 2;
      out.AdmLoadCacheDWord(a);
      break;
    }
    case Batch::AdmLoadCacheStringInTAG: {
      Batch::AdmLoadCacheStringOutStruct a;
      a.AggregateParentObject = true;
      a.AggregateParentGroup = true;
      a.Right.length(1);
      a.Right[0] = in.AdmLoadCacheString().GroupID;
      out.AdmLoadCacheString(a);
      break;
    }
    // These fail inside the answer stream and not by an exception, so the other requests of the
    // same batch still get their answers.
    case Batch::GrantRightBoolInTAG:
    case Batch::GrantRightDWordInTAG:
    case Batch::GrantRightStringInTAG:
    case Batch::RemoveRightInTAG:
      failure(in._d());
      break;
    case Batch::PrincipalsInTAG: {
      Batch::PrincipalsOutStruct a;
      a.Principals.length(1);
      a.Principals[0].name = in.GetPrincipals().ObjectID;
      a.Principals[0].value = in.GetPrincipals().ObjectType;
      out.Principals(a);
      break;
    }
    case Batch::ProgIdsWithCustomRightsInTAG: {
      Batch::ProgIdsWithCustomRightsOutStruct a;
      a.Progids.length(1);
      a.Progids[0] = in.GetProgIdsWithCustomRights().ObjectType;
      out.Progids(a);
      break;
    }
    case Batch::CheckExplicitRightDenyInTAG: {
      Batch::CheckExplicitRightDenyOutStruct a;
      // Right id 7 is the one reported as denied; other ids are not.
      a.Denied = in.CheckExplicitRightDeny().RightID == 7;
      out.Denied(a);
      break;
    }
    case Batch::AdmLoadCacheExplicitBoolInTAG: {
      // an object id of its own gives two elements, an empty one none
      Batch::AdmLoadCacheExplicitBoolOutStruct a;
      // Borrowed from the request, which keeps ownership. Assigning this const pointer to
      // ObjectType copies the text, whereas the duplicates given to PrincipalID are taken over by
      // the member.
      const CORBA::WChar* object = in.AdmLoadCacheExplicitBool().ObjectID.in();
      if (object[0] != 0) {
        a.Elements.length(2);
        for (CORBA::ULong i = 0; i < 2; ++i) {
          // The elements differ in each generated field: right 1 for P1 is allowed, right 2 for P2
          // is not.
          a.Elements[i].Right = i + 1;
          a.Elements[i].ObjectType = object;
          a.Elements[i].PrincipalID = CORBA::wstring_dup(i == 0 ? L"P1" : L"P2");
          a.Elements[i].Allowed = i == 0;
        }
      }
      out.ExplicitBool(a);
      break;
    }
    case Batch::AdmLoadCacheExplicitDWordInTAG: {
      Batch::AdmLoadCacheExplicitDWordOutStruct a;
      // Unlike the Bool variant this does not look at the object id: an empty one still gives one
      // element.
      a.Elements.length(1);
      a.Elements[0].Right = 3;
      a.Elements[0].ObjectType = in.AdmLoadCacheExplicitDWord().ObjectID;
      a.Elements[0].PrincipalID = CORBA::wstring_dup(L"P3");
      a.Elements[0].Value = 77;
      out.ExplicitDWord(a);
      break;
    }
    // Tags without a case above are answered with a RightInfo that says S_NOTEXIST, so the answer
    // count still matches the request count.
    default: {
      Batch::RightInfoOutStruct a;
      a.Reason = PLX::PLXs::S_NOTEXIST;
      out.RightInfo(a);
      break;
    }
  }
  return out;
}

// Answers stand in request order, one for each request, and an empty batch gives an empty stream.
// The caller owns the result.
Batch::BatchOutStream* AnswerAll(const Batch::BatchInStream& requests) {
  auto* answers = new Batch::BatchOutStream;
  answers->length(requests.length());
  for (CORBA::ULong i = 0; i < requests.length(); ++i) (*answers)[i] = Answer(requests[i], i);
  return answers;
}

class BatchServant : public ScriptedServant<POA_PLX::PLXs::Batch> {
 public:
  BatchServant() : ScriptedServant("Batch") {}
  void Process(const PLX::PLXs::Batch::BatchInStream& requests, PLX::PLXs::Batch::BatchOutStream_out answers) override {
    // Recorded before the script runs, so a batch that is then made to fail or hang can still be
    // inspected.
    BatchAnswers::Instance().Record(Key(), requests);
    Act();
    answers = BatchAnswers::Instance().Take(Key());
    // A stream taken from BatchAnswers wins; the derived answers are built only when the pointer
    // is null.
    if (!answers.ptr()) answers = AnswerAll(requests);
  }
  void free() override {
    // Counted before Act, so a free whose script throws still shows in BatchFreeCount.
    CountFree(Key());
    Act();
  }
};

// Answers every batch with a known chunk and then one whose tag lies beyond
// the platform's enumeration.
class WideBatchServant : public ScriptedServant<POA_FakeCms::WideBatch> {
 public:
  WideBatchServant() : ScriptedServant("WideBatch") {}
  // The requests are ignored: there are two answers however many were sent, even for an empty
  // batch.
  void Process(const Batch::BatchInStream&, FakeCms::WideBatch::WideOutStream_out answers) override {
    Act();
    answers = new FakeCms::WideBatch::WideOutStream;
    answers->length(2);
    Batch::RightInfoOutStruct info;
    info.Reason = PLX::PLXs::S_NOTEXIST;
    (*answers)[0].RightInfo(info);
    (*answers)[1].Beyond(0xBEEF);
  }
  // Not counted, so BatchFreeCount gives 0 for "WideBatch".
  void free() override { Act(); }
};

// Operations call Act before they take m_lock or change anything. A scripted exception therefore
// leaves the stored strings as they were, and a hung call does not block others on the lock.
class SessionServant : public ScriptedServant<POA_PLX::PLXs::SessionBatchEx> {
 public:
  SessionServant() : ScriptedServant("Session") {}

  PLX::PLXs::STATUS UserLogoff() override {
    LogonBook::Instance().Count("UserLogoff");
    Act();
    return PLX::PLXs::S_OK;
  }
  PLX::PLXs::STATUS GetLogonToken(const CORBA::WChar* clientName, CORBA::ULong, CORBA::ULong,
                                  PLX::PLXs::Buffer_out token) override {
    Act();
    // The token is the client name as UTF-8 octets. The two numbers are ignored and, unlike in
    // GetLogonTokenEx, the request is not remembered.
    token = Bytes(Broker::FromCorbaWString(clientName));
    return PLX::PLXs::S_OK;
  }
  PLX::PLXs::STATUS GetV7LogonToken(const CORBA::WChar* clientName, PLX::PLXs::Buffer_out token) override {
    // Act runs in GetLogonToken; calling it here too would run the script twice for one request.
    return GetLogonToken(clientName, 0, 0, token);
  }
  PLX::PLXs::STATUS GetUserInfo(CORBA::WString_out userName, CORBA::WString_out description,
                                CORBA::WString_out userId, CORBA::WString_out authMethod) override {
    Act();
    userName = WDup(u"Administrator");
    description = WDup(u"Built-in account");
    userId = WDup(u"12");
    authMethod = WDup(u"secMeridor");
    return PLX::PLXs::S_OK;
  }
  PLX::PLXs::STATUS GetPasswordExpiry(CORBA::ULong& expiry) override {
    Act();
    expiry = 42;
    // This call reports S_GRANTED where its neighbours report S_OK.
    return PLX::PLXs::S_GRANTED;
  }
  // The old password of the user last logged on must be right.
  PLX::PLXs::STATUS ChangePassword(const CORBA::WChar* oldPassword, const CORBA::WChar* newPassword) override {
    Act();
    // Reached only when the script lets the call go on, so a scripted failure leaves the password
    // unchanged.
    return LogonBook::Instance().ChangePassword(Broker::FromCorbaWString(oldPassword),
                                                Broker::FromCorbaWString(newPassword))
               ? PLX::PLXs::S_OK
               : PLX::PLXs::S_DENIED;
  }
  PLX::PLXs::STATUS AdmGetUserId(const CORBA::WChar* a, const CORBA::WChar* b, CORBA::WString_out first,
                                 CORBA::WString_out second) override {
    Act();
    // Echoes both arguments in order. They are duplicated because the parameters stay with the
    // caller, while out strings are freed by whoever receives them.
    first = CORBA::wstring_dup(a);
    second = CORBA::wstring_dup(b);
    return PLX::PLXs::S_OK;
  }
  PLX::PLXs::STATUS AdmGetUserName(const CORBA::WChar* a, const CORBA::WChar* b, CORBA::WString_out first,
                                   CORBA::WString_out second) override {
    return AdmGetUserId(a, b, first, second);
  }
  PLX::PLXs::STATUS GetSecondaryCredential(const CORBA::WChar* name, CORBA::WString_out value) override {
    Act();
    std::lock_guard<std::mutex> guard(m_lock);
    auto it = m_credentials.find(Broker::FromCorbaWString(name));
    if (it == m_credentials.end()) {
      // An out string must be set even when nothing was found, since CORBA cannot send a null one.
      value = WDup(u"");
      return PLX::PLXs::S_NOTEXIST;
    }
    value = WDup(it->second);
    return PLX::PLXs::S_OK;
  }
  PLX::PLXs::STATUS SetSecondaryCredential(const CORBA::WChar* name, const CORBA::WChar* value) override {
    Act();
    std::lock_guard<std::mutex> guard(m_lock);
    // Replaces an earlier value. An empty value is stored too, so reading it back gives S_OK with
    // empty text and not S_NOTEXIST.
    m_credentials[Broker::FromCorbaWString(name)] = Broker::FromCorbaWString(value);
    return PLX::PLXs::S_OK;
  }
  PLX::PLXs::STATUS ReleaseToken(const PLX::PLXs::Buffer& token) override {
    Act();
    std::string text;
    for (CORBA::ULong i = 0; i < token.length(); ++i) text += static_cast<char>(token[i]);
    std::u16string wide;
    Kestrel400::Utf::DecodeUtf8Lenient(text, wide);
    // Stored among the credentials, so a test reads it with GetSecondaryCredential. ReleaseTokenEx
    // writes the same name, so the later release of either form is the one seen.
    Remember(u"fake.releasedToken", wide);
    return PLX::PLXs::S_OK;
  }
  PLX::PLXs::STATUS AdmValidateUser(const CORBA::WChar* a, const CORBA::WChar*, CORBA::WString_out result) override {
    Act();
    // Accepts any name and returns it unchanged; the second argument plays no part.
    result = CORBA::wstring_dup(a);
    return PLX::PLXs::S_OK;
  }
  PLX::PLXs::STATUS AdmValidateGroup(const CORBA::WChar* a, const CORBA::WChar* b, CORBA::WString_out result) override {
    return AdmValidateUser(a, b, result);
  }
  void free() override {
    CountFree(Key());
    Act();
  }
  // The token is the client name; the request ("client/minutes/logons") and
  // the last released token text can be read back as the profile strings
  // "fake.tokenRequest" and "fake.releasedToken".
  PLX::PLXs::STATUS GetLogonTokenEx(const CORBA::WChar* clientName, CORBA::ULong validMinutes,
                                    CORBA::ULong logonCount, CORBA::WString_out token) override {
    Act();
    // Client "ws1" with 30 minutes and 5 logons is remembered as "ws1/30/5"; the next request
    // overwrites it.
    Remember(u"fake.tokenRequest", Broker::FromCorbaWString(clientName) + u"/" + Decimal(validMinutes) + u"/" +
                                       Decimal(logonCount));
    token = CORBA::wstring_dup(clientName);
    return PLX::PLXs::S_OK;
  }
  PLX::PLXs::STATUS ReleaseTokenEx(const CORBA::WChar* token) override {
    Act();
    Remember(u"fake.releasedToken", Broker::FromCorbaWString(token));
    return PLX::PLXs::S_OK;
  }
  void Process(const Batch::BatchInStream& requests, Batch::BatchOutStream_out answers) override {
    // Same steps as in BatchServant, but under the key "Session", so the recorded batches and
    // prepared answers of the two servants stay apart.
    BatchAnswers::Instance().Record(Key(), requests);
    Act();
    answers = BatchAnswers::Instance().Take(Key());
    if (!answers.ptr()) answers = AnswerAll(requests);
  }
  // Rights-2 requests get their answers; any other octets come back reversed.
  void processSerializedBatch(const PLX::PLXs::Buffer& request, PLX::PLXs::Buffer_out reply) override {
    Act();
    // A null result marks octets that are not a Rights-2 request. Either way the reply takes over
    // a newly built buffer.
    PLX::PLXs::Buffer* answer = AnswerRights2Requests(request);
    reply = answer ? answer : Reversed(request);
  }

 private:
  // Takes m_lock itself, and that mutex is not recursive, so a caller must not hold it already.
  void Remember(const std::u16string& name, const std::u16string& value) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_credentials[name] = value;
  }
  static std::u16string Decimal(CORBA::ULong value) {
    const std::string digits = std::to_string(value);
    // The digits are plain ASCII, so widening each char gives the right UTF-16 text.
    return std::u16string(digits.begin(), digits.end());
  }
  // Octet tokens carry 8-bit text (UTF-8).
  static PLX::PLXs::Buffer* Bytes(const std::u16string& text) {
    std::string narrow;
    Kestrel400::Utf::EncodeUtf8Lenient(text, narrow);
    auto* out = new PLX::PLXs::Buffer;
    // The length is counted in UTF-8 bytes, not characters: a name with one two-byte letter gives
    // one octet more than it has letters.
    out->length(static_cast<CORBA::ULong>(narrow.size()));
    for (CORBA::ULong i = 0; i < out->length(); ++i) (*out)[i] = static_cast<CORBA::Octet>(narrow[i]);
    return out;
  }

  std::mutex m_lock;
  // Holds what clients set as well as the "fake." entries written by Remember, in one name space:
  // a client that sets such a name replaces the remembered text.
  std::map<std::u16string, std::u16string> m_credentials;
};

}  // namespace

unsigned long BatchFreeCount(const std::string& key) {
  std::lock_guard<std::mutex> guard(g_freesLock);
  // Looked up with find, so asking about a key that was never freed gives 0 without adding an
  // entry.
  auto it = g_frees.find(key);
  return it == g_frees.end() ? 0 : it->second;
}

// Each servant is new for this adapter, and ActivateFixed gives up the creator's reference, so
// nothing here has to delete them.
void ActivateSession(PortableServer::POA_ptr adapter) {
  ActivateFixed(adapter, "Session", new SessionServant);
  ActivateFixed(adapter, "Batch", new BatchServant);
  ActivateFixed(adapter, "WideBatch", new WideBatchServant);
}

}  // namespace FakeCmsServer
