// The RuduZadar over the object store, one servant per interface generation:
// "StoreRuduZadar" (query only), "StoreRuduZadarEx" and "StoreRuduZadarEx2"
// (first batch and a cursor of property-sequence objects), "StoreRuduZadarEx3"
// and "StoreRuduZadarEx4" (8-bit text objects, commits). Batches hold the
// store's batch size and are counted and announced as its cursor mode says.
#include <algorithm>
#include <string>
#include <vector>

#include "broker/wide_string.h"
#include "fake_servants.h"
#include "names.h"
#include "object_store.h"
#include "scripted_servant.h"

namespace FakeCmsServer {
namespace {

using namespace PLX::PLXi;

ObjectStore& Store() { return ObjectStore::Instance(); }

// The skew falsifies only the reported number: with a skew of 2, a batch of 10 records says 12 and
// still holds 10.
CORBA::Long Counted(CORBA::ULong objects) { return static_cast<CORBA::Long>(objects) + Store().CountSkew(); }

template <class Seq, class Elem, class Convert>
Seq* Batch(const std::vector<Elem>& all, size_t from, size_t count, Convert convert) {
  auto* out = new Seq;
  // The start is checked first because the subtraction is unsigned and would wrap past the end.
  // With 5 elements, from 3 and count 10, n is 2.
  const size_t n = from < all.size() ? std::min(count, all.size() - from) : 0;
  out->length(static_cast<CORBA::ULong>(n));
  for (size_t i = 0; i < n; ++i) (*out)[static_cast<CORBA::ULong>(i)] = convert(all[from + i]);
  return out;
}

// The identity conversion for the third generation; it returns a reference, so the one copy made
// is the one into the sequence.
const info_wire_ob3& AsIs(const info_wire_ob3& record) { return record; }

// One answer of a query: its records and the count it gives.
struct Answer {
  std::vector<info_wire_ob3> records;
  CORBA::Long count = 0;
};

// A query's answers, first one first, batched and counted as the store's
// cursor mode says.
std::vector<Answer> PlanAnswers(const std::vector<info_wire_ob3>& all) {
  const size_t size = Store().BatchSize();
  const FakeCms::Control::CursorMode mode = Store().CursorMode();
  std::vector<Answer> answers;
  // Seven records with a batch size of 3 give answers of 3, 3 and 1. The step is the batch size,
  // so the loop relies on it being above zero.
  for (size_t from = 0; from < all.size(); from += size) {
    Answer a;
    a.records.assign(all.begin() + static_cast<std::ptrdiff_t>(from),
                     all.begin() + static_cast<std::ptrdiff_t>(std::min(all.size(), from + size)));
    answers.push_back(std::move(a));
  }
  // A query without results still has one empty answer. FirstBatch reads front() and the insertion
  // below uses end() - 1, and both need an element.
  if (answers.empty()) answers.emplace_back();
  // The sizes 3, 3, 1 become 3, 3, 0, 1. A single answer moves to second place, so the first batch
  // is empty and the records come through the cursor.
  if (mode == FakeCms::Control::cm_emptyBeforeLast)
    answers.insert(answers.end() - 1, Answer{});
  for (Answer& a : answers) a.count = Counted(static_cast<CORBA::ULong>(a.records.size()));
  if (mode == FakeCms::Control::cm_countAllFirst) {
    // The first answer announces the whole result and the later ones zero: 7, 0, 0 for seven
    // records in threes. The skew is added to each, so a skew of 2 gives 9, 2, 2.
    for (Answer& a : answers) a.count = Counted(0);
    answers.front().count = Counted(static_cast<CORBA::ULong>(all.size()));
  }
  return answers;
}

// The answers after the first, handed out one per call in either form; in
// the endless modes followed by empty batches, or batches of new objects,
// that say more for ever.
class StoreCursor : public virtual POA_PLX::PLXi::InfoObjectWireIteratorEx3 {
 public:
  StoreCursor(std::vector<Answer> answers, std::u16string text, bool endless, bool fresh,
              const info_wire_ob3& last)
      : m_answers(std::move(answers)), m_text(std::move(text)), m_endless(endless), m_fresh(fresh),
        m_template(last) {}

  CORBA::WChar* getQueryString() override { return WDup(m_text); }
  // Both generations of this call advance the same position, so mixing them continues through the
  // answers and repeats none. The cursor has no object key of its own and runs no script.
  CORBA::Long getNextBatch(InfoWireObjects_out objects, CORBA::Boolean& more) override {
    Store().Count("getNextBatch");
    const Answer& a = Next(more);
    // The whole planned answer is copied out, converted to the older record form; splitting into
    // batches was done in PlanAnswers.
    objects = Batch<InfoWireObjects>(a.records, 0, a.records.size(), ToFirstGeneration);
    return a.count;
  }
  CORBA::Long getNextBatchEx3(CORBA::Long, InfoWireObjects3_out objects, CORBA::Boolean& more) override {
    Store().Count("getNextBatchEx3");
    const Answer& a = Next(more);
    objects = Batch<InfoWireObjects3>(a.records, 0, a.records.size(), AsIs);
    return a.count;
  }
  // True from the start in the endless modes, even when no planned answer is left.
  CORBA::Boolean moreData() override { return m_endless || m_pos < m_answers.size(); }
  void free() override {
    Store().Count("cursor.free");
    PortableServer::POA_var poa = _default_POA();
    PortableServer::ObjectId_var id = poa->servant_to_id(this);
    // ActivateDynamic left the adapter as the holder of the servant, so deactivating ends its life
    // once running calls are done. A cursor that is never freed stays active.
    poa->deactivate_object(id.in());
  }

 private:
  // Returns a reference into the cursor, so callers copy the records before the next call. With
  // two answers left, the calls give more true, then false, and a third gives an empty batch with
  // false.
  const Answer& Next(CORBA::Boolean& more) {
    if (m_pos >= m_answers.size()) {
      m_extra.records.clear();
      if (m_fresh)  // copies of the last record under ids no batch had
        for (size_t i = 0; i < Store().BatchSize(); ++i) {
          m_extra.records.push_back(m_template);
          // The number runs on across calls: with a batch size of 3, the first extra batch has ids
          // 1073741824 to 1073741826 and the next starts at 1073741827.
          m_extra.records.back().uid = m_nextId++;
        }
      m_extra.count = Counted(static_cast<CORBA::ULong>(m_extra.records.size()));
      more = m_endless;
      return m_extra;
    }
    const Answer& a = m_answers[m_pos++];
    // Judged after the position has moved on, so it tells whether another answer follows this one.
    more = m_endless || m_pos < m_answers.size();
    return a;
  }

  std::vector<Answer> m_answers;
  std::u16string m_text;
  bool m_endless;
  bool m_fresh;
  info_wire_ob3 m_template;
  CORBA::ULong m_nextId = 1u << 30;
  size_t m_pos = 0;
  // A member because Next returns a reference to it; the next call past the planned answers
  // overwrites it.
  Answer m_extra;
};

// The first answer and, when more follow, a cursor over the rest.
template <class Seq, class Convert>
Seq* FirstBatch(const CORBA::WChar* text, CORBA::Object_var& cursor, Convert convert, CORBA::Long& count) {
  const std::vector<info_wire_ob3> all = Store().Query(text);
  std::vector<Answer> answers = PlanAnswers(all);
  const FakeCms::Control::CursorMode mode = Store().CursorMode();
  // Needs at least one record to copy, since back() on an empty vector is undefined. An empty
  // result in this mode is therefore an ordinary single answer without a cursor.
  const bool fresh = mode == FakeCms::Control::cm_endlessNew && !all.empty();
  const bool endless = mode == FakeCms::Control::cm_endless || fresh;
  Seq* first = Batch<Seq>(answers.front().records, 0, answers.front().records.size(), convert);
  count = answers.front().count;
  // Otherwise the cursor stays nil, which tells the caller that the first batch was everything. In
  // an endless mode even a single answer gets a cursor, whose list of remaining answers is then
  // empty.
  if (answers.size() > 1 || endless) {
    std::vector<Answer> rest(answers.begin() + 1, answers.end());
    cursor = ActivateDynamic(new StoreCursor(std::move(rest), Broker::FromCorbaWString(text), endless, fresh,
                                             fresh ? all.back() : info_wire_ob3()));
  }
  return first;
}

template <class Skeleton>
class StoreRuduZadar : public ScriptedServant<Skeleton> {
 public:
  using ScriptedServant<Skeleton>::ScriptedServant;

  CORBA::Long query(CORBA::Long, const CORBA::WChar* text, InfoWireObjects_out objects) override {
    Called("query");
    std::vector<info_wire_ob3> all = Store().Query(text);
    // The plain query has no cursor, so it returns all records at once and ignores the batch size
    // and the cursor mode; only the count skew applies.
    objects = Batch<InfoWireObjects>(all, 0, all.size(), ToFirstGeneration);
    return Counted(objects->length());
  }
  CORBA::Long register_query(CORBA::Long, const CORBA::WChar*, CORBA::Long, InfoCollectionListener_ptr) override {
    // Counted and scripted, but the listener is not kept, so no notification follows from here.
    Called("register_query");
    return 0;
  }
  void unregister_query(CORBA::Long) override { Called("unregister_query"); }
  CORBA::Long commit(CORBA::Long, const InfoWireObjects&, InfoWireObjects_out committed) override {
    Called("commit");
    // An out sequence must not be null, so an empty one is handed back.
    committed = new InfoWireObjects;
    return 0;  // the store takes commits of the third generation only
  }
  CORBA::Long prepare_commit(CORBA::Long count, InfoWireObjectIDs_out ids) override {
    Called("prepare_commit");
    const std::vector<CORBA::ULong> reserved = Store().ReserveIds(count);
    ids = new InfoWireObjectIDs;
    ids->length(static_cast<CORBA::ULong>(reserved.size()));
    for (CORBA::ULong i = 0; i < ids->length(); ++i) (*ids)[i] = reserved[i];
    // The number of ids really reserved, which may differ from the count asked for; no skew is
    // added.
    return static_cast<CORBA::Long>(ids->length());
  }
  // Only counted: the servant stays active for later calls, and no script can make this operation
  // fail.
  void free() override { Store().Count("free"); }

 protected:
  void Called(const char* operation) {
    // Counted before the script runs, so calls that are made to fail or hang are counted too.
    Store().Count(operation);
    this->Act();
  }
};

template <class Skeleton>
class StoreRuduZadarEx : public StoreRuduZadar<Skeleton> {
 public:
  using StoreRuduZadar<Skeleton>::StoreRuduZadar;

  CORBA::Long queryEx(CORBA::Long, const CORBA::WChar* text, InfoWireObjects_out objects,
                      InfoObjectWireIterator_out cursor) override {
    this->Called("queryEx");
    CORBA::Object_var rest;
    CORBA::Long count = 0;
    objects = FirstBatch<InfoWireObjects>(text, rest, ToFirstGeneration, count);
    // Narrowing a nil reference gives nil, so a result without a cursor needs no special case. The
    // narrowed reference is a new one, and rest releases its own.
    cursor = InfoObjectWireIterator::_narrow(rest.in());
    return count;
  }
};

template <class Skeleton>
class StoreRuduZadarEx2 : public StoreRuduZadarEx<Skeleton> {
 public:
  using StoreRuduZadarEx<Skeleton>::StoreRuduZadarEx;

  CORBA::Long prepare_commitEx2(CORBA::Long count, InfoWireObjectIDExs_out ids) override {
    this->Called("prepare_commitEx2");
    ids = Reserve(count);
    return static_cast<CORBA::Long>(ids->length());
  }
  void getUIDs(CORBA::Long count, UIDs_out uniqueIds) override {
    this->Called("getUIDs");
    uniqueIds = UniqueIds(count);
  }

 protected:
  // Does no counting itself, so each operation that uses it is counted under its own name.
  static InfoWireObjectIDExs* Reserve(CORBA::Long count) {
    const std::vector<CORBA::ULong> reserved = Store().ReserveIds(count);
    auto* ids = new InfoWireObjectIDExs;
    ids->length(static_cast<CORBA::ULong>(reserved.size()));
    for (CORBA::ULong i = 0; i < ids->length(); ++i) {
      (*ids)[i].id = reserved[i];
      // The uid is built from the reserved number: id 12 goes with "CUID-12".
      const std::string uid = "CUID-" + std::to_string(reserved[i]);
      (*ids)[i].uid = WDup(std::u16string(uid.begin(), uid.end()));
    }
    return ids;
  }
  static UIDs* UniqueIds(CORBA::Long count) {
    // Takes its numbers from ReserveIds just as the commit preparations do, so asking for unique
    // ids uses up reservations as well; number 12 gives "GUID-12".
    const std::vector<CORBA::ULong> reserved = Store().ReserveIds(count);
    auto* out = new UIDs;
    out->length(static_cast<CORBA::ULong>(reserved.size()));
    for (CORBA::ULong i = 0; i < out->length(); ++i) {
      const std::string uid = "GUID-" + std::to_string(reserved[i]);
      (*out)[i] = WDup(std::u16string(uid.begin(), uid.end()));
    }
    return out;
  }
};

template <class Skeleton>
class StoreRuduZadarEx3 : public StoreRuduZadarEx2<Skeleton> {
 public:
  using StoreRuduZadarEx2<Skeleton>::StoreRuduZadarEx2;

  CORBA::Long queryEx3(CORBA::Long, CORBA::Long, const CORBA::WChar* text, InfoWireObjects3_out objects,
                       InfoObjectWireIteratorEx3_out cursor) override {
    this->Called("queryEx3");
    CORBA::Object_var rest;
    CORBA::Long count = 0;
    // Same path as queryEx, but the records keep their third-generation form.
    objects = FirstBatch<InfoWireObjects3>(text, rest, AsIs, count);
    cursor = InfoObjectWireIteratorEx3::_narrow(rest.in());
    return count;
  }
  CORBA::Long commitEx3(CORBA::Long, CORBA::Long, const InfoWireObjects3& objects,
                        InfoWireObjects3_out committed) override {
    this->Called("commitEx3");
    InfoWireObjects3* answer = nullptr;
    const CORBA::Long result = Store().Commit(objects, answer);
    committed = answer;
    return result;
  }
  // The count is the second number here, while prepare_commitEx2 has it first.
  CORBA::Long prepare_commitEx3(CORBA::Long, CORBA::Long count, InfoWireObjectIDExs_out ids) override {
    this->Called("prepare_commitEx3");
    ids = this->Reserve(count);
    return static_cast<CORBA::Long>(ids->length());
  }
  void freeEx3(CORBA::Long) override { Store().Count("freeEx3"); }
  void getUIDsEx3(CORBA::Long, CORBA::Long count, UIDs_out uniqueIds) override {
    this->Called("getUIDsEx3");
    uniqueIds = this->UniqueIds(count);
  }
};

// Not a template, so inherited members such as Called are found without "this->".
class StoreRuduZadarEx4 : public StoreRuduZadarEx3<POA_PLX::PLXi::RuduZadarEx4> {
 public:
  StoreRuduZadarEx4() : StoreRuduZadarEx3("StoreRuduZadarEx4") {}

  void batchQuery(CORBA::Long, const QueryStringBatch3& texts, InfoWireObjectsBatch3_out objects,
                  InfoObjectWireIteratorBatch3_out cursors) override {
    Called("batchQuery");
    // Held in _var types until the end, so an exception from one of the queries frees what has
    // been gathered.
    InfoWireObjectsBatch3_var results = new InfoWireObjectsBatch3;
    InfoObjectWireIteratorBatch3_var rests = new InfoObjectWireIteratorBatch3;
    // Both sequences are as long as the list of texts, so result i and cursor i belong to query i.
    results->length(texts.length());
    rests->length(texts.length());
    for (CORBA::ULong i = 0; i < texts.length(); ++i) {
      CORBA::Object_var rest;
      CORBA::Long count = 0;
      InfoWireObjects3_var first = FirstBatch<InfoWireObjects3>(texts[i].in(), rest, AsIs, count);
      // Assigning from in() copies the sequence; the _var then frees the original at the end of
      // the round.
      results[i] = first.in();
      // Nil for a query whose first batch was everything. The count has no place in this answer,
      // so neither the skew nor the counting mode shows here.
      rests[i] = InfoObjectWireIteratorEx3::_narrow(rest.in());
    }
    objects = results._retn();
    cursors = rests._retn();
  }
  CORBA::Long commitEx4(CORBA::Long version, CORBA::Long option, const InfoWireObjects3& objects,
                        InfoWireObjects3_out committed, PLX::SeqAny_out first, PLX::SeqAny_out second) override {
    // Both extra results are empty, but must exist to be sent.
    first = new PLX::SeqAny;
    second = new PLX::SeqAny;
    // Counting and script come with this call, so a commit through this operation appears as
    // "commitEx3" in the store's counts.
    return commitEx3(version, option, objects, committed);
  }
};

}  // namespace

// The servants differ in the interface they offer and share the one store, so a test can query the
// same objects through each generation.
void ActivateStoreRuduZadar(PortableServer::POA_ptr adapter) {
  ActivateFixed(adapter, "StoreRuduZadar", new StoreRuduZadar<POA_PLX::PLXi::RuduZadar>("StoreRuduZadar"));
  ActivateFixed(adapter, "StoreRuduZadarEx", new StoreRuduZadarEx<POA_PLX::PLXi::RuduZadarEx>("StoreRuduZadarEx"));
  ActivateFixed(adapter, "StoreRuduZadarEx2",
                new StoreRuduZadarEx2<POA_PLX::PLXi::RuduZadarEx2>("StoreRuduZadarEx2"));
  ActivateFixed(adapter, "StoreRuduZadarEx3",
                new StoreRuduZadarEx3<POA_PLX::PLXi::RuduZadarEx3>("StoreRuduZadarEx3"));
  ActivateFixed(adapter, "StoreRuduZadarEx4", new StoreRuduZadarEx4);
}

}  // namespace FakeCmsServer
