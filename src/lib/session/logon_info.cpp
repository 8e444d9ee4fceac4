#include "session/logon_info.h"

#include <new>

using Kestrel400::SWCharString;

CLogonInfo::CLogonInfo() : m_bag(new (std::nothrow) Plxlibhelper400::CPropWireObject) {}

bool CLogonInfo::Get(unsigned int id, SWCharString& value) const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_bag && m_bag->GetProperty(id, value);
}

bool CLogonInfo::Set(unsigned int id, const SWCharString& value) {
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_bag) return false;
    m_bag->SetProperty(id, value);
    return true;
}

bool CLogonInfo::MakeFullURL(std::string& text) const {
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_bag) return false;
    text = m_bag->MakeURLA();
    return true;
}

void CLogonInfo::FillMissingAddresses() {
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_bag) return;
    SWCharString value;
    if (!m_bag->GetProperty(kReportedIP, value) && !m_bag->GetProperty(kReportedHostname, value))
        m_bag->SetProperty(kReportedIP, SWCharString());
    if (!m_bag->GetProperty(kResolvedIP, value) && !m_bag->GetProperty(kResolvedHostname, value))
        m_bag->SetProperty(kResolvedIP, SWCharString());
}
