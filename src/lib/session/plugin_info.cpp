#include "session/plugin_info.h"

#include <limits>

#include "kestrel/swcharstring_conv.h"
#include "session/object_url.h"
#include "session/plugin_registry.h"

using Kestrel400::SWCharString;
using Kestrel400::SWCharStringConv;

namespace {

// The property names, in the order of the fields.
const char16_t kType[] = u"SI_PLUGIN_TYPE";
const char16_t kProgId[] = u"SI_PLUGIN_PROGID";
const char16_t kPinFile[] = u"SI_PLUGIN_PINFILE";
const char16_t kName[] = u"SI_PLUGIN_NAME";
const char16_t kPropIndex[] = u"SI_PLUGIN_PROPINDEX";
const char16_t kObjectTypeName[] = u"SI_PLUGIN_OBJECTTYPENAME";
const char16_t kCategory[] = u"SI_PLUGIN_CAT";
const char16_t kVersion[] = u"SI_PLUGIN_VERSION";
const char16_t kDllName[] = u"SI_PLUGIN_DLLNAME";
const char16_t kRootFolderId[] = u"SI_PLUGIN_ROOTFOLDERID";
const char16_t kRoles[] = u"SI_PLUGIN_ROLES";
const char16_t kRights[] = u"SI_PLUGIN_RIGHTS";
const char16_t kLimits[] = u"SI_PLUGIN_LIMITS";
const char16_t kCanBeScheduled[] = u"SI_PLUGIN_OBJECTS_CAN_BE_SCHEDULED";
const char16_t kCanBeSentToDest[] = u"SI_PLUGIN_OBJECTS_CAN_BE_SENT_TO_DEST";
const char16_t kManagedDest[] = u"SI_MANAGED_DEST";
const char16_t kKind[] = u"SI_PLUGIN_KIND";
const char16_t kRootFolderIds[] = u"SI_PLUGIN_ROOTFOLDERIDS";
const char16_t kUseOnlyOwnRights[] = u"SI_PLUGIN_USEONLYOWNRIGHTS";
const char16_t kIcon1[] = u"SI_PLUGIN_ICON_1_A";
const char16_t kIcon2[] = u"SI_PLUGIN_ICON_2_A";
const char16_t kIsWebAppContent[] = u"SI_PLUGIN_IS_WEBAPP_CONTENT";

// Typed views of an object URL's string properties: numbers in decimal,
// flags as "1" or "0", arrays as decimal numbers joined by ",". A value that
// does not read as its type leaves the field as it was.
class TypedUrl {
  public:
    explicit TypedUrl(CObUrl& url) : m_url(url) {}

    void Set(const char16_t* name, const SWCharString& value) { m_url.SetPropString(name, value); }
    template <class T>
    void SetNumber(const char16_t* name, T value) { Set(name, SWCharStringConv::ToString(value)); }
    void SetBool(const char16_t* name, bool value) { Set(name, value ? u"1" : u"0"); }
    void SetArray(const char16_t* name, const Kestrel400::SIArray<uint32_t>& values) {
        SWCharString text;
        for (size_t i = 0; i < values.size(); ++i) {
            if (i) text += u',';
            text += SWCharStringConv::ToString(values[i]);
        }
        Set(name, text);
    }

    void Get(const char16_t* name, SWCharString& out) const { m_url.GetPropString(name, out); }
    template <class T>
    void GetNumber(const char16_t* name, T& out) const {
        SWCharString text;
        T value{};
        if (m_url.GetPropString(name, text) && SWCharStringConv::FromString(text.trimmed(), value)) out = value;
    }
    void GetBool(const char16_t* name, bool& out) const {
        SWCharString text;
        if (!m_url.GetPropString(name, text)) return;
        text.trim();
        if (text == u"1" || text.equalsNoCase(u"true")) out = true;
        if (text == u"0" || text.equalsNoCase(u"false")) out = false;
    }
    void GetArray(const char16_t* name, Kestrel400::SIArray<uint32_t>& out) const {
        SWCharString text;
        if (!m_url.GetPropString(name, text)) return;
        Kestrel400::SIArray<uint32_t> values;
        if (!text.trimmed().isEmpty()) {
            for (const SWCharString& part : text.split(u',')) {
                uint32_t value = 0;
                if (!SWCharStringConv::FromString(part.trimmed(), value)) return;
                values.Add(value);
            }
        }
        out = values;
    }

  private:
    CObUrl& m_url;
};

}  // namespace

CPluginInfo::CPluginInfo(int platformVersion) : m_platformVersion(platformVersion) {}

CPluginInfo::CPluginInfo(const SWCharString& url, int platformVersion) : m_platformVersion(platformVersion) {
    ParseURL(url);
}

SWCharString CPluginInfo::MakePropertiesURL() const {
    CObUrl url;
    TypedUrl props(url);
    props.SetNumber(kType, m_type);
    props.Set(kProgId, m_progId);
    props.Set(kPinFile, m_pinFile);
    props.Set(kName, m_name);
    props.Set(kPropIndex, m_propIndex);
    props.Set(kObjectTypeName, m_objectTypeName);
    props.SetNumber(kCategory, m_category);
    props.Set(kVersion, m_version);
    props.Set(kDllName, m_dllName);
    props.SetNumber(kRootFolderId, m_rootFolderId);
    props.Set(kRoles, m_roles);
    props.Set(kRights, m_rights);
    props.Set(kLimits, m_limits);
    props.SetBool(kCanBeScheduled, m_objectsCanBeScheduled);
    props.SetBool(kCanBeSentToDest, m_objectsCanBeSentToDest);
    props.SetBool(kManagedDest, m_managedDest);
    props.Set(kKind, m_kind);
    props.SetArray(kRootFolderIds, m_rootFolderIds);
    props.SetBool(kUseOnlyOwnRights, m_useOnlyOwnRights);
    props.Set(kIcon1, m_icon1);
    props.Set(kIcon2, m_icon2);
    props.SetBool(kIsWebAppContent, m_isWebAppContent);
    return url.MakeURL();
}

SWCharString CPluginInfo::MakeObjectURL() const {
    CObUrl url;
    url.SetClassName(u"CPluginInfo");
    url.SetPropString(u"ObjectURL", MakePropertiesURL());
    return url.MakeURL();
}

bool CPluginInfo::ParseURL(const SWCharString& text) {
    CObUrl url(text);
    if (!url.IsValid()) return false;
    const TypedUrl props(url);
    props.GetNumber(kType, m_type);
    props.Get(kProgId, m_progId);
    props.Get(kPinFile, m_pinFile);
    props.Get(kName, m_name);
    props.Get(kPropIndex, m_propIndex);
    props.Get(kObjectTypeName, m_objectTypeName);
    props.GetNumber(kCategory, m_category);
    props.Get(kVersion, m_version);
    props.Get(kDllName, m_dllName);
    props.GetNumber(kRootFolderId, m_rootFolderId);
    props.Get(kRoles, m_roles);
    props.Get(kRights, m_rights);
    props.Get(kLimits, m_limits);
    props.GetBool(kCanBeScheduled, m_objectsCanBeScheduled);
    props.GetBool(kCanBeSentToDest, m_objectsCanBeSentToDest);
    props.GetBool(kManagedDest, m_managedDest);
    props.Get(kKind, m_kind);
    props.GetArray(kRootFolderIds, m_rootFolderIds);
    props.GetBool(kUseOnlyOwnRights, m_useOnlyOwnRights);
    props.Get(kIcon1, m_icon1);
    props.Get(kIcon2, m_icon2);
    props.GetBool(kIsWebAppContent, m_isWebAppContent);
    return true;
}

SWCharString CPluginInfo::GetCategoryKey() const { return CategoryKeyFromIndex(m_category); }

SWCharString CPluginInfo::GetDllName() const {
    if (m_dllName.isEmpty() && m_category == kAuthPluginCategory) return m_progId;
    return m_dllName;
}

SWCharString CPluginInfo::GetBaseDirectory() const { return GetPluginBaseDir(m_platformVersion); }
