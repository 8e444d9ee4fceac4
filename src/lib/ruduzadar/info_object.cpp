#include "ruduzadar/info_object.h"

#include <sstream>

#include "broker/wide_string.h"
#include "comrt/variant.h"
#include "kestrel/cs_wrapper.h"
#include "kestrel/sassert.h"
#include "kestrel/swcharstring_conv.h"
#include "plxhelper/property_names.h"
#include "ruduzadar/info_collection.h"
#include "ruduzadar/query_text.h"
#include "ruduzadar/ruduzadar.h"
#include "ruduzadar/ruduzadar_trace.h"

using Kestrel400::CS_Lock;
using Kestrel400::CSmartRefCountPtr;
using Kestrel400::SIArray;
using Kestrel400::SWCharString;
using Plxlibhelper400::CWireObject;
using Plxlibhelper400::CWireObjectPtr;
using Plxlibhelper400::CWireValue;

namespace {

[[noreturn]] void RaiseNotBuilt(const char* file, int line, const char* what) {
    RaiseRuduZadarFailure(Plxlibhelper400::PLX_E_NOT_IMPLEMENTED,
                          SWCharString("The ") + SWCharString(what) +
                              SWCharString(u" of an InfoObject is not available in this build"),
                          file, line);
}

// A copy of a bag without its secret properties (nested bags alike), for dumps.
CWireObjectPtr WithoutSecrets(const CWireObject& bag) {
    CWireObjectPtr copy(new CWireObject(bag.GetUrlVersion()));
    Kestrel400::SIArray<unsigned int> ids;
    bag.GetPropertyIds(ids);
    for (unsigned int id : ids) {
        CWireValue value;
        uint32_t flags = 0;
        if (!bag.GetProperty(id, value, flags)) continue;
        if (flags & CInfoObject::kEncryptedPropertyFlag) continue;
        if (const Plxlibhelper400::CPropWireObject* nested = value.bag()) {
            CWireObjectPtr inner = WithoutSecrets(*nested);
            Plxlibhelper400::CPropWireObjectPtr innerBag(new Plxlibhelper400::CPropWireObject(nested->GetUrlVersion()));
            innerBag->Set(*inner, Plxlibhelper400::ePropOptAll, false);
            copy->SetPropW(id, CWireValue(innerBag), flags);
        } else {
            copy->SetPropW(id, value, flags);
        }
    }
    return copy;
}

// Three decimal digits, zero-padded.
SWCharString ThreeDigits(unsigned int value) {
    SWCharString text = Kestrel400::SWCharStringConv::ToString(value);
    while (text.length() < 3) text.insert(0, SWCharString(u"0"));
    return text;
}

}  // namespace

CInfoObject::CInfoObject(CInfoCollection* collection)
    : CInfoWireObject(collection ? collection->GetTimeZone() : 0,
                      collection ? collection->GetUrlVersion() : Plxlibhelper400::PLX_URL_VERSION_CURRENT),
      m_pInfoCollection(CSmartRefCountPtr<CInfoCollection>::AddRef(collection)) {}

CInfoObject::~CInfoObject() {
    m_Names.clear();
    m_pFileOps = nullptr;
    m_pSecurityInfo2 = nullptr;
    m_pSecurityInfo = nullptr;
    m_pProcessInfo = nullptr;
    m_pScheduleInfo = nullptr;
    m_pInfoCollection = nullptr;
}

CSmartRefCountPtr<CScheduleInfo> CInfoObject::GetSchedulingInfo() {
    RaiseNotBuilt(__FILE__, __LINE__, "schedule information");
}
CSmartRefCountPtr<CProcessInfo> CInfoObject::GetProcessingInfo() {
    RaiseNotBuilt(__FILE__, __LINE__, "processing information");
}
CSmartRefCountPtr<CInfoObSecurityInfo> CInfoObject::GetSecurityInfo(void*, bool) {
    RaiseNotBuilt(__FILE__, __LINE__, "security information");
}
CSmartRefCountPtr<CInfoObSecurityInfo2> CInfoObject::GetSecurityInfo2(bool) {
    RaiseNotBuilt(__FILE__, __LINE__, "security information with roles");
}
CSmartRefCountPtr<CInfoObjFileOpInfo> CInfoObject::GetFileOps() {
    RaiseNotBuilt(__FILE__, __LINE__, "file operations");
}
bool CInfoObject::HasSchedulingInfo() const {
    CS_Lock lock(m_lock);
    return m_pScheduleInfo != nullptr;
}

CSmartRefCountPtr<CInfoCollection> CInfoObject::GetCollection() const {
    CS_Lock lock(m_lock);
    return m_pInfoCollection;
}

CSmartRefCountPtr<CRuduZadar> CInfoObject::GetConnection() const {
    CSmartRefCountPtr<CInfoCollection> collection = GetCollection();
    return collection ? collection->GetConnection() : CSmartRefCountPtr<CRuduZadar>();
}

uint32_t CInfoObject::GetTimeZoneId() const {
    CSmartRefCountPtr<CInfoCollection> collection = GetCollection();
    return collection ? collection->GetTimeZoneId() : 0;
}

bool CInfoObject::IsLegacyFormat() const {
    CSmartRefCountPtr<CInfoCollection> collection = GetCollection();
    return collection && collection->IsLegacyFormat();
}

void CInfoObject::MarkChildUpdate() {
    CS_Lock lock(m_lock);
    KESTREL_ASSERT(m_pInfoCollection != nullptr);
    if (m_pInfoCollection) m_pInfoCollection->MarkChildUpdate(m_ObjectId);
}

void CInfoObject::SetUpdateScheduleFlag(bool update) {
    CS_Lock lock(m_lock);
    m_bUpdateSchedule = update;
}
bool CInfoObject::GetUpdateScheduleFlag() const {
    CS_Lock lock(m_lock);
    return m_bUpdateSchedule;
}
void CInfoObject::SetReplaced(bool replaced) {
    CS_Lock lock(m_lock);
    m_bReplaced = replaced;
}
bool CInfoObject::IsReplaced() const {
    CS_Lock lock(m_lock);
    return m_bReplaced;
}

void CInfoObject::DetachFromCollection() {
    CSmartRefCountPtr<CInfoCollection> dropped;
    CS_Lock lock(m_lock);
    dropped = std::move(m_pInfoCollection);
}

void CInfoObject::MarkParentDirty(unsigned int id) {
    CS_Lock lock(m_lock);
    if (m_pInfoCollection) m_pInfoCollection->MarkUpdateProperty(m_ObjectId, id);
}

void CInfoObject::SetSpecialProperties(unsigned int id, const VARIANT& value) {
    VARIANT converted;
    VariantInit(&converted);
    auto as = [&](VARTYPE type) -> const VARIANT* {
        if (value.vt == type) return &value;
        if (FAILED(VariantChangeType(&converted, &value, 0, type))) return nullptr;
        return &converted;
    };
    switch (id) {
        case kPropName:
            if (const VARIANT* v = as(VT_BSTR)) SetName(SWCharString::FromBSTR(v->bstrVal));
            break;
        case kPropType:
            if (const VARIANT* v = as(VT_I4)) SetType(static_cast<uint16_t>(v->lVal & 0xFFFF));
            break;
        case kPropTypeFlag:
            if (const VARIANT* v = as(VT_BOOL)) SetTypeFlag(v->boolVal == VARIANT_TRUE);
            break;
        case kPropParentId:
            if (const VARIANT* v = as(VT_I4)) SetParentId(static_cast<uint32_t>(v->lVal));
            break;
        case kPropParentByRef:
            SetFlag(eParentByRef);
            break;
        default:
            break;
    }
    VariantClear(&converted);
}

void CInfoObject::RemoveChildReferences() {
    CInfoWireObject::RemoveChildReferences();
    CS_Lock lock(m_lock);
    m_pProcessInfo = nullptr;
    m_pScheduleInfo = nullptr;
}

void CInfoObject::CleanupDirtyProperties() {
    ClearFlag(~kCleanupKeepMask);
    CInfoWireObject::CleanupDirtyProperties();
    CS_Lock lock(m_lock);
    if (m_pSchedulingBag) m_pSchedulingBag->CleanupDirtyProperties();
    if (m_pProcessingBag) m_pProcessingBag->CleanupDirtyProperties();
}

void CInfoObject::UpdateUrlProps() {
    // The schedule and processing information refresh their properties here
    // once they exist; the object's own bags need nothing more.
    CInfoWireObject::UpdateUrlProps();
}

void CInfoObject::DumpBag(const char* bagName, const CWireObject& bag, int byteCount, bool schedule) {
    const bool atZero = Kestrel400::SLogger::ShouldTrace(0, __FILE__);
    if (!atZero && !Kestrel400::SLogger::ShouldTrace(3, __FILE__)) return;
    std::ostringstream text;
    WithoutSecrets(bag)->Dump(text);
    const SWCharString rendered(text.str());
    const int32_t id = static_cast<int32_t>(GetObjectId());
    if (atZero) {
        RZ_TRACE(0, SWCharString("Dump object id %1 ") + SWCharString(bagName) + SWCharString(u":\n%2"), id,
                 rendered);
    } else {
        const SWCharString format = SWCharString(bagName) + SWCharString(u":\t[CopyDirtyProperties]\t[") +
                                    Kestrel400::SWCharStringConv::ToString(static_cast<const void*>(this)) +
                                    SWCharString(u"]\t[%1]\t[%2] [%3] [%4]");
        RZ_TRACE(3, format, byteCount, static_cast<int32_t>(schedule), id, rendered);
    }
}

void CInfoObject::CopyDirtyProperties(PLX_PLXi_info_wire_ob3& record, int& byteCount, bool schedule) {
    CS_Lock lock(m_lock);
    record.uid = m_ObjectId;
    record.parentId = m_ParentId;
    record.name = Broker::NewCorbaWString(std::u16string_view(m_Name.str()));
    record.objType = m_Type;
    record.options = m_Flags;
    record.lastTimeStamp = m_TimeStamp;
    const bool full = (m_Flags & eCreate) != 0 || m_bReplaced;
    auto text = [full](const CWireObject& bag) { return full ? bag.MakeURLA(0x2000000, 0) : bag.MakeURLADelta(); };

    std::string main = text(*this);
    byteCount += static_cast<int>(main.size());
    record.propBag = CORBA::string_dup(main.c_str());
    DumpBag("MAIN BAG", *this, byteCount, schedule);

    // The inner bags travel as the schedule and processing information write
    // them; until those exist, an object's own inner bags go as they are.
    auto inner = [&](const CWireObjectPtr& bag, const char* name) -> CORBA::String_var {
        if (!bag) return CORBA::string_dup("");
        std::string t = text(*bag);
        byteCount += static_cast<int>(t.size());
        DumpBag(name, *bag, byteCount, schedule);
        return CORBA::string_dup(t.c_str());
    };
    record.scheduleInfo = inner(m_pSchedulingBag, "SCHEDULING BAG");
    record.processingInfo = inner(m_pProcessingBag, "PROCESSING BAG");
}

void CInfoObject::LoadProperties(const SIArray<SWCharString>& names) {
    for (const SWCharString& name : names) {
        if (!name.isEmpty() && !IsQueryPropertyName(name)) {
            RZ_THROW(Plxlibhelper400::PLX_E_INVALID_ARGUMENT,
                     SWCharString(u"Not a property name: ") + name);
        }
    }
    CS_Lock lock(m_lock);
    SIArray<SWCharString> missing;
    for (const SWCharString& name : names) {
        if (name.isEmpty()) continue;
        unsigned int id = 0;
        CWireObjectPtr bag = GetBagForName(name, id, false);
        if (bag && !bag->IsPresent(id)) missing.Add(name);
    }
    if (missing.empty()) return;
    CSmartRefCountPtr<CRuduZadar> connection = GetConnection();
    if (!connection) return;

    SWCharString query(u"SELECT ");
    for (size_t i = 0; i < missing.size(); ++i) {
        if (i) query += u", ";
        query += missing[i];
    }
    query += u" FROM CI_INFOOBJECTS,CI_SYSTEMOBJS, CI_APPOBJECTS WHERE ";
    query += Plxlibhelper400::WP_SI_ID_W;
    query += u" = ";
    query += Kestrel400::SWCharStringConv::ToString(m_ObjectId);

    CInfoCollectionPtr found = connection->NewCollection();
    if (!found) return;
    struct Detach {
        CInfoCollection* c;
        ~Detach() { c->DetachObjects(); }
    } detach{found.get()};
    if (!connection->Query(0, query, found) || found->GetValidSize() != 1) return;
    CInfoCollectionIterator it = found->GetIterator();
    CInfoWireObjectPtr source = it.GetCurrent();
    if (!source) return;
    auto copyAll = [](const CWireObject& from, CWireObject& to) {
        SIArray<unsigned int> ids;
        from.GetPropertyArray(ids);
        for (unsigned int id : ids) {
            CWireValue value;
            uint32_t flags = 0;
            if (from.GetProperty(id, value, flags)) to.AddProperty(id, value, flags);
        }
    };
    copyAll(*source, *this);
    if (CWireObjectPtr s = source->GetSchedulingBag(true)) copyAll(*s, *GetSchedulingBag());
    if (CWireObjectPtr p = source->GetProcessingBag(true)) copyAll(*p, *GetProcessingBag());
}

void CInfoObject::GetObjectFilePath(SWCharString& path, const SWCharString& basePath) const {
    const uint32_t id = GetObjectId();
    const SWCharString idText = Kestrel400::SWCharStringConv::ToString(id);
    if (IsLegacyFormat()) {
        const unsigned int bucket = id % 100;
        SWCharString folder = (bucket < 10 ? SWCharString(u"0") : SWCharString()) +
                              Kestrel400::SWCharStringConv::ToString(bucket) + u"/" + idText + u"/";
        path = basePath;
        if (!path.isEmpty() && !path.endsWith(SWCharString(u"/")) && !path.endsWith(SWCharString(u"\\")))
            path += u"/";
        path += folder;
        return;
    }
    path = basePath + u"a_";
    for (int shift = 0; shift < 24; shift += 8) path += ThreeDigits((id >> shift) & 0xFF) + u"/";
    path += idText + u"/";
}

void CInfoObject::AddName(const SWCharString& name) {
    CS_Lock lock(m_lock);
    m_Names.Add(name);
}

void CInfoObject::GetNames(SIArray<SWCharString>& names) const {
    CS_Lock lock(m_lock);
    names.assign(m_Names.begin(), m_Names.end());
}

void CInfoObject::PrepareForSchedule() {}
void CInfoObject::CheckDestinationCleared() {}
