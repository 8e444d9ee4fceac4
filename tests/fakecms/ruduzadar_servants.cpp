// The RuduZadar's wire forms in two generations: the first (RuduZadar only)
// and the newest (RuduZadarEx4). Commits keep the records as they came and
// answer them with their ids filled in; queries answer every kept record,
// whatever the text, two per batch where a cursor is offered. The RuduZadar
// that reads queries and keeps objects is the object store's (store_servants.cpp).
#include <mutex>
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

// The most records a first answer or a cursor call hands out where results come in batches.
constexpr CORBA::ULong kBatch = 2;

// Copies up to count elements starting at from into a new sequence that the caller owns. A start
// at or past the end gives an empty sequence, and a short tail is cut to fit: five elements from 4
// with count 2 give one.
template <class Seq, class Elem>
Seq* Slice(const std::vector<Elem>& all, std::size_t from, std::size_t count) {
  auto* out = new Seq;
  const std::size_t n = from < all.size() ? std::min(count, all.size() - from) : 0;
  out->length(static_cast<CORBA::ULong>(n));
  for (std::size_t i = 0; i < n; ++i) (*out)[static_cast<CORBA::ULong>(i)] = all[from + i];
  return out;
}

// Hands out the records left over from a first answer. It holds its own copy of them, so records
// committed after the query do not show up. queryEx fills only the first list and queryEx3 only
// the second, which is why one m_pos can serve both.
class CursorServant : public ScriptedServant<POA_PLX::PLXi::InfoObjectWireIteratorEx3> {
 public:
  CursorServant(std::vector<info_wire_ob> objects, std::vector<info_wire_ob3> objects3)
      : ScriptedServant("Cursor"), m_objects(std::move(objects)), m_objects3(std::move(objects3)) {}

  CORBA::WChar* getQueryString() override { Act(); return WDup(u"SELECT *"); }
  CORBA::Long getNextBatch(InfoWireObjects_out objects, CORBA::Boolean& more) override {
    Act();
    objects = Slice<InfoWireObjects>(m_objects, m_pos, kBatch);
    m_pos += objects->length();
    // Worked out after the position has moved, so it speaks of the records after this batch. With
    // three left, the first call returns two and true, the second one and false.
    more = m_pos < m_objects.size();
    return static_cast<CORBA::Long>(objects->length());
  }
  // One of the two lists is empty, so the larger size is that of the list in use.
  CORBA::Boolean moreData() override { Act(); return m_pos < std::max(m_objects.size(), m_objects3.size()); }
  void free() override { Act(); }
  CORBA::Long getNextBatchEx3(CORBA::Long, InfoWireObjects3_out objects, CORBA::Boolean& more) override {
    Act();
    objects = Slice<InfoWireObjects3>(m_objects3, m_pos, kBatch);
    m_pos += objects->length();
    more = m_pos < m_objects3.size();
    return static_cast<CORBA::Long>(objects->length());
  }

 private:
  std::vector<info_wire_ob> m_objects;
  std::vector<info_wire_ob3> m_objects3;
  std::size_t m_pos = 0;
};

// Carries the calls both generations share, over whichever skeleton is given. Act() needs this->
// here because the base class depends on the template parameter; the derived servants, which are
// not templates, call it plainly. Act() runs before m_lock is taken, so it is not called with the
// lock held.
template <class Skeleton>
class RuduZadarBase : public ScriptedServant<Skeleton> {
 public:
  using ScriptedServant<Skeleton>::ScriptedServant;

  CORBA::Long query(CORBA::Long, const CORBA::WChar*, InfoWireObjects_out objects) override {
    this->Act();
    std::lock_guard<std::mutex> guard(m_lock);
    objects = Slice<InfoWireObjects>(m_objects, 0, m_objects.size());
    return static_cast<CORBA::Long>(m_objects.size());
  }
  // Keeps no registration: the listener is ignored and every call gets the same id, 1.
  CORBA::Long register_query(CORBA::Long, const CORBA::WChar*, CORBA::Long, InfoCollectionListener_ptr) override {
    this->Act();
    return 1;
  }
  void unregister_query(CORBA::Long) override { this->Act(); }
  CORBA::Long commit(CORBA::Long, const InfoWireObjects& objects, InfoWireObjects_out committed) override {
    this->Act();
    std::lock_guard<std::mutex> guard(m_lock);
    // The reply starts as a full copy of the request, so the caller gets back all fields as sent
    // and only missing ids are changed.
    committed = new InfoWireObjects(objects);
    for (CORBA::ULong i = 0; i < committed->length(); ++i) {
      // An id of 0 means not yet assigned; any other is kept. The id is filled in before the
      // record is stored, so the stored and the returned record agree. Storing always appends:
      // committing the same id twice leaves two records.
      if ((*committed)[i].uid == 0) (*committed)[i].uid = m_nextId++;
      m_objects.push_back((*committed)[i]);
    }
    return 1;
  }
  CORBA::Long prepare_commit(CORBA::Long count, InfoWireObjectIDs_out ids) override {
    this->Act();
    std::lock_guard<std::mutex> guard(m_lock);
    ids = new InfoWireObjectIDs;
    // A negative count is treated as 0, as the conversion to unsigned would otherwise ask for a
    // huge sequence.
    ids->length(static_cast<CORBA::ULong>(std::max<CORBA::Long>(count, 0)));
    // Reserved ids come from the same counter as those given in a commit, so they do not collide:
    // on a fresh servant, three reserved ids are 1000 to 1002 and the next record without an id
    // gets 1003.
    for (CORBA::ULong i = 0; i < ids->length(); ++i) (*ids)[i] = m_nextId++;
    return static_cast<CORBA::Long>(ids->length());
  }
  void free() override { this->Act(); }

 protected:
  // Guards the two record lists and the id counter. It is not recursive, so a method holding it
  // must not call another that takes it.
  std::mutex m_lock;
  std::vector<info_wire_ob> m_objects;
  // Filled by commitEx3 and read by queryEx3 and batchQuery, while commit, query and queryEx use
  // m_objects. A record committed in one form is not found by a query in the other.
  std::vector<info_wire_ob3> m_objects3;
  CORBA::ULong m_nextId = 1000;
};

class RuduZadarEx4Servant : public RuduZadarBase<POA_PLX::PLXi::RuduZadarEx4> {
 public:
  RuduZadarEx4Servant() : RuduZadarBase("RuduZadarEx4") {}

  CORBA::Long queryEx(CORBA::Long, const CORBA::WChar*, InfoWireObjects_out objects,
                      InfoObjectWireIterator_out cursor) override {
    Act();
    std::lock_guard<std::mutex> guard(m_lock);
    objects = Slice<InfoWireObjects>(m_objects, 0, kBatch);
    cursor = InfoObjectWireIterator::_nil();
    // The cursor stays nil when everything fits in the first answer. With five records the caller
    // gets two here, and the cursor holds the other three and gives two, then one.
    if (m_objects.size() > kBatch) {
      std::vector<info_wire_ob> rest(m_objects.begin() + kBatch, m_objects.end());
      // The _var releases the reference it holds at the end of the block; _narrow returns a
      // reference of its own, which passes to the caller through cursor.
      CORBA::Object_var obj = ActivateDynamic(new CursorServant(std::move(rest), {}));
      cursor = InfoObjectWireIterator::_narrow(obj.in());
    }
    return static_cast<CORBA::Long>(objects->length());
  }
  CORBA::Long prepare_commitEx2(CORBA::Long count, InfoWireObjectIDExs_out ids) override {
    // Leaves Act() and the locking to prepare_commitEx3, so Act() runs once per call. The 1200 has
    // no effect, as that method ignores its first argument.
    return prepare_commitEx3(1200, count, ids);
  }
  void getUIDs(CORBA::Long count, UIDs_out uniqueIds) override { getUIDsEx3(1200, count, uniqueIds); }
  CORBA::Long queryEx3(CORBA::Long, CORBA::Long, const CORBA::WChar*, InfoWireObjects3_out objects,
                       InfoObjectWireIteratorEx3_out cursor) override {
    Act();
    std::lock_guard<std::mutex> guard(m_lock);
    objects = Slice<InfoWireObjects3>(m_objects3, 0, kBatch);
    cursor = InfoObjectWireIteratorEx3::_nil();
    if (m_objects3.size() > kBatch) {
      std::vector<info_wire_ob3> rest(m_objects3.begin() + kBatch, m_objects3.end());
      CORBA::Object_var obj = ActivateDynamic(new CursorServant({}, std::move(rest)));
      cursor = InfoObjectWireIteratorEx3::_narrow(obj.in());
    }
    return static_cast<CORBA::Long>(objects->length());
  }
  CORBA::Long commitEx3(CORBA::Long, CORBA::Long, const InfoWireObjects3& objects,
                        InfoWireObjects3_out committed) override {
    Act();
    std::lock_guard<std::mutex> guard(m_lock);
    // Works as commit does, on the other record form and list, but takes ids from the same
    // counter, so the ids it assigns do not repeat those given to records of the first form.
    committed = new InfoWireObjects3(objects);
    for (CORBA::ULong i = 0; i < committed->length(); ++i) {
      if ((*committed)[i].uid == 0) (*committed)[i].uid = m_nextId++;
      m_objects3.push_back((*committed)[i]);
    }
    return 1;
  }
  CORBA::Long prepare_commitEx3(CORBA::Long, CORBA::Long count, InfoWireObjectIDExs_out ids) override {
    Act();
    std::lock_guard<std::mutex> guard(m_lock);
    ids = new InfoWireObjectIDExs;
    ids->length(static_cast<CORBA::ULong>(std::max<CORBA::Long>(count, 0)));
    for (CORBA::ULong i = 0; i < ids->length(); ++i) {
      (*ids)[i].id = m_nextId++;
      // The text id is built from the number just assigned, such as UID-1000. It is plain ASCII,
      // so copying it char by char into a UTF-16 string is correct.
      const std::string uid = "UID-" + std::to_string((*ids)[i].id);
      (*ids)[i].uid = WDup(std::u16string(uid.begin(), uid.end()));
    }
    return static_cast<CORBA::Long>(ids->length());
  }
  void freeEx3(CORBA::Long) override { Act(); }
  void getUIDsEx3(CORBA::Long, CORBA::Long count, UIDs_out uniqueIds) override {
    // Takes no lock, as it uses neither the record lists nor the counter.
    Act();
    uniqueIds = new UIDs;
    uniqueIds->length(static_cast<CORBA::ULong>(std::max<CORBA::Long>(count, 0)));
    for (CORBA::ULong i = 0; i < uniqueIds->length(); ++i) {
      const std::string uid = "U" + std::to_string(i);
      (*uniqueIds)[i] = WDup(std::u16string(uid.begin(), uid.end()));
    }
  }
  void batchQuery(CORBA::Long, const QueryStringBatch3& texts, InfoWireObjectsBatch3_out objects,
                  InfoObjectWireIteratorBatch3_out cursors) override {
    Act();
    std::lock_guard<std::mutex> guard(m_lock);
    objects = new InfoWireObjectsBatch3;
    objects->length(texts.length());
    cursors = new InfoObjectWireIteratorBatch3;
    cursors->length(texts.length());
    for (CORBA::ULong i = 0; i < texts.length(); ++i) {
      // Slice returns a sequence this method must free, which the _var does; the assignment below
      // copies it into the batch. Every text gets the whole list, not two records at a time, so
      // its cursor is nil.
      InfoWireObjects3_var all = Slice<InfoWireObjects3>(m_objects3, 0, m_objects3.size());
      (*objects)[i] = all.in();
      (*cursors)[i] = InfoObjectWireIteratorEx3::_nil();
    }
  }
  // Commits as commitEx3; the first any list answers a long and a wide
  // string, the second stays empty.
  CORBA::Long commitEx4(CORBA::Long version, CORBA::Long option, const InfoWireObjects3& objects,
                        InfoWireObjects3_out committed, PLX::SeqAny_out first, PLX::SeqAny_out second) override {
    // Must come first, as the count put into the any list below is read from the sequence this
    // call creates. m_lock is not held here, because commitEx3 takes it.
    const CORBA::Long result = commitEx3(version, option, objects, committed);
    first = new PLX::SeqAny;
    first->length(2);
    (*first)[0] <<= static_cast<CORBA::Long>(committed->length());
    // The last character lies outside the basic plane and takes a surrogate pair in UTF-16, so the
    // text is 13 units long for 12 characters. Inserting it into the any copies it, and the _var
    // frees this one.
    CORBA::WString_var text = WDup(u"committed \u00e9\U0001F600");
    (*first)[1] <<= text.in();
    // The second result is an empty sequence and not a null pointer, as an out sequence has to be
    // a valid object on return.
    second = new PLX::SeqAny;
    return result;
  }
};

class RuduZadarServant : public RuduZadarBase<POA_PLX::PLXi::RuduZadar> {
 public:
  RuduZadarServant() : RuduZadarBase("RuduZadar") {}
};

}  // namespace

void ActivateRuduZadar(PortableServer::POA_ptr adapter) {
  // The two servants made here are separate objects with their own records and id counters, so
  // what is committed to one is not seen through the other, and both start numbering at 1000.
  ActivateFixed(adapter, "RuduZadar", new RuduZadarServant);
  ActivateFixed(adapter, "RuduZadarEx4", new RuduZadarEx4Servant);
  ActivateStoreRuduZadar(adapter);
}

}  // namespace FakeCmsServer
