// Repository ids and shapes of the wire type codes. The servers compare ids as
// whole strings, so every id, version and prefix must be exactly right.
#include <comrt/comrt.h>  // first, so its S_OK macro meets the wire headers

#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <utility>

#include "names.h"

namespace {

// Checks the generated type codes and names inside the test process, with no server involved.
// Prefixed and Plain build the expected repository ids with and without the DNS-style prefix, so
// each check states which form a type must have. Two tests run through tables of ids, one follows
// member_type and content_type into nested types, one looks at the arms of unions, and the last
// compares flat names and constants with the generated definitions.
std::string Prefixed(const std::string& scoped) {
  return std::string("IDL:") + Wire::kIdlPrefix + "/" + scoped;
}
// For a type outside any module the name follows the colon directly: Plain("Pinger:1.0") gives
// IDL:Pinger:1.0.
std::string Plain(const std::string& scoped) { return "IDL:" + scoped; }

// One row of the id table. An interface has its id in two places, the type code and _PD_repoId,
// and both are held against the same expected text.
struct IdCase {
  const char* what;
  // Borrowed from the generated code's global type codes, so a row does not release it.
  CORBA::TypeCode_ptr tc;
  const char* repo_id;  // _PD_repoId of an interface, null otherwise
  std::string expected;
};

TEST(WireTypeCodes, PrefixIsOneDnsStyleName) {
  std::string prefix = Wire::kIdlPrefix;
  ASSERT_FALSE(prefix.empty());
  EXPECT_NE(prefix.find('.'), std::string::npos);
  // Prefixed puts the slash between prefix and name itself; one inside the prefix would add a
  // level to every prefixed id.
  EXPECT_EQ(prefix.find('/'), std::string::npos);
}

TEST(WireTypeCodes, InterfaceAndExceptionIdsAreExact) {
  // The version is written out in each row because it follows no pattern that could be derived:
  // SessionBatch is 3.0 but SessionBatchEx 1.0, and PluginDistribution, its Ex and its Ver are
  // 3.0, 4.0 and 5.0. A new row needs the version of its own declaration, not that of its base
  // interface.
  const IdCase cases[] = {
      // base module, prefixed
      {"PLXEvent", PLX::_tc_PLXEvent, PLX::PLXEvent::_PD_repoId, Prefixed("PLX/PLXEvent:3.2")},
      {"plx_abuse", PLX::_tc_plx_abuse, nullptr, Prefixed("PLX/plx_abuse:3.2")},
      // logon, session and batch
      {"Logon", PLX::PLXs::_tc_Logon, PLX::PLXs::Logon::_PD_repoId, Plain("PLX/PLXs/Logon:3.0")},
      {"LogonEx", PLX::PLXs::_tc_LogonEx, PLX::PLXs::LogonEx::_PD_repoId, Plain("PLX/PLXs/LogonEx:3.0")},
      {"LogonEx3", PLX::PLXs::_tc_LogonEx3, PLX::PLXs::LogonEx3::_PD_repoId, Plain("PLX/PLXs/LogonEx3:3.0")},
      {"LogonEx4", PLX::PLXs::_tc_LogonEx4, PLX::PLXs::LogonEx4::_PD_repoId, Plain("PLX/PLXs/LogonEx4:3.0")},
      {"Session", PLX::PLXs::_tc_Session, PLX::PLXs::Session::_PD_repoId, Plain("PLX/PLXs/Session:3.0")},
      {"SessionEx", PLX::PLXs::_tc_SessionEx, PLX::PLXs::SessionEx::_PD_repoId, Plain("PLX/PLXs/SessionEx:3.0")},
      {"Batch", PLX::PLXs::_tc_Batch, PLX::PLXs::Batch::_PD_repoId, Plain("PLX/PLXs/Batch:3.0")},
      {"SessionBatch", PLX::PLXs::_tc_SessionBatch, PLX::PLXs::SessionBatch::_PD_repoId, Plain("PLX/PLXs/SessionBatch:3.0")},
      {"SessionBatchEx", PLX::PLXs::_tc_SessionBatchEx, PLX::PLXs::SessionBatchEx::_PD_repoId, Plain("PLX/PLXs/SessionBatchEx:1.0")},
      // server factory, prefixed
      {"TRVNFactory", ImplServ::_tc_TRVNFactory, ImplServ::TRVNFactory::_PD_repoId, Prefixed("ImplServ/TRVNFactory:3.1")},
      {"TRVNFactoryEx", ImplServ::_tc_TRVNFactoryEx, ImplServ::TRVNFactoryEx::_PD_repoId, Prefixed("ImplServ/TRVNFactoryEx:3.1")},
      {"connection_failure", ImplServ::TRVNFactory::_tc_connection_failure, nullptr, Prefixed("ImplServ/TRVNFactory/connection_failure:1.0")},
      {"SeqObjects", ImplServ::TRVNFactory::_tc_SeqObjects, nullptr, Prefixed("ImplServ/TRVNFactory/SeqObjects:1.0")},
      // file transfer
      {"FileSeqReader", PLX::PLXftp::_tc_FileSeqReader, PLX::PLXftp::FileSeqReader::_PD_repoId, Plain("PLX/PLXftp/FileSeqReader:3.0")},
      {"FileSeqReaderEx", PLX::PLXftp::_tc_FileSeqReaderEx, PLX::PLXftp::FileSeqReaderEx::_PD_repoId, Plain("PLX/PLXftp/FileSeqReaderEx:1.0")},
      {"FileSeqWriter", PLX::PLXftp::_tc_FileSeqWriter, PLX::PLXftp::FileSeqWriter::_PD_repoId, Plain("PLX/PLXftp/FileSeqWriter:3.0")},
      {"FileSeqWriterEx", PLX::PLXftp::_tc_FileSeqWriterEx, PLX::PLXftp::FileSeqWriterEx::_PD_repoId, Plain("PLX/PLXftp/FileSeqWriterEx:1.0")},
      {"FileTransfer", PLX::PLXftp::_tc_FileTransfer, PLX::PLXftp::FileTransfer::_PD_repoId, Plain("PLX/PLXftp/FileTransfer:3.0")},
      {"fileseqreader_abuse", PLX::PLXftp::FileSeqReader::_tc_fileseqreader_abuse, nullptr, Plain("PLX/PLXftp/FileSeqReader/fileseqreader_abuse:1.0")},
      {"fileseqwriter_abuse", PLX::PLXftp::FileSeqWriter::_tc_fileseqwriter_abuse, nullptr, Plain("PLX/PLXftp/FileSeqWriter/fileseqwriter_abuse:1.0")},
      {"filetransfer_abuse", PLX::PLXftp::FileTransfer::_tc_filetransfer_abuse, nullptr, Plain("PLX/PLXftp/FileTransfer/filetransfer_abuse:1.0")},
      {"byteStream", PLX::PLXftp::_tc_byteStream, nullptr, Plain("PLX/PLXftp/byteStream:1.0")},
      // administration, prefixed
      {"PLXListener", PLX::PLXa::_tc_PLXListener, PLX::PLXa::PLXListener::_PD_repoId, Prefixed("PLX/PLXa/PLXListener:3.0")},
      {"PLXServiceAdmin", PLX::PLXa::_tc_PLXServiceAdmin, PLX::PLXa::PLXServiceAdmin::_PD_repoId, Prefixed("PLX/PLXa/PLXServiceAdmin:3.0")},
      {"PLXServiceAdminEx", PLX::PLXa::_tc_PLXServiceAdminEx, PLX::PLXa::PLXServiceAdminEx::_PD_repoId, Prefixed("PLX/PLXa/PLXServiceAdminEx:3.0")},
      {"PLXAdministrator", PLX::PLXa::_tc_PLXAdministrator, PLX::PLXa::PLXAdministrator::_PD_repoId, Prefixed("PLX/PLXa/PLXAdministrator:3.0")},
      {"EventStruct", PLX::PLXa::PLXListener::_tc_EventStruct, nullptr, Prefixed("PLX/PLXa/PLXListener/EventStruct:1.0")},
      {"SeqPLXServiceAdmin", PLX::PLXa::_tc_SeqPLXServiceAdmin, nullptr, Prefixed("PLX/PLXa/SeqPLXServiceAdmin:1.0")},
      // keep-alive, top level
      {"Pinger", _tc_Pinger, Pinger::_PD_repoId, Plain("Pinger:1.0")},
      {"PingerEx", _tc_PingerEx, PingerEx::_PD_repoId, Plain("PingerEx:3.0")},
      {"SeqSessionIds", _tc_SeqSessionIds, nullptr, Plain("SeqSessionIds:1.0")},
      // plug-in distribution
      {"PluginListener", PLX::PLXd::_tc_PluginListener, PLX::PLXd::PluginListener::_PD_repoId, Plain("PLX/PLXd/PluginListener:3.0")},
      {"PluginDistribution", PLX::PLXd::_tc_PluginDistribution, PLX::PLXd::PluginDistribution::_PD_repoId, Plain("PLX/PLXd/PluginDistribution:3.0")},
      {"PluginDistributionEx", PLX::PLXd::_tc_PluginDistributionEx, PLX::PLXd::PluginDistributionEx::_PD_repoId, Plain("PLX/PLXd/PluginDistributionEx:4.0")},
      {"PluginDistributionVer", PLX::PLXd::_tc_PluginDistributionVer, PLX::PLXd::PluginDistributionVer::_PD_repoId, Plain("PLX/PLXd/PluginDistributionVer:5.0")},
      {"plugin_category", PLX::PLXd::PluginDistribution::_tc_plugin_category, nullptr, Plain("PLX/PLXd/PluginDistribution/plugin_category:1.0")},
      {"Platform", PLX::PLXd::PluginDistributionEx::_tc_Platform, nullptr, Plain("PLX/PLXd/PluginDistributionEx/Platform:1.0")},
      // RuduZadar
      {"InfoCollectionListener", PLX::PLXi::_tc_InfoCollectionListener, PLX::PLXi::InfoCollectionListener::_PD_repoId, Plain("PLX/PLXi/InfoCollectionListener:3.0")},
      {"RuduZadar", PLX::PLXi::_tc_RuduZadar, PLX::PLXi::RuduZadar::_PD_repoId, Plain("PLX/PLXi/RuduZadar:3.0")},
      {"InfoObjectWireIterator", PLX::PLXi::_tc_InfoObjectWireIterator, PLX::PLXi::InfoObjectWireIterator::_PD_repoId, Plain("PLX/PLXi/InfoObjectWireIterator:1.0")},
      {"InfoObjectWireIteratorEx3", PLX::PLXi::_tc_InfoObjectWireIteratorEx3, PLX::PLXi::InfoObjectWireIteratorEx3::_PD_repoId, Plain("PLX/PLXi/InfoObjectWireIteratorEx3:1.0")},
      {"RuduZadarEx", PLX::PLXi::_tc_RuduZadarEx, PLX::PLXi::RuduZadarEx::_PD_repoId, Plain("PLX/PLXi/RuduZadarEx:3.0")},
      {"RuduZadarEx2", PLX::PLXi::_tc_RuduZadarEx2, PLX::PLXi::RuduZadarEx2::_PD_repoId, Plain("PLX/PLXi/RuduZadarEx2:3.0")},
      {"RuduZadarEx3", PLX::PLXi::_tc_RuduZadarEx3, PLX::PLXi::RuduZadarEx3::_PD_repoId, Plain("PLX/PLXi/RuduZadarEx3:3.0")},
      {"RuduZadarEx4", PLX::PLXi::_tc_RuduZadarEx4, PLX::PLXi::RuduZadarEx4::_PD_repoId, Plain("PLX/PLXi/RuduZadarEx4:4.0")},
      {"BatchError", PLX::PLXi::RuduZadar::_tc_BatchError, nullptr, Plain("PLX/PLXi/RuduZadar/BatchError:1.0")},
      {"_ObjectID_Ex", PLX::PLXi::_tc_ObjectID_Ex, nullptr, Plain("PLX/PLXi/_ObjectID_Ex:1.0")},
      {"ObjectIDEx", PLX::PLXi::_tc_ObjectIDEx, nullptr, Plain("PLX/PLXi/ObjectIDEx:1.0")},
      // file stores
      {"PLXfs FileStore", PLX::PLXfs::_tc_FileStore, PLX::PLXfs::FileStore::_PD_repoId, Plain("PLX/PLXfs/FileStore:3.0")},
      {"PLXfs FileStoreEx", PLX::PLXfs::_tc_FileStoreEx, PLX::PLXfs::FileStoreEx::_PD_repoId, Plain("PLX/PLXfs/FileStoreEx:3.0")},
      {"TRVNfs FileStore", TRVN::TRVNfs::_tc_FileStore, TRVN::TRVNfs::FileStore::_PD_repoId, Plain("TRVN/TRVNfs/FileStore:3.0")},
      {"TRVNfs FileStoreEx", TRVN::TRVNfs::_tc_FileStoreEx, TRVN::TRVNfs::FileStoreEx::_PD_repoId, Plain("TRVN/TRVNfs/FileStoreEx:3.0")},
      {"Int64sWire", PLX::PLXfs::_tc_Int64sWire, nullptr, Plain("PLX/PLXfs/Int64sWire:1.0")},
  };
  for (const IdCase& c : cases) {
    // Names the row in a failure message. A failed EXPECT does not end the loop, so one run
    // reports every wrong id.
    SCOPED_TRACE(c.what);
    // One side is a std::string, so the characters are compared and not two pointers.
    EXPECT_EQ(c.expected, c.tc->id());
    // Rows for exceptions, structs, sequences and enums carry null here, and comparing a
    // std::string with a null char pointer is undefined.
    if (c.repo_id) {
      EXPECT_EQ(c.expected, c.repo_id);
    }
  }
}

// Every named type of the base module is prefixed.
TEST(WireTypeCodes, BaseModuleTypesArePrefixed) {
  // Only types with version 1.0 belong in this table, because the loop appends that version
  // itself. PLXEvent and plx_abuse come from the same module but are 3.2, so they are in the table
  // of the test above.
  const std::pair<CORBA::TypeCode_ptr, const char*> cases[] = {
      {PLX::_tc_err_num, "err_num"},         {PLX::_tc_err_msgid, "err_msgid"},
      {PLX::_tc_hQUERY, "hQUERY"},           {PLX::_tc_hREQUEST, "hREQUEST"},
      {PLX::_tc_abort_reason, "abort_reason"}, {PLX::_tc_abort_reason_TYPE, "abort_reason_TYPE"},
      {PLX::_tc_severity, "severity"},       {PLX::_tc_severity_TYPE, "severity_TYPE"},
      {PLX::_tc_message_type, "message_type"}, {PLX::_tc_nameValuePair, "nameValuePair"},
      {PLX::_tc_nameValuePair_TYPE, "nameValuePair_TYPE"}, {PLX::_tc_property, "property"},
      {PLX::_tc_property_TYPE, "property_TYPE"}, {PLX::_tc_dateTime, "dateTime"},
      {PLX::_tc_dateTime_TYPE, "dateTime_TYPE"}, {PLX::_tc_message_id, "message_id"},
      {PLX::_tc_message_union, "message_union"}, {PLX::_tc_SeqNames, "SeqNames"},
      {PLX::_tc_SeqTypeCode, "SeqTypeCode"}, {PLX::_tc_SeqAny, "SeqAny"},
      {PLX::_tc_SeqNVPair, "SeqNVPair"},     {PLX::_tc_SeqProperty, "SeqProperty"},
      {PLX::_tc_SeqOctet, "SeqOctet"},       {PLX::_tc_SeqAnsiStrings, "SeqAnsiStrings"},
      {PLX::_tc_MessageSeq, "MessageSeq"},
  };
  for (const auto& [tc, name] : cases) {
    SCOPED_TRACE(name);
    // Both name and ":1.0" are char pointers, so the std::string around the first part is what
    // makes + join them. For err_num the result ends in PLX/err_num:1.0.
    EXPECT_EQ(Prefixed(std::string("PLX/") + name + ":1.0"), tc->id());
  }
}

// Members and elements declared through a typedef carry the alias type code,
// with the id of the module that declares the alias.
TEST(WireTypeCodes, AliasesSitWhereTheTypedefsAre) {
  // connection_failure: errNum and severity through the base module's aliases
  CORBA::TypeCode_ptr cf = ImplServ::TRVNFactory::_tc_connection_failure;
  // An ASSERT, because member_type raises an exception for an index past the end, which would hide
  // the real cause.
  ASSERT_EQ(3u, cf->member_count());
  // The kind is checked before the id: if the typedef had been resolved, the member would be a
  // bare number type, and id() raises BadKind for those.
  EXPECT_EQ(CORBA::tk_alias, cf->member_type(0)->kind());
  EXPECT_EQ(Prefixed("PLX/err_num:1.0"), cf->member_type(0)->id());
  EXPECT_EQ(Prefixed("PLX/severity_TYPE:1.0"), cf->member_type(1)->id());
  // A wide string declared without a typedef has no repository id, so its kind is all there is to
  // compare.
  EXPECT_EQ(CORBA::tk_wstring, cf->member_type(2)->kind());

  // the file-transfer exceptions use their own module's severity
  CORBA::TypeCode_ptr fr = PLX::PLXftp::FileSeqReader::_tc_fileseqreader_abuse;
  EXPECT_EQ(Prefixed("PLX/err_num:1.0"), fr->member_type(0)->id());
  // The same type name as in connection_failure but another id, since this module declares its own
  // severity_TYPE and has no prefix. The error number still comes from the base module, so one
  // exception mixes prefixed and plain ids, and neither form can be assumed from the enclosing
  // type.
  EXPECT_EQ(Plain("PLX/PLXftp/severity_TYPE:1.0"), fr->member_type(1)->id());

  // byteStream is an alias around the prefixed alias SeqOctet
  CORBA::TypeCode_var inner = PLX::PLXftp::_tc_byteStream->content_type();
  // content_type removes one layer only, so it stops at the alias SeqOctet and does not go through
  // to the sequence of octets behind it.
  EXPECT_EQ(Prefixed("PLX/SeqOctet:1.0"), inner->id());

  // bare unsigned long ids, but the UID alias inside _ObjectID_Ex
  CORBA::TypeCode_var ids = PLX::PLXi::_tc_InfoWireObjectIDs->content_type();
  // The second of two steps: the first content_type took off the alias InfoWireObjectIDs and left
  // the sequence, this one gives the type of its elements.
  CORBA::TypeCode_var id_elem = ids->content_type();
  EXPECT_EQ(CORBA::tk_ulong, id_elem->kind());
  CORBA::TypeCode_var oid = PLX::PLXi::_tc_ObjectID_Ex->member_type(0);
  EXPECT_EQ(Plain("PLX/PLXi/UID:1.0"), oid->id());

  // the explicit-rights element lists are anonymous sequences
  CORBA::TypeCode_var elements =
      PLX::PLXs::Batch::_tc_AdmLoadCacheExplicitBoolOutStruct->member_type(0);
  // The kind would be tk_alias if the member had been declared through a named sequence type, and
  // the type code would then carry an extra id.
  EXPECT_EQ(CORBA::tk_sequence, elements->kind());

  // the service-admin references in events and lists carry the 3.0 id
  CORBA::TypeCode_var sa = PLX::PLXa::PLXListener::_tc_EventStruct->member_type(0);
  // The type code of a reference holds the id of its interface, version included. It must equal
  // the id in the interface's own row of the table above, also where the interface is merely
  // mentioned.
  EXPECT_EQ(Prefixed("PLX/PLXa/PLXServiceAdmin:3.0"), sa->id());
  CORBA::TypeCode_var seq = PLX::PLXa::_tc_SeqPLXServiceAdmin->content_type();
  CORBA::TypeCode_var seq_elem = seq->content_type();
  EXPECT_EQ(Prefixed("PLX/PLXa/PLXServiceAdmin:3.0"), seq_elem->id());

  // a sequence of plain references has the standard object type's elements
  CORBA::TypeCode_var objects = ImplServ::TRVNFactory::_tc_SeqObjects->content_type();
  CORBA::TypeCode_var object = objects->content_type();
  EXPECT_EQ(CORBA::tk_objref, object->kind());
  // The kind tk_objref fits a reference to any interface, so the id has to tell that this is the
  // general one. Both sides are char pointers here, and EXPECT_EQ would compare their addresses.
  EXPECT_STREQ("IDL:omg.org/CORBA/Object:1.0", object->id());

  // the wire object bags are the prefixed SeqProperty alias
  CORBA::TypeCode_var bag = PLX::PLXi::_tc_info_wire_ob->member_type(6);
  // Members count from zero, so this is the seventh. The same position is a property list in
  // info_wire_ob but a narrow string in info_wire_ob3, and code that reads one cannot be reused
  // for the other.
  EXPECT_EQ(Prefixed("PLX/SeqProperty:1.0"), bag->id());
  CORBA::TypeCode_var bag3 = PLX::PLXi::_tc_info_wire_ob3->member_type(6);
  EXPECT_EQ(CORBA::tk_string, bag3->kind());
}

// No union has a default arm. omniORB keeps "no default" as -2 in its own type
// codes (and writes it so), where CORBA says -1; either way no arm is the
// default.
TEST(WireTypeCodes, UnionsHaveNoDefaultArm) {
  // The numbers are what member_count gives. CORBA counts one member for each case label of a
  // union, so an arm with two labels would count twice.
  const std::pair<CORBA::TypeCode_ptr, CORBA::ULong> cases[] = {
      {PLX::_tc_message_union, 2},
      {PLX::PLXs::Batch::_tc_BatchInChunk, 15},
      {PLX::PLXs::Batch::_tc_BatchOutChunk, 14},
  };
  for (const auto& [tc, arms] : cases) {
    SCOPED_TRACE(tc->id());
    EXPECT_EQ(arms, tc->member_count());
    // A default arm would give its index, which is 0 or more.
    EXPECT_LT(tc->default_index(), 0);
  }
}

TEST(WireNames, FlatNamesNameTheGeneratedDefinitions) {
  // The static_asserts stop the build when a flat name points elsewhere. They ask for the
  // identical type, not a convertible one, so a reference or exception under either name can be
  // used and caught as the other.
  static_assert(std::is_same_v<PLX_PLXs_Logon, PLX::PLXs::Logon>);
  static_assert(std::is_same_v<PLX_plx_abuse, PLX::plx_abuse>);
  // Nested types are reached through the flat name of their interface, with no flat name of their
  // own.
  static_assert(std::is_same_v<PLX_PLXs_Batch::BatchInChunk, PLX::PLXs::Batch::BatchInChunk>);
  static_assert(std::is_same_v<ImplServ_TRVNFactory::connection_failure,
                               ImplServ::TRVNFactory::connection_failure>);
  // The double underscore is right: one joins the parts, the other belongs to the type's name. The
  // generated C++ type is spelled without that leading underscore, while the repository id in the
  // table above keeps it.
  static_assert(std::is_same_v<PLX_PLXi__ObjectID_Ex, PLX::PLXi::ObjectID_Ex>);
  // Two flat names for one type, so a logon buffer can be passed wherever the base module's octet
  // sequence is wanted.
  static_assert(std::is_same_v<PLX_PLXs_Buffer, PLX_SeqOctet>);
  // The values are pinned as numbers because a status travels as a number: a renumbered constant
  // would still compile everywhere but misread the server's answers.
  EXPECT_EQ(0u, PLX_PLXs_S_OK);
  EXPECT_EQ(6u, PLX_PLXs_S_BATCHED);
  EXPECT_EQ(0x2907, PLX_PLXs_ERR_SESSION_DENIED);
  EXPECT_EQ(0x2919, PLX_PLXs_ERR_SESSION_2919);
  // the COM runtime's macro is back after the wire headers
  EXPECT_EQ(0, S_OK);
}

}  // namespace
