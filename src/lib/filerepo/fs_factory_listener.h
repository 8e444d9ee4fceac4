// FSFactoryListener_impl: the table of the file repository servers of one CMS
// as the factory manager reports them, by server group, start time and
// server name. For each request it chooses a live server of a group (the
// oldest first; a server reported failed rests for 300 seconds unless it is
// the group's only one), obtains that server's file store once and hands out
// references to it.
#pragma once

#include <omniORB4/CORBA.h>

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>

#include "kestrel/swcharstring.h"
#include "kestrel/swcharstring_ci.h"
#include "names.h"
#include "plxhelper/simple_factory_listener.h"

// Identifies one tracked server.
struct FRSKey {
    Kestrel400::SWCharString group;
    int64_t startTime = 0;
    Kestrel400::SWCharString serverName;
};

// The caller's handle on a chosen server.
struct FRSProp {
    TRVN_TRVNfs_FileStore_var proxy;
    int64_t startTime = 0;
    Kestrel400::SWCharStringCI serverName;
};

class FSFactoryListener_impl : public Plxlibhelper400::TRVNSimpleFactoryMgrListener {
  public:
    // The current time in whole seconds.
    typedef std::function<int64_t()> Clock;
    static constexpr int64_t kRestSeconds = 300;

    FSFactoryListener_impl(CORBA::ORB_ptr orb, uint32_t clientTimeOutMs, Clock clock = Clock());
    ~FSFactoryListener_impl() override;

    bool Update(const char16_t* serverId, ImplServ_TRVNFactory_ptr factory, int status) override;
    // Whether the group has a server that can be chosen now.
    bool IsServerUp(const Kestrel400::SWCharString& group);
    // Chooses a server of the group and fills the handle (its file store
    // obtained when needed). Throws FRException.
    void GetFileStore(const Kestrel400::SWCharString& group, FRSProp& prop);
    TRVN_TRVNfs_FileStore_ptr GetFileStoreReference(const Kestrel400::SWCharString& group);
    // Marks the server failed now; whether the group still has a server that
    // can be chosen.
    bool ReportServerFailure(const FRSKey& key);
    // Whether every address the reference names is an address of one server
    // the table holds for the group (its factory's or its file store's).
    // Read from the references alone: nothing is contacted.
    bool IsAddressOfServer(const Kestrel400::SWCharString& group, CORBA::Object_ptr reference);

    uint32_t GetClientTimeOut() const { return m_clientTimeOutMs; }
    CORBA::ORB_ptr GetORB() const { return m_orb.in(); }

  private:
    struct FRSEntry {
        ImplServ_TRVNFactory_var factory;
        TRVN_TRVNfs_FileStore_var fileStore;
        bool failed = false;
        int64_t lastFailure = 0;
    };
    typedef std::map<Kestrel400::SWCharStringCI, FRSEntry> Servers;
    typedef std::map<int64_t, Servers> StartTimes;
    typedef std::map<Kestrel400::SWCharStringCI, StartTimes> Groups;

    bool ChooseServer(Groups::iterator group, StartTimes::iterator& startTime, Servers::iterator& server);
    void MarkFailed(const FRSKey& key);
    bool NextServer(FRSKey& key, Groups::iterator group, StartTimes::iterator& startTime,
                    Servers::iterator& server);
    void GetNewOrRenewService(const Kestrel400::SWCharString& group, FRSKey& key, FRSEntry*& entry);
    bool GetNewServiceHelper(const Kestrel400::SWCharString& group, const Kestrel400::SWCharString& serverName,
                             FRSEntry& entry);
    void RemoveServer(const Kestrel400::SWCharString& group, int64_t startTime,
                      const Kestrel400::SWCharString& serverName);

    uint32_t m_clientTimeOutMs;
    Groups m_table;
    std::recursive_mutex m_lock;
    CORBA::ORB_var m_orb;
    Clock m_clock;
};
