/*
 * Reads and edits the property bags behind a schedule's destination. The wrappers hold bag
 * pointers and cached member lists but no copies of values, so each read or write goes to the bag
 * itself. Readers of the destination bag go through GetBag, which copies the pointer under
 * m_infoLock and lets them work outside the lock, while the list getters keep the lock for the
 * whole helper call. The SMTP fix uses the same readers and writes its result into the
 * destination's schedule options.
 */
#include "ruduzadar/destination_info.h"

#include "ruduzadar/ruduzadar_trace.h"

using Kestrel400::CS_Lock;
using Kestrel400::CSmartRefCountPtr;
using Kestrel400::SWCharString;
using Plxlibhelper400::CPropWireObjectPtr;
using Plxlibhelper400::CWireValue;
namespace P = DestinationProps;

namespace {

constexpr uint32_t kAddedOptionFlags = 29;

#define DEST_TRACE(text) RZ_TRACE(0, SWCharString(u"CDestinationInfo::CheckAndFixSMTPLinkDestination: " text))

}  // namespace

int32_t CDestinationItemBase::ReadLong(unsigned int id) const {
    // The result of the lookup is ignored, so a caller cannot tell a missing bag from a stored 0.
    int32_t v = 0;
    if (m_pItemBag) m_pItemBag->GetPropLong(id, v);
    return v;
}
void CDestinationItemBase::WriteLong(unsigned int id, int32_t v) {
    // Without a bag the value is dropped and the caller is not told.
    if (m_pItemBag) m_pItemBag->SetProperty(id, v);
}
SWCharString CDestinationItemBase::ReadText(unsigned int id) const {
    SWCharString v;
    if (m_pItemBag) m_pItemBag->GetPropString(id, v);
    return v;
}
void CDestinationItemBase::WriteText(unsigned int id, const SWCharString& v) {
    if (m_pItemBag) m_pItemBag->SetProperty(id, v);
}

uint32_t CDestinationFormat::GetDocumentFormats(CSmartRefCountPtr<CDestinationDocumentFormatItems>& out) {
    CS_Lock lock(m_lock);
    return GetOrMakeMemberList(m_pItemBag.get(), P::kDocumentFormats, m_pDocumentFormats, out);
}

CDestinationInfo::CDestinationInfo(CPropWireObjectPtr bag, bool checkEmpty)
    : m_pDestBag(std::move(bag)), m_bCheckEmpty(checkEmpty) {}

CDestinationInfo::~CDestinationInfo() {
    // Lists are released before the bag they were made from; spelling it out keeps this order even
    // if the fields are rearranged.
    m_pStaticDocuments = nullptr;
    m_pArtifacts = nullptr;
    m_pFormats = nullptr;
    m_pDestBag = nullptr;
}

CPropWireObjectPtr CDestinationInfo::GetBag() const {
    CS_Lock lock(m_infoLock);
    // The caller gets its own reference, so the bag stays alive for it even if
    // RemoveChildReferences clears the member meanwhile.
    return m_pDestBag;
}

SWCharString CDestinationInfo::GetPluginKind() const {
    SWCharString kind;
    if (CPropWireObjectPtr bag = GetBag()) bag->GetPropString(P::kPluginKind, kind);
    return kind;
}

// Only an object built with checkEmpty set can report empty; for the others the answer is false
// even when no kind is stored.
bool CDestinationInfo::IsEmpty() const { return m_bCheckEmpty && GetPluginKind().isEmpty(); }

void CDestinationInfo::GetScheduleOptions(CPropWireObjectPtr& out) const {
    out = nullptr;
    CPropWireObjectPtr bag = GetBag();
    // Any status but found resets out, so callers need to test only the pointer.
    if (!bag || bag->GetPropertyBag(P::kScheduleOptions, out) != Plxlibhelper400::PLX_BAG_FOUND) out = nullptr;
}

int CDestinationInfo::GetScheduleOptionsCount() const {
    CPropWireObjectPtr options;
    GetScheduleOptions(options);
    // Absent options and an options bag without entries both count as 0.
    return options ? options->GetCount() : 0;
}

uint32_t CDestinationInfo::GetFormats(CSmartRefCountPtr<CDestinationFormatItems>& out) {
    CS_Lock lock(m_infoLock);
    return GetOrMakeMemberList(m_pDestBag.get(), P::kFormats, m_pFormats, out);
}
uint32_t CDestinationInfo::GetPluginArtifacts(CSmartRefCountPtr<CDestinationPluginArtifactItems>& out) {
    CS_Lock lock(m_infoLock);
    return GetOrMakeMemberList(m_pDestBag.get(), P::kPluginArtifacts, m_pArtifacts, out);
}
uint32_t CDestinationInfo::GetStaticDocuments(CSmartRefCountPtr<CDestinationStaticDocumentItems>& out) {
    CS_Lock lock(m_infoLock);
    return GetOrMakeMemberList(m_pDestBag.get(), P::kStaticDocuments, m_pStaticDocuments, out);
}

bool CDestinationInfo::CheckAndFixSMTPLinkDestination() {
    // Case is ignored, so "vantixmeridor.smtp" matches too. A missing kind reads as empty text and
    // ends here with false.
    if (GetPluginKind().compareNoCase(SWCharString(kSmtpKind)) != 0) return false;
    CPropWireObjectPtr bag = GetBag();
    if (!bag) {
        DEST_TRACE(u"Fail GetProperties.");
        return false;
    }
    CPropWireObjectPtr options;
    const int status = bag->GetPropertyBag(P::kScheduleOptions, options);
    if (status == Plxlibhelper400::PLX_BAG_FOUND) {
        if (!options) {
            DEST_TRACE(u"scheduleOptionsProp cannot be null");
            return false;
        }
        bool enabled = false;
        // Three cases: a property that cannot be read is added as false, true is overwritten, and
        // a stored false is left untouched, which still counts as success.
        if (!options->GetPropBool(P::kEnableAttachments, enabled)) {
            if (!options->AddProperty(P::kEnableAttachments, CWireValue(false), kAddedOptionFlags)) {
                DEST_TRACE(u"Cannot add proprety SI_SMTP_ENABLEATTACHMENTS for overwriting default attachment setting.");
                return false;
            }
        } else if (enabled && !options->SetProperty(P::kEnableAttachments, false)) {
            DEST_TRACE(u"Cannot set proprety SI_SMTP_ENABLEATTACHMENTS for overwriting custom attachment setting.");
            return false;
        }
        return true;
    }
    // Only a definite "missing" may lead to adding a new options bag; other statuses are errors.
    if (status != Plxlibhelper400::PLX_BAG_MISSING) {
        DEST_TRACE(u"error get SI_DEST_SCHEDULEOPTIONS");
        return false;
    }
    if (!bag->AddPropertyBag(P::kScheduleOptions)) {
        DEST_TRACE(u"Cannot add propretybag SI_DEST_SCHEDULEOPTIONS for overwriting default attachment setting.");
        return false;
    }
    // AddPropertyBag is used only for its success result here, so the new bag has to be fetched
    // before it can be filled.
    if (bag->GetPropertyBag(P::kScheduleOptions, options) != Plxlibhelper400::PLX_BAG_FOUND || !options) {
        DEST_TRACE(u"Cannot get propretybag SI_DEST_SCHEDULEOPTIONS for overwriting default attachment setting.");
        return false;
    }
    if (!options->AddProperty(P::kEnableAttachments, CWireValue(false), kAddedOptionFlags)) {
        DEST_TRACE(u"Cannot add proprety SI_SMTP_ENABLEATTACHMENTS for overwriting default attachment setting.");
        return false;
    }
    return true;
}

void CDestinationInfo::RemoveChildReferences() {
    CPropWireObject::RemoveChildReferences();
    CS_Lock lock(m_infoLock);
    // From here on GetBag returns null: the kind reads as empty and the options count as 0. The
    // cached lists are kept until destruction.
    m_pDestBag = nullptr;
}
