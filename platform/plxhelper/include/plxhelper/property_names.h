// Property names and ids.
//
// Every property of a bag is keyed by a numeric id; the process-wide name table
// maps names to ids and back, without regard to case. Ids fall in three ranges:
// - fixed ids (1 .. 0x1DFFFFFF): the names of property_name_list.h; an id of
//   this range without a fixed name is called "#<id>" (decimal), and "#<id>"
//   looks up to that id again;
// - member ids (0x1E000001 .. 0x1EFFFFFF): member n of a member-managed bag is
//   called by its decimal number "n" (no sign, no leading zero, n >= 1);
// - registered ids (0x1F000000 .. 0x1FFFFFFF): any other name (a server's
//   parameter name, say) is given the next free id of this range the first time
//   it is looked up, and keeps it for the life of the process. These ids are
//   local to the process, so the bag text carries such properties by name.
// Ids never reach 0x20000000: the bits 0x20000000 and 0x40000000 qualify ids of
// an object's inner bags. Looking up the empty name gives 0 (no property).
#pragma once

#include "kestrel/swcharstring.h"

namespace Plxlibhelper400 {

#define PLX_PROPERTY(symbol, text, id)                                  \
    inline constexpr const char16_t* WP_##symbol##_W = u"" text;        \
    inline constexpr const char16_t* WP_##symbol##_T = WP_##symbol##_W; \
    inline constexpr const char* WP_##symbol##_A = text;                \
    inline constexpr unsigned int WP_##symbol##_ID = id;
#include "plxhelper/property_name_list.h"
#undef PLX_PROPERTY

inline constexpr unsigned int PLX_PROPID_MEMBER_BASE = 0x1E000000u;
inline constexpr unsigned int PLX_PROPID_MEMBER_MAX = 0x00FFFFFFu;  // highest member number
inline constexpr unsigned int PLX_PROPID_REGISTERED_BASE = 0x1F000000u;
inline constexpr unsigned int PLX_PROPID_LIMIT = 0x20000000u;  // every id is below

// The id of member n (1 .. PLX_PROPID_MEMBER_MAX), and back (0 for other ids).
inline constexpr unsigned int MemberPropertyId(unsigned int n) { return PLX_PROPID_MEMBER_BASE + n; }
inline constexpr unsigned int MemberNumber(unsigned int id) {
    return id > PLX_PROPID_MEMBER_BASE && id <= PLX_PROPID_MEMBER_BASE + PLX_PROPID_MEMBER_MAX
               ? id - PLX_PROPID_MEMBER_BASE
               : 0;
}
inline constexpr bool IsRegisteredPropertyId(unsigned int id) {
    return id >= PLX_PROPID_REGISTERED_BASE && id < PLX_PROPID_LIMIT;
}

// The table's users: every RuduZadar connection initialises once and
// terminates once. The table itself is built on first use and its registered
// names stay for the process, so a bag never outlives the names of its ids.
void InitializeStaticPropertyMap();
void TerminateStaticPropertyMap();
int StaticPropertyMapUsers();

// Name -> id (0 for the empty name; registers an unknown name, see above).
// Raises GenericClientException (PLX_E_NO_RESOURCES) only when the registered
// range is full.
unsigned int LookupPropertyId(const Kestrel400::SWCharString& name);
// Id -> name: the fixed name, "#<id>", the member number, the registered name;
// the empty string for 0 and for ids outside every range.
Kestrel400::SWCharString LookupPropertyName(unsigned int id);
// Whether the name is a fixed name or one registered so far (nothing is registered).
bool isExistingPropName(const Kestrel400::SWCharString& name);
// Whether the id has a fixed entry in the table (not "#<id>").
bool HasFixedPropertyName(unsigned int id);

}  // namespace Plxlibhelper400
