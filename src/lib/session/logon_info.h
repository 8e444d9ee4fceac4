// CLogonInfo: the client's address information that a caller may attach to a
// logon (the IP address and host name the client reports, and those resolved
// for it), kept as four string properties of a property bag, and the text of
// that bag that goes to the CMS with a logon.
//
// The bag is read and written under the object's lock, so the text made for a
// logon never shows a half-written set of addresses.
#pragma once

#include <mutex>
#include <string>

#include "kestrel/refcount.h"
#include "kestrel/swcharstring.h"
#include "plxhelper/wire_object.h"

class CLogonInfo : public Kestrel400::CRefCount {
  public:
    // Property ids of the four addresses.
    static constexpr unsigned int kReportedIP = 2596;
    static constexpr unsigned int kReportedHostname = 2597;
    static constexpr unsigned int kResolvedIP = 2598;
    static constexpr unsigned int kResolvedHostname = 2599;

    CLogonInfo();

    // False when the property was never set (or there is no bag).
    bool GetReportedIP(Kestrel400::SWCharString& value) const { return Get(kReportedIP, value); }
    bool GetReportedHostname(Kestrel400::SWCharString& value) const { return Get(kReportedHostname, value); }
    bool GetResolvedIP(Kestrel400::SWCharString& value) const { return Get(kResolvedIP, value); }
    bool GetResolvedHostname(Kestrel400::SWCharString& value) const { return Get(kResolvedHostname, value); }
    // False when there is no bag.
    bool SetReportedIP(const Kestrel400::SWCharString& value) { return Set(kReportedIP, value); }
    bool SetReportedHostname(const Kestrel400::SWCharString& value) { return Set(kReportedHostname, value); }
    bool SetResolvedIP(const Kestrel400::SWCharString& value) { return Set(kResolvedIP, value); }
    bool SetResolvedHostname(const Kestrel400::SWCharString& value) { return Set(kResolvedHostname, value); }

    // The wire helper's text of the whole bag; false when there is no bag.
    bool MakeFullURL(std::string& text) const;

    // Where the client's logon information lacks a reported address (neither
    // IP nor host name) the reported IP is set to the empty text, and the same
    // for the resolved address; all under one hold of the lock.
    void FillMissingAddresses();

  private:
    bool Get(unsigned int id, Kestrel400::SWCharString& value) const;
    bool Set(unsigned int id, const Kestrel400::SWCharString& value);

    mutable std::mutex m_lock;
    Plxlibhelper400::CPropWireObjectPtr m_bag;
};
