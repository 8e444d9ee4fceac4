// FileRepositoryMgr: the library's entry to the file repository servers of
// one CMS. A process keeps at most one live manager per CMS in a registry
// that counts its users; starting one gets the broker, creates the
// server-factory manager that watches the CMS for file repository servers and
// hands it the server tracking. Its operations name a server group (directly
// or as an frs URL's server part) and run in the server retry loop.
#pragma once

#include <omniORB4/CORBA.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "filerepo/file_put_info.h"
#include "filerepo/fs_factory_listener.h"
#include "filerepo/frs_url.h"
#include "kestrel/containers.h"
#include "kestrel/refcount.h"
#include "kestrel/swcharstring.h"
#include "kestrel/swcharstring_ci.h"
#include "names.h"
#include "plxhelper/simple_factory.h"

class FileRepositoryObject;

// One entry of a listing.
struct FileProp {
    Kestrel400::SWCharString name;
    int32_t attributes = 0;  // bit 0: a directory
    int32_t size = 0;
    bool IsDir() const { return (attributes & 1) != 0; }
};

class FileRepositoryMgr : public Kestrel400::CRefCount {
  public:
    typedef Kestrel400::CSmartRefCountPtr<FileRepositoryMgr> Ptr;
    typedef Kestrel400::CSmartRefCountPtr<FileRepositoryObject> ObjectPtr;

    // The manager of a CMS or cluster: a new reference for the caller; null
    // when it cannot start. members, when given, are the CMSs its watch asks
    // for the servers in place of the name (a cluster's members, in the order
    // to try them); a manager already live keeps the members it started with.
    static Ptr createInstance(const Kestrel400::SWCharStringCI& cmsName, const Kestrel400::SWCharString& primaryServer,
                              uint16_t port, uint32_t clientTimeOutMs,
                              const std::vector<Kestrel400::SWCharString>& members = {});
    static void releaseInstance(const Kestrel400::SWCharStringCI& cmsName);
    // Users of the CMS's registry entry (0 when there is none), for tests.
    static uint32_t InstanceUsers(const Kestrel400::SWCharStringCI& cmsName);

    // For tests, before createInstance: the clock of the server tracking and
    // how often the watch asks the CMS (ms). An empty clock restores the
    // system's; 0 restores the watch's default.
    static void SetTrackingClock(FSFactoryListener_impl::Clock clock);
    static void SetWatchInterval(unsigned long intervalMs);

    FileRepositoryMgr();
    ~FileRepositoryMgr() override;

    bool Init(const Kestrel400::SWCharString& nameServer, const Kestrel400::SWCharString& primaryServer, uint16_t port,
              uint32_t clientTimeOutMs, const std::vector<Kestrel400::SWCharString>& members = {});
    bool InitWithORBHelper(const Kestrel400::SWCharString& nameServer, const Kestrel400::SWCharString& primaryServer,
                           uint16_t port, uint32_t clientTimeOutMs,
                           const std::vector<Kestrel400::SWCharString>& members = {});
    void shutdown();

    // Operations (all throw FRException).
    bool IsServerUp(const Kestrel400::SWCharString& group);
    bool exists(const FRSUrl& url);
    void remove(const FRSUrl& url);
    FRSUrl removeWithoutCommit(const FRSUrl& url);
    ObjectPtr get(const FRSUrl& url);
    ObjectPtr checkout(const FRSUrl& url);
    Kestrel400::SIArray<FileProp> listing(const Kestrel400::SWCharString& group, const Kestrel400::SWCharString& pattern);
    uint32_t counts(const Kestrel400::SWCharString& group);
    int64_t bytes(const Kestrel400::SWCharString& group);
    void copy(const Kestrel400::SWCharString& group, const Kestrel400::SWCharString& source,
              const Kestrel400::SWCharString& destination, bool replace);
    // Closes the writer a put record names (throws FRException). A writer
    // that IsWriterOfTrackedServer refuses is not contacted: FRException
    // (1, 46605, the record's server group).
    void commit(const FilePutInfo& info);
    // Whether the record's writer reference (an IOR text) names only
    // addresses of one file repository server tracked for the record's server
    // group. Nothing is contacted.
    bool IsWriterOfTrackedServer(const FilePutInfo& info);

    // Uploads (all throw FRException).
    void put(const Kestrel400::SWCharString& group, const uint8_t* data, uint32_t size,
             const Kestrel400::SWCharString& destination, FRSUrl& url);
    FilePutInfo putWithoutCommit(const Kestrel400::SWCharString& group, const uint8_t* data, uint32_t size,
                                 const Kestrel400::SWCharString& destination, FRSUrl& url);
    void put(const Kestrel400::SWCharString& group, const Kestrel400::SWCharString& localPath,
             const Kestrel400::SWCharString& destination, FRSUrl& url);
    FilePutInfo putWithoutCommit(const Kestrel400::SWCharString& group, const Kestrel400::SWCharString& localPath,
                                 const Kestrel400::SWCharString& destination, FRSUrl& url);
    void putUnique(const Kestrel400::SWCharString& group, const uint8_t* data, uint32_t size,
                   const Kestrel400::SWCharString& folder, const Kestrel400::SWCharString& prefix,
                   const Kestrel400::SWCharString& extension, FRSUrl& url);
    FilePutInfo putUniqueWithoutCommit(const Kestrel400::SWCharString& group, const uint8_t* data, uint32_t size,
                                       const Kestrel400::SWCharString& folder, const Kestrel400::SWCharString& prefix,
                                       const Kestrel400::SWCharString& extension, FRSUrl& url);
    void putUnique(const Kestrel400::SWCharString& group, const Kestrel400::SWCharString& localPath,
                   const Kestrel400::SWCharString& folder, const Kestrel400::SWCharString& prefix,
                   const Kestrel400::SWCharString& extension, FRSUrl& url);
    FilePutInfo putUniqueWithoutCommit(const Kestrel400::SWCharString& group, const Kestrel400::SWCharString& localPath,
                                       const Kestrel400::SWCharString& folder, const Kestrel400::SWCharString& prefix,
                                       const Kestrel400::SWCharString& extension, FRSUrl& url);
    FilePutInfo putNonExistsWithoutCommit(const Kestrel400::SWCharString& group, uint32_t size,
                                          const Kestrel400::SWCharString& destination, FRSUrl& url,
                                          PLX_PLXftp_FileSeqWriter_var& writer);
    FilePutInfo putUniqueNonExistsWithoutCommit(const Kestrel400::SWCharString& group, uint32_t size,
                                                const Kestrel400::SWCharString& folder,
                                                const Kestrel400::SWCharString& prefix,
                                                const Kestrel400::SWCharString& extension, FRSUrl& url,
                                                PLX_PLXftp_FileSeqWriter_var& writer);

    FSFactoryListener_impl* GetTracker() const { return m_pFactoryListener; }
    CORBA::ORB_ptr GetORB() const { return m_orb.in(); }
    // The watch of the CMS's servers (null before a successful start).
    Plxlibhelper400::TRVNSimpleFactoryMgr* GetFactoryMgr() const { return m_factoryMgr.get(); }

  private:
    struct Target;  // where an upload goes: a path, or a folder with prefix and extension
    struct Content;  // what an upload sends: memory, a local file, or nothing
    FilePutInfo putCore(const Kestrel400::SWCharString& group, const Target& target, const Content& content,
                        bool commit, FRSUrl& url, PLX_PLXftp_FileSeqWriter_var* writerOut);
    FilePutInfo putBytesCommitOrNotHelper(const Kestrel400::SWCharString& group, const uint8_t* data, uint32_t size,
                                          const Kestrel400::SWCharString& destination, bool commit, FRSUrl& url);
    FilePutInfo putFileCommitOrNotHelper(const Kestrel400::SWCharString& group, const Kestrel400::SWCharString& localPath,
                                         const Kestrel400::SWCharString& destination, bool commit, FRSUrl& url);
    FilePutInfo putUniqueBytesHelper(const Kestrel400::SWCharString& group, const uint8_t* data, uint32_t size,
                                     const Kestrel400::SWCharString& folder, const Kestrel400::SWCharString& prefix,
                                     const Kestrel400::SWCharString& extension, bool commit, FRSUrl& url);
    FilePutInfo putUniqueCommitOrNotHelper(const Kestrel400::SWCharString& group,
                                           const Kestrel400::SWCharString& localPath,
                                           const Kestrel400::SWCharString& folder,
                                           const Kestrel400::SWCharString& prefix,
                                           const Kestrel400::SWCharString& extension, bool commit, FRSUrl& url);
    void putHelper(const Kestrel400::SWCharString& group, const Kestrel400::SWCharString& localPath,
                   const Kestrel400::SWCharString& destination, bool top, bool commit, FRSUrl& url,
                   FilePutInfo& info, int depth);
    FSFactoryListener_impl& Tracker();
    void CheckUrl(const FRSUrl& url) const;
    ObjectPtr MakeObject(const FRSUrl& url, uint16_t flags);
    // The record's writer reference when IsWriterOfTrackedServer holds; nil otherwise.
    CORBA::Object_ptr TrackedWriter(const FilePutInfo& info);

    CORBA::ORB_var m_orb;
    std::unique_ptr<Plxlibhelper400::TRVNSimpleFactoryMgr> m_factoryMgr;
    FSFactoryListener_impl* m_pFactoryListener = nullptr;  // held by the factory manager
    Kestrel400::CSmartRefCountPtr<FSFactoryListener_impl> m_listenerRef;
    Kestrel400::SWCharString m_nameServer;
    Kestrel400::SWCharString m_primaryServer;
    uint16_t m_port = 0;
    std::recursive_mutex m_lock;
};

// The deepest local or remote tree a walk goes into.
constexpr int kMaxTreeDepth = 64;
