/*
 * Answers a batch of rights-2 records from a process-wide list of grants. AnswerRights2Requests
 * first reads the whole buffer into Request objects, then takes g_lock and handles them in stream
 * order, passing each to Apply, which changes the list, and to WriteAnswer, which appends a reply
 * for the queries. A query therefore sees what earlier records of the same batch have set or
 * removed. The grants outlive the call, so later batches see them too.
 */
#include "rights2_servant_support.h"

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <vector>

#include "rights/rights2_records.h"
#include "rights/rights2_reply_reader.h"
#include "rights/rights2_stream_writer.h"
#include "script_book.h"

namespace FakeCmsServer {
namespace {

using Kestrel400::SWCharString;
using namespace Rights2Stream;

// One request record as read: its opcode and fields in stream order.
struct Request {
  uint8_t opcode = 0;
  // The order depends on the opcode: id, principal, object for setting or removing one right,
  // limit or role; principal, object for removing all of a kind; object, principal for the
  // security info; the object alone for the explicit lists.
  std::vector<int32_t> ids;   // every u32 field but the scope and the value
  SWCharString objectType;
  uint32_t scope = 0;
  int32_t value = 0;          // the limit's value, or 1/0 for a right granted
};

// A right, limit or role the fake keeps (a role has no kind and no scope).
struct Grant {
  uint8_t kind;  // OpSetRight, OpSetLimit or OpSetRole
  int32_t id, principal, object;
  SWCharString objectType;
  uint32_t scope;
  int32_t value;

  // Leaves out value, so a grant is found again whatever value it holds. That is what lets a
  // second set replace the first and a removal work without knowing the value.
  bool SameAs(const Grant& o) const {
    return kind == o.kind && id == o.id && principal == o.principal && object == o.object &&
           objectType == o.objectType && scope == o.scope;
  }
};

// Guards g_grants. Apply, Forget and Kept do not lock for themselves, so their caller must hold
// it.
std::mutex g_lock;
std::vector<Grant> g_grants;

bool ReadIds(Rights2ReplyReader& in, Request& r, int count) {
  for (int i = 0; i < count; ++i) {
    int32_t id = 0;
    if (!in.ReadI32(id)) return false;
    r.ids.push_back(id);
  }
  return true;
}

// The fields after the opcode, as the client writes them.
bool ReadRequest(Rights2ReplyReader& in, Request& r) {
  switch (r.opcode) {
    case OpSetRight:
    case OpSetLimit:
    case OpRemoveRight:
    case OpRemoveLimit: {
      // These four records share a head of three ids, object type and scope. Only the two set
      // records go on: a limit with its value, a right with a bool. Reading a tail for a removal
      // would eat into the next record.
      if (!ReadIds(in, r, 3) || !in.ReadString(r.objectType) || !in.ReadU32(r.scope)) return false;
      if (r.opcode == OpSetLimit) return in.ReadI32(r.value);
      if (r.opcode != OpSetRight) return true;
      bool granted = false;
      if (!in.ReadBool(granted)) return false;
      r.value = granted ? 1 : 0;
      return true;
    }
    case OpSetRole:
    case OpRemoveRole: {
      // role, object, principal on the stream; kept as role, principal, object
      if (!ReadIds(in, r, 3)) return false;
      // After the swap ids has the same layout as for rights and limits, so Apply can use ids[1]
      // as the principal and ids[2] as the object for all three kinds.
      std::swap(r.ids[1], r.ids[2]);
      return true;
    }
    case OpRemoveRights:
    case OpRemoveRoles:
    case OpRemoveLimits:
    case OpGetSecurityInfoForPrincipal:
      return ReadIds(in, r, 2);
    case OpGetExplicitRights:
    case OpGetExplicitLimits:
    case OpGetExplicitRoles:
    case OpGetKnownRightsAndLimits:
      return ReadIds(in, r, 1);
    case OpGetKnownRoles:
      return true;
    default:
      return false;
  }
}

// True only if the buffer holds at least one record and every record is complete with a known
// opcode. Nothing is applied while reading, so a bad record at the end leaves the grants as they
// were.
bool ReadRequests(const PLX::PLXs::Buffer& buffer, std::vector<Request>& requests) {
  Rights2ReplyReader in(buffer.get_buffer(), buffer.length());
  while (!in.AtEnd()) {
    Request r;
    if (!in.ReadByte(r.opcode) || !ReadRequest(in, r)) return false;
    requests.push_back(std::move(r));
  }
  return !requests.empty();
}

// Drops all grants of one kind that a principal has on an object, whatever their id, object type
// or scope.
void Forget(uint8_t kind, int32_t principal, int32_t object) {
  std::erase_if(g_grants, [&](const Grant& g) { return g.kind == kind && g.principal == principal && g.object == object; });
}

void Apply(const Request& r) {
  // Erases the old entry before adding the new one, so there is at most one grant per identity.
  // Setting the same limit to 10 and then to 20 leaves one entry with 20, now last in the list and
  // so last in replies.
  auto keep = [&](uint8_t kind, int32_t principal, int32_t object) {
    Grant g{kind, r.ids[0], principal, object, r.objectType, r.scope, r.value};
    std::erase_if(g_grants, [&](const Grant& o) { return o.SameAs(g); });
    g_grants.push_back(g);
  };
  // The 0 is only a filler, as SameAs does not look at the value. Removing something that is not
  // kept does nothing.
  auto drop = [&](uint8_t kind) {
    Grant g{kind, r.ids[0], r.ids[1], r.ids[2], r.objectType, r.scope, 0};
    std::erase_if(g_grants, [&](const Grant& o) { return o.SameAs(g); });
  };
  // Removals are looked up under the opcode of the matching set record, because that is the kind a
  // Grant is stored with. Query opcodes fall to the default and change nothing.
  switch (r.opcode) {
    case OpSetRight: keep(OpSetRight, r.ids[1], r.ids[2]); break;
    case OpSetLimit: keep(OpSetLimit, r.ids[1], r.ids[2]); break;
    case OpSetRole: keep(OpSetRole, r.ids[1], r.ids[2]); break;
    case OpRemoveRight: drop(OpSetRight); break;
    case OpRemoveLimit: drop(OpSetLimit); break;
    case OpRemoveRole: drop(OpSetRole); break;
    case OpRemoveRights: Forget(OpSetRight, r.ids[0], r.ids[1]); break;
    case OpRemoveLimits: Forget(OpSetLimit, r.ids[0], r.ids[1]); break;
    case OpRemoveRoles: Forget(OpSetRole, r.ids[0], r.ids[1]); break;
    default: break;
  }
}

// Returns copies in the order they were set. A null principal means the grants of every principal
// on the object.
std::vector<Grant> Kept(uint8_t kind, int32_t object, const int32_t* principal = nullptr) {
  std::vector<Grant> found;
  for (const Grant& g : g_grants)
    if (g.kind == kind && g.object == object && (!principal || g.principal == *principal)) found.push_back(g);
  return found;
}

// The head of a reply list; the type byte is the fake's own choice.
void WriteListHead(Rights2RequestWriter& out, size_t count) {
  out.WriteU32(static_cast<uint32_t>(count));
  // The type byte is written only when items follow; an empty list is just the count 0.
  if (count) out.WriteByte(7);
}

void WriteKnownIds(Rights2RequestWriter& out, std::initializer_list<uint32_t> ids) {
  WriteListHead(out, ids.size());
  for (uint32_t id : ids) {
    out.WriteU32(id);
    out.WriteU32(0);
  }
}

// Each kind has its own field order, and the list count must equal the number of items written, so
// both come from the same Kept result.
void WriteExplicit(Rights2RequestWriter& out, const Request& r) {
  const int32_t object = r.ids[0];
  if (r.opcode == OpGetExplicitRights) {
    out.WriteByte(TagExplicitRights);
    const auto rights = Kept(OpSetRight, object);
    WriteListHead(out, rights.size());
    for (const Grant& g : rights) {
      out.WriteU32(g.id);
      out.WriteString(g.objectType);
      out.WriteU32(g.scope);
      out.WriteU32(g.principal);
      out.WriteString(u"principal");
      out.WriteBool(g.value != 0);
    }
  } else if (r.opcode == OpGetExplicitLimits) {
    out.WriteByte(TagExplicitLimits);
    const auto limits = Kept(OpSetLimit, object);
    WriteListHead(out, limits.size());
    for (const Grant& g : limits) {
      out.WriteU32(g.id);
      out.WriteString(g.objectType);
      out.WriteU32(g.scope);
      // The conversion to unsigned keeps the bits of a negative limit: -1 goes out as 4294967295,
      // which reads back as -1 when taken as a signed 32-bit value.
      out.WriteU32(g.value);
      out.WriteU32(g.principal);
      out.WriteString(u"principal");
    }
  } else {
    out.WriteByte(TagExplicitRoles);
    const auto roles = Kept(OpSetRole, object);
    WriteListHead(out, roles.size());
    for (const Grant& g : roles) {
      out.WriteU32(g.id);
      out.WriteU32(0);
      out.WriteU32(g.principal);
      out.WriteString(u"principal");
    }
  }
}

// A detail list of one item, which the client reads past.
void WriteOneRightDetail(Rights2RequestWriter& out) {
  WriteListHead(out, 1);
  out.WriteU32(1);
  out.WriteU32(2);
  out.WriteString(u"inherited from");
  out.WriteString(u"folder");
  out.WriteU32(3);
  out.WriteU32(4);
}

// Writes three lists one after the other, limits, rights and roles, for one principal on one
// object. A list without grants still writes its zero count, since the next list is found only by
// reading past it.
void WritePrincipalInfo(Rights2RequestWriter& out, const Request& r) {
  const int32_t object = r.ids[0], principal = r.ids[1];
  out.WriteByte(TagSecurityInfoForPrincipal);
  const auto limits = Kept(OpSetLimit, object, &principal);
  WriteListHead(out, limits.size());
  for (const Grant& g : limits) {
    out.WriteU32(g.id);
    out.WriteU32(g.principal);
    out.WriteString(u"limit");
    out.WriteBool(true);
    out.WriteU32(g.value);
    out.WriteU32(0);
    // An empty detail list closes each limit, whereas a right below carries a list of one item and
    // then an empty one.
    WriteListHead(out, 0);
  }
  const auto rights = Kept(OpSetRight, object, &principal);
  WriteListHead(out, rights.size());
  for (const Grant& g : rights) {
    out.WriteU32(g.id);
    out.WriteU32(g.principal);
    out.WriteString(u"right");
    out.WriteString(g.objectType);
    out.WriteU32(g.scope);
    out.WriteBool(true);
    out.WriteBool(false);
    out.WriteBool(g.value != 0);
    WriteOneRightDetail(out);
    WriteListHead(out, 0);
  }
  const auto roles = Kept(OpSetRole, object, &principal);
  WriteListHead(out, roles.size());
  for (const Grant& g : roles) {
    out.WriteU32(0);
    out.WriteU32(g.principal);
    out.WriteString(u"role");
    out.WriteU32(g.id);
    WriteListHead(out, 1);
    out.WriteU32(5);
    out.WriteU32(6);
    out.WriteString(u"granted by");
  }
}

// Only the queries write anything. A batch of nothing but set and remove records gets an empty
// buffer, which differs from the null given for an unreadable request.
void WriteAnswer(Rights2RequestWriter& out, const Request& r) {
  switch (r.opcode) {
    case OpGetExplicitRights:
    case OpGetExplicitLimits:
    case OpGetExplicitRoles:
      WriteExplicit(out, r);
      break;
    case OpGetSecurityInfoForPrincipal:
      WritePrincipalInfo(out, r);
      break;
    case OpGetKnownRightsAndLimits:
      out.WriteByte(TagKnownRightsAndLimits);
      // Two fixed lists, independent of the grants kept and of the id in the request.
      WriteKnownIds(out, {3, 6, 9});
      WriteKnownIds(out, {20, 21});
      break;
    case OpGetKnownRoles:
      out.WriteByte(TagKnownRoles);
      WriteListHead(out, 2);
      for (uint32_t id : {1u, 2u}) {
        out.WriteU32(id);
        out.WriteString(u"role name");
        out.WriteString(u"role description");
        // The second role carries an accented letter, so the reply also holds a string outside
        // ASCII.
        out.WriteString(id == 1 ? SWCharString(u"AR-viewer") : SWCharString(u"AR-r\u00e9dacteur"));
      }
      break;
    default:
      break;
  }
}

// The buffer is allocated here and passes to the caller. Its length has to be set before the copy,
// as the constructor argument only reserves room.
PLX::PLXs::Buffer* ToBuffer(const std::vector<uint8_t>& bytes) {
  auto* out = new PLX::PLXs::Buffer(static_cast<CORBA::ULong>(bytes.size()));
  out->length(static_cast<CORBA::ULong>(bytes.size()));
  std::copy(bytes.begin(), bytes.end(), out->get_buffer());
  return out;
}

}  // namespace

PLX::PLXs::Buffer* AnswerRights2Requests(const PLX::PLXs::Buffer& request) {
  std::vector<Request> requests;
  if (!ReadRequests(request, requests)) return nullptr;
  CORBA::Any scripted;
  const PLX::PLXs::Buffer* reply = nullptr;
  // The extracted pointer still belongs to the Any, which ends with this function, so the reply is
  // copied. A scripted reply returns before Apply, and the records of that request leave no trace
  // in the grants.
  if (ScriptBook::Instance().Value("Rights2", scripted) && (scripted >>= reply)) return new PLX::PLXs::Buffer(*reply);

  std::lock_guard<std::mutex> guard(g_lock);
  std::vector<uint8_t> bytes;
  Rights2RequestWriter out(bytes);
  for (const Request& r : requests) {
    Apply(r);
    WriteAnswer(out, r);
  }
  return ToBuffer(bytes);
}

}  // namespace FakeCmsServer
