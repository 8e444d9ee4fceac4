// The manager's file operations: tests, removal, listing, counts, copy within
// a server, opening a file as a file repository object, and the commit of an
// upload left open.
#include "broker/wide_string.h"
#include "filerepo/file_repository_mgr.h"
#include "filerepo/file_repository_object.h"
#include "filerepo/filerepo_log.h"
#include "filerepo/listing_answer.h"
#include "filerepo/reference_addresses.h"
#include "filerepo/server_retry.h"

using Kestrel400::SIArray;
using Kestrel400::SWCharString;

namespace {

SWCharString StripLeadingSlash(const SWCharString& path) {
    return !path.isEmpty() && path[0] == u'/' ? path.substr(1) : path;
}

CORBA::WChar* ToWire(const SWCharString& text) { return Broker::NewCorbaWString(text.str()); }

}  // namespace

bool FileRepositoryMgr::IsServerUp(const SWCharString& group) {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (!m_pFactoryListener) {
        FR_ASSERT("m_pFactoryListener!=NULL");
        return false;
    }
    return m_pFactoryListener->IsServerUp(group);
}

void FileRepositoryMgr::CheckUrl(const FRSUrl& url) const {
    if (url.GetServer().isEmpty()) throw FRException(10, 46618, url.MakeURL());
}

bool FileRepositoryMgr::exists(const FRSUrl& url) {
    CheckUrl(url);
    return WithServerRetry(Tracker(), url.GetServer(), FailOver::Query, [&](FRSProp& prop) {
        CORBA::WString_var path = ToWire(url.MakeURL());
        return prop.proxy->exists(path.in()) != 0;
    });
}

void FileRepositoryMgr::remove(const FRSUrl& url) {
    CheckUrl(url);
    WithServerRetry(Tracker(), url.GetServer(), FailOver::Query, [&](FRSProp& prop) {
        CORBA::WString_var path = ToWire(url.MakeURL());
        prop.proxy->remove(path.in());
    });
}

FRSUrl FileRepositoryMgr::removeWithoutCommit(const FRSUrl& url) { return url; }

FileRepositoryMgr::ObjectPtr FileRepositoryMgr::MakeObject(const FRSUrl& url, uint16_t flags) {
    CheckUrl(url);
    const SWCharString group = url.GetServer();
    TRVN_TRVNfs_FileStore_var store;
    try {
        store = Tracker().GetFileStoreReference(group);
    } catch (const FRException&) {
        throw;
    } catch (...) {
        FR_ASSERT("false");
        throw FRException(1, 46606);
    }
    if (CORBA::is_nil(store.in())) throw FRException(1, 46603, group);
    try {
        return ObjectPtr(new FileRepositoryObject(m_orb.in(), group, url, flags, this, m_pFactoryListener));
    } catch (const std::bad_alloc&) {
        throw FRException(2, 46609);
    }
}

FileRepositoryMgr::ObjectPtr FileRepositoryMgr::get(const FRSUrl& url) {
    return MakeObject(url, FileRepositoryObject::Readable);
}

FileRepositoryMgr::ObjectPtr FileRepositoryMgr::checkout(const FRSUrl& url) {
    return MakeObject(url, FileRepositoryObject::Readable | FileRepositoryObject::Writable);
}

SIArray<FileProp> FileRepositoryMgr::listing(const SWCharString& group, const SWCharString& pattern) {
    return WithServerRetry(Tracker(), group, FailOver::Query, [&](FRSProp& prop) {
        CORBA::WString_var p = ToWire(pattern);
        PLX::PLXfs::FilePropSeq_var answer = prop.proxy->listing(p.in());
        return ListingFromAnswer(answer.in(), pattern);
    });
}

uint32_t FileRepositoryMgr::counts(const SWCharString& group) {
    return WithServerRetry(Tracker(), group, FailOver::Query,
                           [&](FRSProp& prop) { return static_cast<uint32_t>(prop.proxy->counts()); });
}

int64_t FileRepositoryMgr::bytes(const SWCharString& group) {
    return WithServerRetry(Tracker(), group, FailOver::Query,
                           [&](FRSProp& prop) { return JoinInt64(prop.proxy->bytes()); });
}

void FileRepositoryMgr::copy(const SWCharString& group, const SWCharString& source, const SWCharString& destination,
                             bool replace) {
    WithServerRetry(Tracker(), group, FailOver::Query, [&](FRSProp& prop) {
        CORBA::WString_var from = ToWire(StripLeadingSlash(source));
        CORBA::WString_var to = ToWire(StripLeadingSlash(destination));
        prop.proxy->copy(from.in(), to.in(), replace);
    });
}

CORBA::Object_ptr FileRepositoryMgr::TrackedWriter(const FilePutInfo& info) {
    if (!m_pFactoryListener || CORBA::is_nil(m_orb.in())) return CORBA::Object::_nil();
    CORBA::Object_var object = ReferenceAddresses::ReadIOR(m_orb.in(), info.m_transferId);
    if (!m_pFactoryListener->IsAddressOfServer(info.m_frsName, object.in())) return CORBA::Object::_nil();
    return object._retn();
}

bool FileRepositoryMgr::IsWriterOfTrackedServer(const FilePutInfo& info) {
    CORBA::Object_var object = TrackedWriter(info);
    return !CORBA::is_nil(object.in());
}

void FileRepositoryMgr::commit(const FilePutInfo& info) {
    // The record may come from any caller: a writer reference naming
    // anything but a server tracked for the group never reaches the broker.
    CORBA::Object_var object = TrackedWriter(info);
    if (CORBA::is_nil(object.in())) {
        FR_TRACE(u"FileRepositoryMgr::commit: the writer is on no server of %1\n", info.m_frsName);
        throw FRException(1, 46605, info.m_frsName);
    }
    PLX_PLXftp_FileSeqWriter_var writer;
    try {
        const unsigned long timeOutMs = 2ul * Tracker().GetClientTimeOut();
        Broker::SetReferenceCallTimeOut(object.in(), timeOutMs);
        writer = PLX_PLXftp_FileSeqWriter::_narrow(object.in());
        if (CORBA::is_nil(writer.in())) throw FRException(1, 46605, info.m_frsName);
        Broker::SetReferenceCallTimeOut(writer.in(), timeOutMs);
        writer->flush();
    } catch (const CORBA::SystemException&) {
        // a flush that failed is a failed commit, whether or not the file is there
        FreeQuietly(writer.in());
        throw FRException(3, 46605, info.m_frsName);
    } catch (const PLX_plx_abuse& e) {
        FreeQuietly(writer.in());
        throw FRException(convertPLXToFRErrorCode(e.errCode), 46410);
    } catch (const FRException&) {
        throw;
    } catch (...) {
        FR_ASSERT("false");
        throw FRException(1, 46606);
    }
    try {
        writer->free();
    } catch (const CORBA::SystemException&) {
        FR_TRACE("FileRepositoryMgr::commit: Cannot free writer in commit\n");
    } catch (const PLX_plx_abuse& e) {
        throw FRException(convertPLXToFRErrorCode(e.errCode), 46410);
    }
}
