// Flat names of the platform's IDL definitions: the scoped name joined with
// underscores (PLX_PLXs_Logon for PLX::PLXs::Logon, PLX_plx_abuse for
// PLX::plx_abuse). Types declared inside an interface stay nested in its
// class (PLX_PLXs_Batch::BatchInChunk, ImplServ_TRVNFactory::connection_failure);
// top-level definitions (Pinger, PingerEx, SeqSessionIds) keep their names.
#pragma once

// The session module declares a status constant named S_OK, which the COM
// runtime's headers define as a macro; keep the macro out of the generated
// headers and the aliases below.
#pragma push_macro("S_OK")
#undef S_OK

#include <omniORB4/CORBA.h>

#include "idl_prefix.h"
#include "plx.hh"
#include "plx_s.hh"
#include "impl_serv.hh"
#include "plx_ftp.hh"
#include "plx_a.hh"
#include "pinger.hh"
#include "plx_d.hh"
#include "plx_i.hh"
#include "plx_fs.hh"
#include "trvn_fs.hh"

// PLX
using PLX_err_num = PLX::err_num;
using PLX_err_num_out = PLX::err_num_out;
using PLX_err_msgid = PLX::err_msgid;
using PLX_err_msgid_out = PLX::err_msgid_out;
using PLX_hQUERY = PLX::hQUERY;
using PLX_hQUERY_out = PLX::hQUERY_out;
using PLX_hREQUEST = PLX::hREQUEST;
using PLX_hREQUEST_out = PLX::hREQUEST_out;
using PLX_abort_reason = PLX::abort_reason;
using PLX_abort_reason_out = PLX::abort_reason_out;
using PLX_abort_reason_TYPE = PLX::abort_reason_TYPE;
using PLX_abort_reason_TYPE_out = PLX::abort_reason_TYPE_out;
using PLX_severity = PLX::severity;
using PLX_severity_out = PLX::severity_out;
using PLX_severity_TYPE = PLX::severity_TYPE;
using PLX_severity_TYPE_out = PLX::severity_TYPE_out;
using PLX_message_type = PLX::message_type;
using PLX_message_type_out = PLX::message_type_out;
using PLX_nameValuePair = PLX::nameValuePair;
using PLX_nameValuePair_var = PLX::nameValuePair_var;
using PLX_nameValuePair_out = PLX::nameValuePair_out;
using PLX_nameValuePair_TYPE = PLX::nameValuePair_TYPE;
using PLX_nameValuePair_TYPE_var = PLX::nameValuePair_TYPE_var;
using PLX_nameValuePair_TYPE_out = PLX::nameValuePair_TYPE_out;
using PLX_property = PLX::property;
using PLX_property_var = PLX::property_var;
using PLX_property_out = PLX::property_out;
using PLX_property_TYPE = PLX::property_TYPE;
using PLX_property_TYPE_var = PLX::property_TYPE_var;
using PLX_property_TYPE_out = PLX::property_TYPE_out;
using PLX_dateTime = PLX::dateTime;
using PLX_dateTime_var = PLX::dateTime_var;
using PLX_dateTime_out = PLX::dateTime_out;
using PLX_dateTime_TYPE = PLX::dateTime_TYPE;
using PLX_dateTime_TYPE_var = PLX::dateTime_TYPE_var;
using PLX_dateTime_TYPE_out = PLX::dateTime_TYPE_out;
using PLX_message_id = PLX::message_id;
using PLX_message_id_var = PLX::message_id_var;
using PLX_message_id_out = PLX::message_id_out;
using PLX_message_union = PLX::message_union;
using PLX_message_union_var = PLX::message_union_var;
using PLX_message_union_out = PLX::message_union_out;
using PLX_SeqNames = PLX::SeqNames;
using PLX_SeqNames_var = PLX::SeqNames_var;
using PLX_SeqNames_out = PLX::SeqNames_out;
using PLX_SeqTypeCode = PLX::SeqTypeCode;
using PLX_SeqTypeCode_var = PLX::SeqTypeCode_var;
using PLX_SeqTypeCode_out = PLX::SeqTypeCode_out;
using PLX_SeqAny = PLX::SeqAny;
using PLX_SeqAny_var = PLX::SeqAny_var;
using PLX_SeqAny_out = PLX::SeqAny_out;
using PLX_SeqNVPair = PLX::SeqNVPair;
using PLX_SeqNVPair_var = PLX::SeqNVPair_var;
using PLX_SeqNVPair_out = PLX::SeqNVPair_out;
using PLX_SeqProperty = PLX::SeqProperty;
using PLX_SeqProperty_var = PLX::SeqProperty_var;
using PLX_SeqProperty_out = PLX::SeqProperty_out;
using PLX_SeqOctet = PLX::SeqOctet;
using PLX_SeqOctet_var = PLX::SeqOctet_var;
using PLX_SeqOctet_out = PLX::SeqOctet_out;
using PLX_SeqAnsiStrings = PLX::SeqAnsiStrings;
using PLX_SeqAnsiStrings_var = PLX::SeqAnsiStrings_var;
using PLX_SeqAnsiStrings_out = PLX::SeqAnsiStrings_out;
using PLX_MessageSeq = PLX::MessageSeq;
using PLX_MessageSeq_var = PLX::MessageSeq_var;
using PLX_MessageSeq_out = PLX::MessageSeq_out;
using PLX_plx_abuse = PLX::plx_abuse;
using PLX_PLXEvent = PLX::PLXEvent;
using PLX_PLXEvent_ptr = PLX::PLXEvent_ptr;
using PLX_PLXEvent_var = PLX::PLXEvent_var;

// PLX::PLXs
using PLX_PLXs_STATUS = PLX::PLXs::STATUS;
using PLX_PLXs_STATUS_out = PLX::PLXs::STATUS_out;
using PLX_PLXs_ERRCODE = PLX::PLXs::ERRCODE;
using PLX_PLXs_ERRCODE_out = PLX::PLXs::ERRCODE_out;
using PLX_PLXs_Buffer = PLX::PLXs::Buffer;
using PLX_PLXs_Buffer_var = PLX::PLXs::Buffer_var;
using PLX_PLXs_Buffer_out = PLX::PLXs::Buffer_out;
using PLX_PLXs_RIGHT = PLX::PLXs::RIGHT;
using PLX_PLXs_RIGHT_out = PLX::PLXs::RIGHT_out;
using PLX_PLXs_Logon = PLX::PLXs::Logon;
using PLX_PLXs_Logon_ptr = PLX::PLXs::Logon_ptr;
using PLX_PLXs_Logon_var = PLX::PLXs::Logon_var;
using PLX_PLXs_LogonEx = PLX::PLXs::LogonEx;
using PLX_PLXs_LogonEx_ptr = PLX::PLXs::LogonEx_ptr;
using PLX_PLXs_LogonEx_var = PLX::PLXs::LogonEx_var;
using PLX_PLXs_LogonEx3 = PLX::PLXs::LogonEx3;
using PLX_PLXs_LogonEx3_ptr = PLX::PLXs::LogonEx3_ptr;
using PLX_PLXs_LogonEx3_var = PLX::PLXs::LogonEx3_var;
using PLX_PLXs_LogonEx4 = PLX::PLXs::LogonEx4;
using PLX_PLXs_LogonEx4_ptr = PLX::PLXs::LogonEx4_ptr;
using PLX_PLXs_LogonEx4_var = PLX::PLXs::LogonEx4_var;
using PLX_PLXs_Session = PLX::PLXs::Session;
using PLX_PLXs_Session_ptr = PLX::PLXs::Session_ptr;
using PLX_PLXs_Session_var = PLX::PLXs::Session_var;
using PLX_PLXs_SessionEx = PLX::PLXs::SessionEx;
using PLX_PLXs_SessionEx_ptr = PLX::PLXs::SessionEx_ptr;
using PLX_PLXs_SessionEx_var = PLX::PLXs::SessionEx_var;
using PLX_PLXs_Batch = PLX::PLXs::Batch;
using PLX_PLXs_Batch_ptr = PLX::PLXs::Batch_ptr;
using PLX_PLXs_Batch_var = PLX::PLXs::Batch_var;
using PLX_PLXs_SessionBatch = PLX::PLXs::SessionBatch;
using PLX_PLXs_SessionBatch_ptr = PLX::PLXs::SessionBatch_ptr;
using PLX_PLXs_SessionBatch_var = PLX::PLXs::SessionBatch_var;
using PLX_PLXs_SessionBatchEx = PLX::PLXs::SessionBatchEx;
using PLX_PLXs_SessionBatchEx_ptr = PLX::PLXs::SessionBatchEx_ptr;
using PLX_PLXs_SessionBatchEx_var = PLX::PLXs::SessionBatchEx_var;

// ImplServ
using ImplServ_TRVNFactory = ImplServ::TRVNFactory;
using ImplServ_TRVNFactory_ptr = ImplServ::TRVNFactory_ptr;
using ImplServ_TRVNFactory_var = ImplServ::TRVNFactory_var;
using ImplServ_TRVNFactoryEx = ImplServ::TRVNFactoryEx;
using ImplServ_TRVNFactoryEx_ptr = ImplServ::TRVNFactoryEx_ptr;
using ImplServ_TRVNFactoryEx_var = ImplServ::TRVNFactoryEx_var;

// PLX::PLXftp
using PLX_PLXftp_severity = PLX::PLXftp::severity;
using PLX_PLXftp_severity_out = PLX::PLXftp::severity_out;
using PLX_PLXftp_severity_TYPE = PLX::PLXftp::severity_TYPE;
using PLX_PLXftp_severity_TYPE_out = PLX::PLXftp::severity_TYPE_out;
using PLX_PLXftp_file_write_mode = PLX::PLXftp::file_write_mode;
using PLX_PLXftp_file_write_mode_out = PLX::PLXftp::file_write_mode_out;
using PLX_PLXftp_file_write_mode_TYPE = PLX::PLXftp::file_write_mode_TYPE;
using PLX_PLXftp_file_write_mode_TYPE_out = PLX::PLXftp::file_write_mode_TYPE_out;
using PLX_PLXftp_byteStream = PLX::PLXftp::byteStream;
using PLX_PLXftp_byteStream_var = PLX::PLXftp::byteStream_var;
using PLX_PLXftp_byteStream_out = PLX::PLXftp::byteStream_out;
using PLX_PLXftp_FileSeqReader = PLX::PLXftp::FileSeqReader;
using PLX_PLXftp_FileSeqReader_ptr = PLX::PLXftp::FileSeqReader_ptr;
using PLX_PLXftp_FileSeqReader_var = PLX::PLXftp::FileSeqReader_var;
using PLX_PLXftp_FileSeqReaderEx = PLX::PLXftp::FileSeqReaderEx;
using PLX_PLXftp_FileSeqReaderEx_ptr = PLX::PLXftp::FileSeqReaderEx_ptr;
using PLX_PLXftp_FileSeqReaderEx_var = PLX::PLXftp::FileSeqReaderEx_var;
using PLX_PLXftp_FileSeqWriter = PLX::PLXftp::FileSeqWriter;
using PLX_PLXftp_FileSeqWriter_ptr = PLX::PLXftp::FileSeqWriter_ptr;
using PLX_PLXftp_FileSeqWriter_var = PLX::PLXftp::FileSeqWriter_var;
using PLX_PLXftp_FileSeqWriterEx = PLX::PLXftp::FileSeqWriterEx;
using PLX_PLXftp_FileSeqWriterEx_ptr = PLX::PLXftp::FileSeqWriterEx_ptr;
using PLX_PLXftp_FileSeqWriterEx_var = PLX::PLXftp::FileSeqWriterEx_var;
using PLX_PLXftp_FileTransfer = PLX::PLXftp::FileTransfer;
using PLX_PLXftp_FileTransfer_ptr = PLX::PLXftp::FileTransfer_ptr;
using PLX_PLXftp_FileTransfer_var = PLX::PLXftp::FileTransfer_var;

// PLX::PLXa
using PLX_PLXa_PLXListener = PLX::PLXa::PLXListener;
using PLX_PLXa_PLXListener_ptr = PLX::PLXa::PLXListener_ptr;
using PLX_PLXa_PLXListener_var = PLX::PLXa::PLXListener_var;
using PLX_PLXa_PLXServiceAdmin = PLX::PLXa::PLXServiceAdmin;
using PLX_PLXa_PLXServiceAdmin_ptr = PLX::PLXa::PLXServiceAdmin_ptr;
using PLX_PLXa_PLXServiceAdmin_var = PLX::PLXa::PLXServiceAdmin_var;
using PLX_PLXa_PLXServiceAdminEx = PLX::PLXa::PLXServiceAdminEx;
using PLX_PLXa_PLXServiceAdminEx_ptr = PLX::PLXa::PLXServiceAdminEx_ptr;
using PLX_PLXa_PLXServiceAdminEx_var = PLX::PLXa::PLXServiceAdminEx_var;
using PLX_PLXa_SeqPLXServiceAdmin = PLX::PLXa::SeqPLXServiceAdmin;
using PLX_PLXa_SeqPLXServiceAdmin_var = PLX::PLXa::SeqPLXServiceAdmin_var;
using PLX_PLXa_SeqPLXServiceAdmin_out = PLX::PLXa::SeqPLXServiceAdmin_out;
using PLX_PLXa_PLXAdministrator = PLX::PLXa::PLXAdministrator;
using PLX_PLXa_PLXAdministrator_ptr = PLX::PLXa::PLXAdministrator_ptr;
using PLX_PLXa_PLXAdministrator_var = PLX::PLXa::PLXAdministrator_var;

// PLX::PLXd
using PLX_PLXd_PluginListener = PLX::PLXd::PluginListener;
using PLX_PLXd_PluginListener_ptr = PLX::PLXd::PluginListener_ptr;
using PLX_PLXd_PluginListener_var = PLX::PLXd::PluginListener_var;
using PLX_PLXd_PluginDistribution = PLX::PLXd::PluginDistribution;
using PLX_PLXd_PluginDistribution_ptr = PLX::PLXd::PluginDistribution_ptr;
using PLX_PLXd_PluginDistribution_var = PLX::PLXd::PluginDistribution_var;
using PLX_PLXd_PluginDistributionEx = PLX::PLXd::PluginDistributionEx;
using PLX_PLXd_PluginDistributionEx_ptr = PLX::PLXd::PluginDistributionEx_ptr;
using PLX_PLXd_PluginDistributionEx_var = PLX::PLXd::PluginDistributionEx_var;
using PLX_PLXd_PluginDistributionVer = PLX::PLXd::PluginDistributionVer;
using PLX_PLXd_PluginDistributionVer_ptr = PLX::PLXd::PluginDistributionVer_ptr;
using PLX_PLXd_PluginDistributionVer_var = PLX::PLXd::PluginDistributionVer_var;

// PLX::PLXi
using PLX_PLXi_UID = PLX::PLXi::UID;
using PLX_PLXi_UID_out = PLX::PLXi::UID_out;
using PLX_PLXi_info_wire_ob = PLX::PLXi::info_wire_ob;
using PLX_PLXi_info_wire_ob_var = PLX::PLXi::info_wire_ob_var;
using PLX_PLXi_info_wire_ob_out = PLX::PLXi::info_wire_ob_out;
using PLX_PLXi_info_wire_ob_TYPE = PLX::PLXi::info_wire_ob_TYPE;
using PLX_PLXi_info_wire_ob_TYPE_var = PLX::PLXi::info_wire_ob_TYPE_var;
using PLX_PLXi_info_wire_ob_TYPE_out = PLX::PLXi::info_wire_ob_TYPE_out;
using PLX_PLXi_InfoWireObjects = PLX::PLXi::InfoWireObjects;
using PLX_PLXi_InfoWireObjects_var = PLX::PLXi::InfoWireObjects_var;
using PLX_PLXi_InfoWireObjects_out = PLX::PLXi::InfoWireObjects_out;
using PLX_PLXi_info_wire_ob3 = PLX::PLXi::info_wire_ob3;
using PLX_PLXi_info_wire_ob3_var = PLX::PLXi::info_wire_ob3_var;
using PLX_PLXi_info_wire_ob3_out = PLX::PLXi::info_wire_ob3_out;
using PLX_PLXi_info_wire_ob3_TYPE = PLX::PLXi::info_wire_ob3_TYPE;
using PLX_PLXi_info_wire_ob3_TYPE_var = PLX::PLXi::info_wire_ob3_TYPE_var;
using PLX_PLXi_info_wire_ob3_TYPE_out = PLX::PLXi::info_wire_ob3_TYPE_out;
using PLX_PLXi_InfoWireObjects3 = PLX::PLXi::InfoWireObjects3;
using PLX_PLXi_InfoWireObjects3_var = PLX::PLXi::InfoWireObjects3_var;
using PLX_PLXi_InfoWireObjects3_out = PLX::PLXi::InfoWireObjects3_out;
using PLX_PLXi__ObjectID_Ex = PLX::PLXi::ObjectID_Ex;
using PLX_PLXi__ObjectID_Ex_var = PLX::PLXi::ObjectID_Ex_var;
using PLX_PLXi__ObjectID_Ex_out = PLX::PLXi::ObjectID_Ex_out;
using PLX_PLXi_ObjectIDEx = PLX::PLXi::ObjectIDEx;
using PLX_PLXi_ObjectIDEx_var = PLX::PLXi::ObjectIDEx_var;
using PLX_PLXi_ObjectIDEx_out = PLX::PLXi::ObjectIDEx_out;
using PLX_PLXi_InfoWireObjectIDs = PLX::PLXi::InfoWireObjectIDs;
using PLX_PLXi_InfoWireObjectIDs_var = PLX::PLXi::InfoWireObjectIDs_var;
using PLX_PLXi_InfoWireObjectIDs_out = PLX::PLXi::InfoWireObjectIDs_out;
using PLX_PLXi_InfoWireObjectIDExs = PLX::PLXi::InfoWireObjectIDExs;
using PLX_PLXi_InfoWireObjectIDExs_var = PLX::PLXi::InfoWireObjectIDExs_var;
using PLX_PLXi_InfoWireObjectIDExs_out = PLX::PLXi::InfoWireObjectIDExs_out;
using PLX_PLXi_UIDs = PLX::PLXi::UIDs;
using PLX_PLXi_UIDs_var = PLX::PLXi::UIDs_var;
using PLX_PLXi_UIDs_out = PLX::PLXi::UIDs_out;
using PLX_PLXi_InfoCollectionListener = PLX::PLXi::InfoCollectionListener;
using PLX_PLXi_InfoCollectionListener_ptr = PLX::PLXi::InfoCollectionListener_ptr;
using PLX_PLXi_InfoCollectionListener_var = PLX::PLXi::InfoCollectionListener_var;
using PLX_PLXi_RuduZadar = PLX::PLXi::RuduZadar;
using PLX_PLXi_RuduZadar_ptr = PLX::PLXi::RuduZadar_ptr;
using PLX_PLXi_RuduZadar_var = PLX::PLXi::RuduZadar_var;
using PLX_PLXi_InfoObjectWireIterator = PLX::PLXi::InfoObjectWireIterator;
using PLX_PLXi_InfoObjectWireIterator_ptr = PLX::PLXi::InfoObjectWireIterator_ptr;
using PLX_PLXi_InfoObjectWireIterator_var = PLX::PLXi::InfoObjectWireIterator_var;
using PLX_PLXi_InfoObjectWireIteratorEx3 = PLX::PLXi::InfoObjectWireIteratorEx3;
using PLX_PLXi_InfoObjectWireIteratorEx3_ptr = PLX::PLXi::InfoObjectWireIteratorEx3_ptr;
using PLX_PLXi_InfoObjectWireIteratorEx3_var = PLX::PLXi::InfoObjectWireIteratorEx3_var;
using PLX_PLXi_RuduZadarEx = PLX::PLXi::RuduZadarEx;
using PLX_PLXi_RuduZadarEx_ptr = PLX::PLXi::RuduZadarEx_ptr;
using PLX_PLXi_RuduZadarEx_var = PLX::PLXi::RuduZadarEx_var;
using PLX_PLXi_RuduZadarEx2 = PLX::PLXi::RuduZadarEx2;
using PLX_PLXi_RuduZadarEx2_ptr = PLX::PLXi::RuduZadarEx2_ptr;
using PLX_PLXi_RuduZadarEx2_var = PLX::PLXi::RuduZadarEx2_var;
using PLX_PLXi_RuduZadarEx3 = PLX::PLXi::RuduZadarEx3;
using PLX_PLXi_RuduZadarEx3_ptr = PLX::PLXi::RuduZadarEx3_ptr;
using PLX_PLXi_RuduZadarEx3_var = PLX::PLXi::RuduZadarEx3_var;
using PLX_PLXi_InfoWireObjectsBatch3 = PLX::PLXi::InfoWireObjectsBatch3;
using PLX_PLXi_InfoWireObjectsBatch3_var = PLX::PLXi::InfoWireObjectsBatch3_var;
using PLX_PLXi_InfoWireObjectsBatch3_out = PLX::PLXi::InfoWireObjectsBatch3_out;
using PLX_PLXi_QueryStringBatch3 = PLX::PLXi::QueryStringBatch3;
using PLX_PLXi_QueryStringBatch3_var = PLX::PLXi::QueryStringBatch3_var;
using PLX_PLXi_QueryStringBatch3_out = PLX::PLXi::QueryStringBatch3_out;
using PLX_PLXi_InfoObjectWireIteratorBatch3 = PLX::PLXi::InfoObjectWireIteratorBatch3;
using PLX_PLXi_InfoObjectWireIteratorBatch3_var = PLX::PLXi::InfoObjectWireIteratorBatch3_var;
using PLX_PLXi_InfoObjectWireIteratorBatch3_out = PLX::PLXi::InfoObjectWireIteratorBatch3_out;
using PLX_PLXi_RuduZadarEx4 = PLX::PLXi::RuduZadarEx4;
using PLX_PLXi_RuduZadarEx4_ptr = PLX::PLXi::RuduZadarEx4_ptr;
using PLX_PLXi_RuduZadarEx4_var = PLX::PLXi::RuduZadarEx4_var;

// PLX::PLXfs
using PLX_PLXfs_FileProp = PLX::PLXfs::FileProp;
using PLX_PLXfs_FileProp_var = PLX::PLXfs::FileProp_var;
using PLX_PLXfs_FileProp_out = PLX::PLXfs::FileProp_out;
using PLX_PLXfs_FileProp_TYPE = PLX::PLXfs::FileProp_TYPE;
using PLX_PLXfs_FileProp_TYPE_var = PLX::PLXfs::FileProp_TYPE_var;
using PLX_PLXfs_FileProp_TYPE_out = PLX::PLXfs::FileProp_TYPE_out;
using PLX_PLXfs_FilePropSeq = PLX::PLXfs::FilePropSeq;
using PLX_PLXfs_FilePropSeq_var = PLX::PLXfs::FilePropSeq_var;
using PLX_PLXfs_FilePropSeq_out = PLX::PLXfs::FilePropSeq_out;
using PLX_PLXfs_Int64sWire = PLX::PLXfs::Int64sWire;
using PLX_PLXfs_Int64sWire_var = PLX::PLXfs::Int64sWire_var;
using PLX_PLXfs_Int64sWire_out = PLX::PLXfs::Int64sWire_out;
using PLX_PLXfs_Int64sWire_TYPE = PLX::PLXfs::Int64sWire_TYPE;
using PLX_PLXfs_Int64sWire_TYPE_var = PLX::PLXfs::Int64sWire_TYPE_var;
using PLX_PLXfs_Int64sWire_TYPE_out = PLX::PLXfs::Int64sWire_TYPE_out;
using PLX_PLXfs_FileStore = PLX::PLXfs::FileStore;
using PLX_PLXfs_FileStore_ptr = PLX::PLXfs::FileStore_ptr;
using PLX_PLXfs_FileStore_var = PLX::PLXfs::FileStore_var;
using PLX_PLXfs_StringPair = PLX::PLXfs::StringPair;
using PLX_PLXfs_StringPair_var = PLX::PLXfs::StringPair_var;
using PLX_PLXfs_StringPair_out = PLX::PLXfs::StringPair_out;
using PLX_PLXfs_StringPair_TYPE = PLX::PLXfs::StringPair_TYPE;
using PLX_PLXfs_StringPair_TYPE_var = PLX::PLXfs::StringPair_TYPE_var;
using PLX_PLXfs_StringPair_TYPE_out = PLX::PLXfs::StringPair_TYPE_out;
using PLX_PLXfs_SeqStringPair = PLX::PLXfs::SeqStringPair;
using PLX_PLXfs_SeqStringPair_var = PLX::PLXfs::SeqStringPair_var;
using PLX_PLXfs_SeqStringPair_out = PLX::PLXfs::SeqStringPair_out;
using PLX_PLXfs_SeqString = PLX::PLXfs::SeqString;
using PLX_PLXfs_SeqString_var = PLX::PLXfs::SeqString_var;
using PLX_PLXfs_SeqString_out = PLX::PLXfs::SeqString_out;
using PLX_PLXfs_FileStoreEx = PLX::PLXfs::FileStoreEx;
using PLX_PLXfs_FileStoreEx_ptr = PLX::PLXfs::FileStoreEx_ptr;
using PLX_PLXfs_FileStoreEx_var = PLX::PLXfs::FileStoreEx_var;

// TRVN::TRVNfs
using TRVN_TRVNfs_FileStore = TRVN::TRVNfs::FileStore;
using TRVN_TRVNfs_FileStore_ptr = TRVN::TRVNfs::FileStore_ptr;
using TRVN_TRVNfs_FileStore_var = TRVN::TRVNfs::FileStore_var;
using TRVN_TRVNfs_FileStoreEx = TRVN::TRVNfs::FileStoreEx;
using TRVN_TRVNfs_FileStoreEx_ptr = TRVN::TRVNfs::FileStoreEx_ptr;
using TRVN_TRVNfs_FileStoreEx_var = TRVN::TRVNfs::FileStoreEx_var;

// Enumerators of the module-level enumerations (those declared inside an
// interface are reached through its class).
inline constexpr PLX::abort_reason PLX_ar_none = PLX::ar_none;
// An enumerator is a value, so a using alias for types cannot rename it; a constant does the job.
// Being constexpr, it still works as a case label or template argument, and inline lets every
// source file that includes this header share one definition.
inline constexpr PLX::abort_reason PLX_ar_fatal = PLX::ar_fatal;
inline constexpr PLX::abort_reason PLX_ar_termremote = PLX::ar_termremote;
inline constexpr PLX::abort_reason PLX_ar_termconsole = PLX::ar_termconsole;
// IDL enumerators belong to the module around their enumeration, not to the enumeration itself.
// The flat name therefore joins module and enumerator, PLX_sev_none, without the word "severity".
inline constexpr PLX::severity PLX_sev_none = PLX::sev_none;
inline constexpr PLX::severity PLX_sev_info = PLX::sev_info;
inline constexpr PLX::severity PLX_sev_warning = PLX::sev_warning;
// CORBA transmits an enumerator as its position in the IDL list. Reordering that list would change
// what existing peers understand, although code using these names would still compile.
inline constexpr PLX::severity PLX_sev_error = PLX::sev_error;
inline constexpr PLX::severity PLX_sev_fatal = PLX::sev_fatal;
// message_type is an enumeration of its own. Its constants keep that type, so handing one to a
// function that expects a severity or an abort reason does not compile.
inline constexpr PLX::message_type PLX_mt_id = PLX::mt_id;
inline constexpr PLX::message_type PLX_mt_string = PLX::mt_string;
// The file transfer module declares its own severity with the same enumerator names. PLX::severity
// and PLX::PLXftp::severity are different C++ types, so PLX_sev_error cannot stand in for
// PLX_PLXftp_sev_error; the longer prefix keeps the two sets apart here.
inline constexpr PLX::PLXftp::severity PLX_PLXftp_sev_none = PLX::PLXftp::sev_none;
inline constexpr PLX::PLXftp::severity PLX_PLXftp_sev_info = PLX::PLXftp::sev_info;
inline constexpr PLX::PLXftp::severity PLX_PLXftp_sev_warning = PLX::PLXftp::sev_warning;
inline constexpr PLX::PLXftp::severity PLX_PLXftp_sev_error = PLX::PLXftp::sev_error;
inline constexpr PLX::PLXftp::severity PLX_PLXftp_sev_fatal = PLX::PLXftp::sev_fatal;
// Keeps the IDL type file_write_mode, so a plain integer is not accepted in its place without a
// cast.
inline constexpr PLX::PLXftp::file_write_mode PLX_PLXftp_fwm_none = PLX::PLXftp::fwm_none;
inline constexpr PLX::PLXftp::file_write_mode PLX_PLXftp_fwm_create = PLX::PLXftp::fwm_create;
inline constexpr PLX::PLXftp::file_write_mode PLX_PLXftp_fwm_append = PLX::PLXftp::fwm_append;

// Status values of the session protocol.
inline constexpr CORBA::ULong PLX_PLXs_S_OK = PLX::PLXs::S_OK;
// Has the value 1 on the wire, while 1 among the library's values means granted. A raw status
// returned without MapSessionStatus would turn an unfinished exchange into a success; the mapping
// gives -1.
inline constexpr CORBA::ULong PLX_PLXs_S_CONTINUE_NEEDED = PLX::PLXs::S_CONTINUE_NEEDED;
// 2 on the wire and 1 in the library. The shift begins here, because the library has no
// counterpart for S_CONTINUE_NEEDED; an unmapped 2 would be read as denied.
inline constexpr CORBA::ULong PLX_PLXs_S_GRANTED = PLX::PLXs::S_GRANTED;
// 3 on the wire and 2 in the library, where 3 already means "does not exist". Compare a status
// with the constants of its own numbering, before or after mapping, but do not mix them.
inline constexpr CORBA::ULong PLX_PLXs_S_DENIED = PLX::PLXs::S_DENIED;
// 4 on the wire and 3 in the library. For the user's strings and for profile strings this is an
// ordinary answer that raises no assertion; where the session library checks for OK, as in the
// administrative look-ups, it does raise one.
inline constexpr CORBA::ULong PLX_PLXs_S_NOTEXIST = PLX::PLXs::S_NOTEXIST;
// 5 on the wire, with no library value of its own: MapSessionStatus asserts and returns -1. Code
// that must tell it from an unknown status has to look at the wire value before mapping.
inline constexpr CORBA::ULong PLX_PLXs_S_INVALID_INDEX = PLX::PLXs::S_INVALID_INDEX;
// 6 on the wire and 4 in the library. The values 0 to 6 are compared at run time on the first
// MapSessionStatus call, so a change in the IDL shows up as an assertion there and needs the
// mapping reviewed.
inline constexpr CORBA::ULong PLX_PLXs_S_BATCHED = PLX::PLXs::S_BATCHED;

// Server error numbers (errCode of plx_abuse, reason of a failed batch call).
inline constexpr CORBA::Short PLX_PLXs_ERR_SESSION_FAILED = PLX::PLXs::ERR_SESSION_FAILED;
// These numbers are signed 16-bit values, while the statuses above are unsigned 32-bit. They take
// another path as well: a status is the return value of a call, whereas an error number arrives
// inside an exception. They are not meant for MapSessionStatus, which knows the status values
// alone.
inline constexpr CORBA::Short PLX_PLXs_ERR_SESSION_NOT_SUPPORTED = PLX::PLXs::ERR_SESSION_NOT_SUPPORTED;
inline constexpr CORBA::Short PLX_PLXs_ERR_SESSION_PASSWORD = PLX::PLXs::ERR_SESSION_PASSWORD;
// Not the same as S_NOTEXIST: that one is a regular answer which the caller sees as a status,
// while this number comes with a call that failed.
inline constexpr CORBA::Short PLX_PLXs_ERR_SESSION_NOT_FOUND = PLX::PLXs::ERR_SESSION_NOT_FOUND;
inline constexpr CORBA::Short PLX_PLXs_ERR_SESSION_DISABLED_USER = PLX::PLXs::ERR_SESSION_DISABLED_USER;
inline constexpr CORBA::Short PLX_PLXs_ERR_SESSION_DATA_TYPE = PLX::PLXs::ERR_SESSION_DATA_TYPE;
inline constexpr CORBA::Short PLX_PLXs_ERR_SESSION_BATCH_FAILURE = PLX::PLXs::ERR_SESSION_BATCH_FAILURE;
// Differs from S_DENIED in type and in path. A check for the status S_DENIED does not notice a
// refusal that is reported as a server error.
inline constexpr CORBA::Short PLX_PLXs_ERR_SESSION_DENIED = PLX::PLXs::ERR_SESSION_DENIED;
// Some names consist of a number, here and further down. They are spelled as in the IDL, and the
// right-hand side has to match it exactly; the constant takes its value from there, not from the
// digits in the name.
inline constexpr CORBA::Short PLX_PLXs_ERR_SESSION_2908 = PLX::PLXs::ERR_SESSION_2908;
inline constexpr CORBA::Short PLX_PLXs_ERR_SESSION_PLUGIN = PLX::PLXs::ERR_SESSION_PLUGIN;
inline constexpr CORBA::Short PLX_PLXs_ERR_SESSION_2911 = PLX::PLXs::ERR_SESSION_2911;
inline constexpr CORBA::Short PLX_PLXs_ERR_SESSION_2912 = PLX::PLXs::ERR_SESSION_2912;
inline constexpr CORBA::Short PLX_PLXs_ERR_SESSION_2913 = PLX::PLXs::ERR_SESSION_2913;
inline constexpr CORBA::Short PLX_PLXs_ERR_SESSION_2914 = PLX::PLXs::ERR_SESSION_2914;
inline constexpr CORBA::Short PLX_PLXs_ERR_SESSION_2915 = PLX::PLXs::ERR_SESSION_2915;
inline constexpr CORBA::Short PLX_PLXs_ERR_SESSION_2916 = PLX::PLXs::ERR_SESSION_2916;
inline constexpr CORBA::Short PLX_PLXs_ERR_SESSION_2917 = PLX::PLXs::ERR_SESSION_2917;
inline constexpr CORBA::Short PLX_PLXs_ERR_SESSION_TOKEN_LIMIT = PLX::PLXs::ERR_SESSION_TOKEN_LIMIT;
// A further error number needs its IDL constant first and then a line here. If the IDL drops or
// renames one, this header stops compiling, so the two lists cannot drift apart unnoticed in that
// direction.
inline constexpr CORBA::Short PLX_PLXs_ERR_SESSION_2919 = PLX::PLXs::ERR_SESSION_2919;

// Releases one reference of a client proxy of any interface; nil is allowed.
inline void OBRelease(CORBA::Object_ptr reference) { CORBA::release(reference); }

#pragma pop_macro("S_OK")
