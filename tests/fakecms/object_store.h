// The fake CMS's RuduZadar object store: objects seeded by the test through
// the control interface, queried with the strict query subset of
// query_parser.h, committed to with scripted outcomes, and the source of new
// object ids. Shared by the RuduZadar servants of every generation.
#pragma once

#include <omniORB4/CORBA.h>

#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "fake_control.hh"
#include "names.h"
#include "plxhelper/wire_object.h"

namespace FakeCmsServer {

class ObjectStore {
 public:
  static ObjectStore& Instance();

  void Seed(const std::string& table, const PLX::PLXi::InfoWireObjects3& objects);
  void Clear();
  void SetBatchSize(unsigned long size);
  unsigned long BatchSize();
  void SetCommitAnswers(const FakeCms::CommitAnswers& answers);
  void SetSkew(long countSkew, unsigned long reservationShortfall);
  long CountSkew();
  void SetCursorMode(FakeCms::Control::CursorMode mode);
  FakeCms::Control::CursorMode CursorMode();
  FakeCms::StoreCommits* Commits();
  void Count(const std::string& operation);
  unsigned long Calls(const std::string& operation);

  // The query's records in order (an order row first when it sorts); raises
  // PLX::plx_abuse for a query the store does not understand.
  std::vector<PLX::PLXi::info_wire_ob3> Query(const CORBA::WChar* text);
  // Stores the records unless the scripted outcome says otherwise; answers the
  // objects as stored. Raises plx_abuse for a scripted server error.
  CORBA::Long Commit(const PLX::PLXi::InfoWireObjects3& records, PLX::PLXi::InfoWireObjects3*& answer);
  // count new ids (less the scripted shortfall).
  std::vector<CORBA::ULong> ReserveIds(CORBA::Long count);

 private:
  struct Stored {
    std::string table;
    PLX::PLXi::info_wire_ob3 record;
    Plxlibhelper400::CWireObjectPtr bag;  // null when the text could not be read
  };
  void Put(const std::string& table, const PLX::PLXi::info_wire_ob3& record);

  std::mutex m_lock;
  std::map<CORBA::ULong, Stored> m_objects;
  std::vector<CORBA::ULong> m_order;  // seed order
  unsigned long m_batchSize = 100;
  std::deque<CORBA::Long> m_commitAnswers;
  long m_countSkew = 0;
  FakeCms::Control::CursorMode m_cursorMode = FakeCms::Control::cm_plain;
  unsigned long m_shortfall = 0;
  std::vector<FakeCms::StoreCommit> m_commits;
  std::map<std::string, unsigned long> m_calls;
  CORBA::ULong m_nextId = 5000;
};

// Activates the store's RuduZadar servants ("StoreRuduZadar" ... "StoreRuduZadarEx4").
void ActivateStoreRuduZadar(PortableServer::POA_ptr adapter);

// Wire-form conversions between the two generations' records.
PLX::PLXi::info_wire_ob ToFirstGeneration(const PLX::PLXi::info_wire_ob3& record);

}  // namespace FakeCmsServer
