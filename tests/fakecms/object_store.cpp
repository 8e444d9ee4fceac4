/*
 * Keeps the fake server's objects in memory and answers queries, commits and id reservations on
 * them. Records enter through Seed or Commit, both of which file them with Put: the record as
 * sent, its property text parsed once into a bag, and its id in an order list. Query parses the
 * text, filters the objects in that order, sorts them if asked and cuts each record down to the
 * selected properties. One mutex guards the shared state, and Put relies on its caller holding it.
 * Requests that cannot be served end in Refuse, which raises PLX::plx_abuse.
 */
#include "object_store.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "broker/wide_string.h"
#include "plxhelper/generic_client_exception.h"
#include "plxhelper/property_names.h"
#include "query_parser.h"

using Kestrel400::SWCharString;
using Plxlibhelper400::CWireObject;
using Plxlibhelper400::CWireObjectPtr;
using Plxlibhelper400::CWireValue;

namespace FakeCmsServer {
namespace {

// Bit in a commit record's options that asks for the object's removal instead of an update.
constexpr CORBA::ULong kDeleteFlag = 0x200000;
// Property ids under which the order row of a sorted query carries its key names and their
// directions.
constexpr unsigned int kPropSortNames = 71;
constexpr unsigned int kPropSortDirections = 74;
// Largest count ReserveIds accepts, itself included; it bounds the vector a single call can make
// the server build.
constexpr CORBA::Long kMaxReservation = 100000;

// Being noreturn lets TableOf end in a call to it without a return value. Callers use code 4 for
// queries, 5 for record text that cannot be read and 6 for reservations; a scripted commit failure
// passes its own number.
[[noreturn]] void Refuse(CORBA::Short code, const std::string& why) {
  PLX::plx_abuse ex;
  ex.errCode = code;
  ex.details = Broker::NewCorbaWString(SWCharString(why).str());
  throw ex;
}

// The table a query names, as the store files it.
std::string TableOf(const std::u16string& name) {
  // The comparison is exact, including case. Both spellings of the system table are filed under
  // one name, so objects seeded with one are found by a query that uses the other.
  if (name == u"CI_INFOOBJECTS") return "CI_INFOOBJECTS";
  if (name == u"CI_SYSTEMOBJECTS" || name == u"CI_SYSTEMOBJS") return "CI_SYSTEMOBJECTS";
  if (name == u"CI_APPOBJECTS") return "CI_APPOBJECTS";
  Refuse(4, "unsupported query: unknown table " + SWCharString(name).toUTF8());
}

bool IsInnerBagName(const std::u16string& name) {
  return SWCharString(name).equalsNoCase(SWCharString(Plxlibhelper400::WP_SI_SCHEDULEINFO_W)) ||
         SWCharString(name).equalsNoCase(SWCharString(Plxlibhelper400::WP_SI_PROCESSINFO_W));
}

// Null and empty text both give an empty bag. Malformed text raises GenericClientException, which
// Put handles by keeping no bag and Commit and ToFirstGeneration turn into a refusal.
CWireObjectPtr Parse(const char* text) {
  CWireObjectPtr bag(new CWireObject(Plxlibhelper400::PLX_URL_VERSION_CURRENT));
  if (text && *text) bag->Set(text);
  return bag;
}

// Takes the bag by non-const reference because the cleanup works on the bag itself before the text
// is made.
std::string Encode(CWireObject& bag) {
  bag.CleanupDirtyProperties();
  return bag.MakeURLA();
}

// A text bag with a delta applied; the text as it was when either cannot be read.
std::string ApplyDeltaText(const char* stored, const char* delta) {
  // No delta means no change: the stored text comes back byte for byte, without a round of parsing
  // and encoding that might write it differently.
  if (!delta || !*delta) return stored ? stored : "";
  CWireObjectPtr bag = Parse(stored);
  bag->ApplyDelta(std::string(delta));
  return Encode(*bag);
}

}  // namespace

// Allocated once and never destroyed, so a servant thread still running during process exit does
// not meet a dead store.
ObjectStore& ObjectStore::Instance() {
  static ObjectStore* store = new ObjectStore;
  return *store;
}

// The caller must hold m_lock; the mutex is not recursive, so locking here would deadlock Seed and
// Commit.
void ObjectStore::Put(const std::string& table, const PLX::PLXi::info_wire_ob3& record) {
  Stored s;
  s.table = table;
  s.record = record;
  try {
    s.bag = Parse(record.propBag.in());
  } catch (const Plxlibhelper400::GenericClientException&) {
    s.bag = nullptr;  // kept and sent as it is
  }
  // Has to come before the assignment below, which creates the map entry. An id put again keeps
  // its first place: putting 7, 9, 7 leaves the order 7, 9.
  if (m_objects.find(record.uid) == m_objects.end()) m_order.push_back(record.uid);
  m_objects[record.uid] = std::move(s);
  // Keeps new ids above every id seen. With m_nextId at 5000, putting id 6000 moves it to 6001,
  // while putting id 10 leaves it at 5000.
  m_nextId = std::max(m_nextId, record.uid + 1);
}

// The table is checked once before the loop, so an unknown table is refused with nothing stored.
void ObjectStore::Seed(const std::string& table, const PLX::PLXi::InfoWireObjects3& objects) {
  std::lock_guard<std::mutex> guard(m_lock);
  const std::string filed = TableOf(SWCharString(table).str());
  for (CORBA::ULong i = 0; i < objects.length(); ++i) Put(filed, objects[i]);
}

// Puts everything back to its starting value except m_nextId, which runs on, so ids handed out
// before a Clear are not handed out again after it.
void ObjectStore::Clear() {
  std::lock_guard<std::mutex> guard(m_lock);
  m_objects.clear();
  m_order.clear();
  m_commitAnswers.clear();
  m_commits.clear();
  m_calls.clear();
  m_countSkew = 0;
  m_shortfall = 0;
  m_batchSize = 100;
  m_cursorMode = FakeCms::Control::cm_plain;
}

// A size of 0 becomes 1, so a reader that steps by the batch size still advances.
void ObjectStore::SetBatchSize(unsigned long size) {
  std::lock_guard<std::mutex> guard(m_lock);
  m_batchSize = std::max(1ul, size);
}

unsigned long ObjectStore::BatchSize() {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_batchSize;
}

// Replaces the answers still waiting rather than adding to them; Commit then takes one from the
// front per call.
void ObjectStore::SetCommitAnswers(const FakeCms::CommitAnswers& answers) {
  std::lock_guard<std::mutex> guard(m_lock);
  m_commitAnswers.assign(answers.get_buffer(), answers.get_buffer() + answers.length());
}

// The shortfall is applied in ReserveIds; the count skew is only kept here and given out by
// CountSkew, without changing what Query returns.
void ObjectStore::SetSkew(long countSkew, unsigned long reservationShortfall) {
  std::lock_guard<std::mutex> guard(m_lock);
  m_countSkew = countSkew;
  m_shortfall = reservationShortfall;
}

long ObjectStore::CountSkew() {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_countSkew;
}

void ObjectStore::SetCursorMode(FakeCms::Control::CursorMode mode) {
  std::lock_guard<std::mutex> guard(m_lock);
  m_cursorMode = mode;
}

FakeCms::Control::CursorMode ObjectStore::CursorMode() {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_cursorMode;
}

// Returns a new sequence that the caller owns, a copy taken under the lock. Commits that were
// scripted to fail are in it as well.
FakeCms::StoreCommits* ObjectStore::Commits() {
  std::lock_guard<std::mutex> guard(m_lock);
  auto* out = new FakeCms::StoreCommits;
  out->length(static_cast<CORBA::ULong>(m_commits.size()));
  for (CORBA::ULong i = 0; i < out->length(); ++i) (*out)[i] = m_commits[i];
  return out;
}

void ObjectStore::Count(const std::string& operation) {
  std::lock_guard<std::mutex> guard(m_lock);
  ++m_calls[operation];
}

unsigned long ObjectStore::Calls(const std::string& operation) {
  std::lock_guard<std::mutex> guard(m_lock);
  // Looked up with find, since operator[] would add a zero entry for an operation that was merely
  // asked about.
  auto it = m_calls.find(operation);
  return it == m_calls.end() ? 0 : it->second;
}

// Parsing and the checks on tables and selected names run before the lock is taken, as they need
// nothing from the store. The records returned are copies, so they stay valid after the lock is
// released.
std::vector<PLX::PLXi::info_wire_ob3> ObjectStore::Query(const CORBA::WChar* text) {
  ParsedQuery q;
  // An empty query (the client's primer) is refused as the CMS refuses it.
  if (Broker::FromCorbaWString(text).empty()) Refuse(0x1E03, "empty query");
  try {
    q = ParseQuery(Broker::FromCorbaWString(text));
  } catch (const QueryError& e) {
    Refuse(4, e.what());
  }
  std::vector<std::string> tables;
  for (const std::u16string& t : q.tables) tables.push_back(TableOf(t));
  for (const std::u16string& name : q.select) {
    const size_t dot = name.find(u'.');
    // Of a dotted name only the part before the first dot is judged: it has to name the schedule
    // or the processing bag.
    if (dot != std::u16string::npos && !IsInnerBagName(name.substr(0, dot)))
      Refuse(4, "unsupported query: unknown bag in " + SWCharString(name).toUTF8());
  }

  std::lock_guard<std::mutex> guard(m_lock);
  // Gives the filter and the sort one way to read a property by name. Id, parent and name come
  // from the record's own fields, so they work even when the bag text could not be read; anything
  // else comes from the bag, and an absent, dotted or unreadable one counts as having no value.
  // The inner function holds a reference to the stored object and must not outlive the lock.
  auto reader = [](const Stored& s) {
    return [&s](const std::u16string& name) -> std::optional<CWireValue> {
      const SWCharString n(name);
      if (n.equalsNoCase(SWCharString(u"SI_ID"))) return CWireValue(static_cast<int32_t>(s.record.uid));
      if (n.equalsNoCase(SWCharString(u"SI_PARENTID"))) return CWireValue(static_cast<int32_t>(s.record.parentId));
      if (n.equalsNoCase(SWCharString(u"SI_NAME")))
        return CWireValue(SWCharString(Broker::FromCorbaWString(s.record.name.in())));
      if (!s.bag || n.find(u'.') != SWCharString::npos) return std::nullopt;
      CWireValue value;
      uint32_t flags = 0;
      if (!s.bag->GetPropW(CWireObject::LookupProperty(n), value, flags)) return std::nullopt;
      return value;
    };
  };

  // Pointers into m_objects; they hold because the lock is kept until the records have been copied
  // out.
  std::vector<const Stored*> found;
  for (CORBA::ULong id : m_order) {
    const Stored& s = m_objects.at(id);
    if (std::find(tables.begin(), tables.end(), s.table) == tables.end()) continue;
    if (q.where && !Matches(*q.where, reader(s))) continue;
    found.push_back(&s);
  }
  if (!q.order.empty()) {
    // Stable, so objects equal in every key stay in the order of m_order.
    std::stable_sort(found.begin(), found.end(), [&](const Stored* a, const Stored* b) {
      for (const QueryOrderKey& key : q.order) {
        const auto va = reader(*a)(key.name);
        const auto vb = reader(*b)(key.name);
        if (va && vb) {
          const int c = Plxlibhelper400::CompareWireValues(*va, *vb);
          if (c != 0) return key.ascending ? c < 0 : c > 0;
        } else if (va || vb) {
          // An object without the value sorts before one that has it when ascending, and after it
          // when descending. If both lack it, the next key decides.
          return key.ascending ? !va : !vb;
        }
      }
      return false;
    });
  }

  std::vector<PLX::PLXi::info_wire_ob3> out;
  out.reserve(found.size() + 1);
  // A sorted query answers this extra row first, with id 0, even if no object matched. Its names
  // list the keys in order and its directions hold 0 for ascending and 1 for descending: sorting
  // by SI_NAME, then SI_ID descending, gives 0 and 1.
  if (!q.order.empty()) {
    CWireObject row(Plxlibhelper400::PLX_URL_VERSION_CURRENT);
    CWireObject directions(Plxlibhelper400::PLX_URL_VERSION_CURRENT);
    PLX::SeqNames names;
    names.length(static_cast<CORBA::ULong>(q.order.size()));
    for (CORBA::ULong i = 0; i < names.length(); ++i) {
      names[i] = Broker::NewCorbaWString(q.order[i].name);
      directions.SetPropLong(CWireObject::LookupProperty(SWCharString(q.order[i].name)), q.order[i].ascending ? 0 : 1);
    }
    CORBA::Any any;
    any <<= names;
    row.SetPropAny(kPropSortNames, any);
    row.SetPropString(kPropSortDirections, SWCharString(Encode(directions)));
    PLX::PLXi::info_wire_ob3 rec;
    // The numeric fields of an IDL struct are not initialised by its constructor, so each one is
    // set.
    rec.uid = 0;
    rec.parentId = 0;
    rec.name = Broker::NewCorbaWString(u"");
    rec.objType = 0;
    rec.options = 0;
    rec.lastTimeStamp = 0;
    rec.propBag = CORBA::string_dup(Encode(row).c_str());
    rec.scheduleInfo = CORBA::string_dup("");
    rec.processingInfo = CORBA::string_dup("");
    out.push_back(rec);
  }
  for (const Stored* s : found) {
    // A record whose text could not be parsed cannot be cut down to the selection, so it goes out
    // whole, as for a select of everything.
    if (q.selectAll || !s->bag) {
      out.push_back(s->record);
      continue;
    }
    PLX::PLXi::info_wire_ob3 rec = s->record;
    CWireObject selected(Plxlibhelper400::PLX_URL_VERSION_CURRENT);
    bool scheduling = false;
    bool processing = false;
    for (const std::u16string& name : q.select) {
      const SWCharString n(name);
      // A dotted name selects its whole inner bag: for "a.b" only "a" is compared, and the
      // record's text for that bag is sent uncut.
      const SWCharString bagName = n.find(u'.') == SWCharString::npos ? n : n.left(n.find(u'.'));
      if (bagName.equalsNoCase(SWCharString(Plxlibhelper400::WP_SI_SCHEDULEINFO_W))) {
        scheduling = true;
      } else if (bagName.equalsNoCase(SWCharString(Plxlibhelper400::WP_SI_PROCESSINFO_W))) {
        processing = true;
      } else {
        selected.UpdateProp(CWireObject::LookupProperty(n), *s->bag);
      }
    }
    // The id is added whether or not it was selected.
    selected.UpdateProp(Plxlibhelper400::WP_SI_ID_ID, *s->bag);
    rec.propBag = CORBA::string_dup(Encode(selected).c_str());
    if (!scheduling) rec.scheduleInfo = CORBA::string_dup("");
    if (!processing) rec.processingInfo = CORBA::string_dup("");
    out.push_back(rec);
  }
  return out;
}

// Takes one scripted outcome per call, or 1 when none is waiting. Outcome 1 stores the records, 0
// returns with nothing stored, and any other value is raised as an error with that code.
CORBA::Long ObjectStore::Commit(const PLX::PLXi::InfoWireObjects3& records, PLX::PLXi::InfoWireObjects3*& answer) {
  std::lock_guard<std::mutex> guard(m_lock);
  CORBA::Long outcome = 1;
  if (!m_commitAnswers.empty()) {
    outcome = m_commitAnswers.front();
    m_commitAnswers.pop_front();
  }
  FakeCms::StoreCommit entry;
  entry.objects = records.length();
  entry.bytes = 0;
  entry.options.length(records.length());
  for (CORBA::ULong i = 0; i < records.length(); ++i) entry.options[i] = records[i].options;
  for (CORBA::ULong i = 0; i < records.length(); ++i)
    entry.bytes += static_cast<CORBA::ULong>(std::strlen(records[i].propBag.in()) +
                                             std::strlen(records[i].scheduleInfo.in()) +
                                             std::strlen(records[i].processingInfo.in()));
  entry.outcome = outcome;
  // Logged before the outcome is acted on, so refused and failed commits show up in Commits too.
  m_commits.push_back(entry);
  // Allocated before the early return, so a caller that gets outcome 0 has an empty sequence and
  // not an unset pointer.
  answer = new PLX::PLXi::InfoWireObjects3;
  if (outcome != 0 && outcome != 1) Refuse(static_cast<CORBA::Short>(outcome), "scripted commit failure");
  if (outcome == 0) return 0;

  std::vector<CORBA::ULong> committed;
  try {
    for (CORBA::ULong i = 0; i < records.length(); ++i) {
      const PLX::PLXi::info_wire_ob3& in = records[i];
      // Id and object must leave both containers together: Query looks up each id of m_order with
      // at(), which throws for a missing one. Deleting an unknown id changes nothing, and a
      // deleted object adds nothing to the answer.
      if (in.options & kDeleteFlag) {
        m_objects.erase(in.uid);
        m_order.erase(std::remove(m_order.begin(), m_order.end(), in.uid), m_order.end());
        continue;
      }
      PLX::PLXi::info_wire_ob3 rec = in;
      // Id 0 marks a new object without an id; in a fresh store the first one gets 5000. A record
      // with an id the store does not know, such as a reserved one, is stored as new under that
      // id.
      if (rec.uid == 0) rec.uid = m_nextId++;
      auto it = m_objects.find(rec.uid);
      std::string table = "CI_INFOOBJECTS";
      if (it != m_objects.end()) {
        // For a known object the three texts are deltas on the stored ones, and the object stays
        // in its table. A new object is filed under CI_INFOOBJECTS, with its text taken as the
        // full bag.
        table = it->second.table;
        rec.propBag = CORBA::string_dup(ApplyDeltaText(it->second.record.propBag.in(), in.propBag.in()).c_str());
        rec.scheduleInfo =
            CORBA::string_dup(ApplyDeltaText(it->second.record.scheduleInfo.in(), in.scheduleInfo.in()).c_str());
        rec.processingInfo =
            CORBA::string_dup(ApplyDeltaText(it->second.record.processingInfo.in(), in.processingInfo.in()).c_str());
      } else {
        rec.propBag = CORBA::string_dup(Encode(*Parse(in.propBag.in())).c_str());
      }
      // For example, options 0x40201 are stored as 0x40200.
      rec.options = in.options & 0x40200u;  // the server's own bits only
      Put(table, rec);
      committed.push_back(rec.uid);
    }
  } catch (const Plxlibhelper400::GenericClientException& e) {
    Refuse(5, std::string("malformed commit record: ") + e.what());
  }
  answer->length(static_cast<CORBA::ULong>(committed.size()));
  // Read back after the loop, so a record committed twice in one call shows its final state in
  // both places.
  for (CORBA::ULong i = 0; i < answer->length(); ++i) (*answer)[i] = m_objects.at(committed[i]).record;
  return 1;
}

std::vector<CORBA::ULong> ObjectStore::ReserveIds(CORBA::Long count) {
  std::lock_guard<std::mutex> guard(m_lock);
  if (count < 0 || count > kMaxReservation) Refuse(6, "id reservation out of range");
  // The shortfall is taken off but never below zero: 10 with a shortfall of 3 gives 7 ids, 2 with
  // the same shortfall gives none.
  const long n = std::max(0L, static_cast<long>(count) - static_cast<long>(m_shortfall));
  std::vector<CORBA::ULong> ids;
  // Uses the same counter as Commit, so a reserved id is not given to a later object that arrives
  // with id 0.
  for (long i = 0; i < n; ++i) ids.push_back(m_nextId++);
  return ids;
}

// The older record carries its three bags as property sequences, so each text is parsed and spread
// out. Put accepts a property text it cannot read; such an object is refused here with code 5.
PLX::PLXi::info_wire_ob ToFirstGeneration(const PLX::PLXi::info_wire_ob3& record) {
  PLX::PLXi::info_wire_ob ob;
  ob.uid = record.uid;
  ob.parentId = record.parentId;
  ob.name = record.name;
  ob.objType = record.objType;
  ob.options = record.options;
  ob.lastTimeStamp = record.lastTimeStamp;
  try {
    Parse(record.propBag.in())->Get(ob.propBag, Plxlibhelper400::ePropOptAll, false);
    Parse(record.scheduleInfo.in())->Get(ob.scheduleInfo, Plxlibhelper400::ePropOptAll, false);
    Parse(record.processingInfo.in())->Get(ob.processingInfo, Plxlibhelper400::ePropOptAll, false);
  } catch (const Plxlibhelper400::GenericClientException& e) {
    Refuse(5, std::string("stored object has no first-generation form: ") + e.what());
  }
  return ob;
}

}  // namespace FakeCmsServer
