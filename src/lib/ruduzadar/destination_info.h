// Destinations of a schedule: CDestinationInfo wraps one destination bag
// (property 27 names the plug-in kind); its member bags hold the output
// formats (with their document formats), the plug-in's artifacts and the
// static documents, each handed out by a list with one object per member.
#pragma once

#include <cstdint>

#include "kestrel/refcount.h"
#include "kestrel/swcharstring.h"
#include "plxhelper/wire_object.h"
#include "ruduzadar/member_bags.h"

namespace DestinationProps {
inline constexpr unsigned int kPluginKind = 27;
inline constexpr unsigned int kFlag2067 = 2067;
inline constexpr unsigned int kScheduleOptions = 379;
// Looked up inside the kScheduleOptions bag, not in the destination bag itself.
inline constexpr unsigned int kEnableAttachments = 518;
// This id and the next two name member bags of the destination; each one is paired with its own
// cached list in CDestinationInfo.
inline constexpr unsigned int kFormats = 2531;
inline constexpr unsigned int kPluginArtifacts = 2533;
inline constexpr unsigned int kStaticDocuments = 2534;
// Belongs to the bag of a single format, one level below kFormats.
inline constexpr unsigned int kDocumentFormats = 2530;
// The kItem ids are read from an item's own bag and are shared by formats, artifacts, static
// documents and document formats.
inline constexpr unsigned int kItemInt2888 = 2888;
inline constexpr unsigned int kItemText2532 = 2532;
inline constexpr unsigned int kItemInt2 = 2;
inline constexpr unsigned int kItemText190 = 190;
inline constexpr unsigned int kItemText2546 = 2546;
inline constexpr unsigned int kFormatInt2587 = 2587;
}  // namespace DestinationProps

// The typed accessors of an item's member bag (defaults without a bag).
class CDestinationItemBase {
  public:
    // The item shares the bag with its other holders, so a setter changes what they see as well.
    explicit CDestinationItemBase(Plxlibhelper400::CPropWireObjectPtr bag) : m_pItemBag(std::move(bag)) {}
    int32_t GetInt2888() const { return ReadLong(DestinationProps::kItemInt2888); }
    void SetInt2888(int32_t v) { WriteLong(DestinationProps::kItemInt2888, v); }
    Kestrel400::SWCharString GetText2532() const { return ReadText(DestinationProps::kItemText2532); }
    void SetText2532(const Kestrel400::SWCharString& v) { WriteText(DestinationProps::kItemText2532, v); }
    int32_t GetInt2() const { return ReadLong(DestinationProps::kItemInt2); }
    void SetInt2(int32_t v) { WriteLong(DestinationProps::kItemInt2, v); }
    Kestrel400::SWCharString GetText190() const { return ReadText(DestinationProps::kItemText190); }
    void SetText190(const Kestrel400::SWCharString& v) { WriteText(DestinationProps::kItemText190, v); }
    // This text has no setter, so through this class it can only be read.
    Kestrel400::SWCharString GetText2546() const { return ReadText(DestinationProps::kItemText2546); }
    // Returns a reference to the member itself, which turns null after RemoveChildReferences; copy
    // the pointer to keep the bag.
    const Plxlibhelper400::CPropWireObjectPtr& GetItemBag() const { return m_pItemBag; }
    // Drops only this object's reference. Afterwards the getters return 0 or empty text and the
    // setters do nothing.
    void RemoveChildReferences() { m_pItemBag = nullptr; }

  protected:
    // These four helpers test for a null bag, so the accessors built on them need no check of
    // their own. They take no lock.
    int32_t ReadLong(unsigned int id) const;
    void WriteLong(unsigned int id, int32_t v);
    Kestrel400::SWCharString ReadText(unsigned int id) const;
    void WriteText(unsigned int id, const Kestrel400::SWCharString& v);
    Plxlibhelper400::CPropWireObjectPtr m_pItemBag;
};

// Reference counting plus the shared accessors. Unlike CDestinationFormat it is not a wire object
// and has no member list below it.
class CDestinationItem : public Kestrel400::CRefCount, public CDestinationItemBase {
  public:
    explicit CDestinationItem(Plxlibhelper400::CPropWireObjectPtr bag) : CDestinationItemBase(std::move(bag)) {}
    // Lives in this object only and is not stored in the bag, so another wrapper made for the same
    // member starts with false again.
    bool m_bFlag = false;
};
// This class and the two after it add nothing to CDestinationItem; they exist as separate types so
// that a list of artifacts cannot be passed where static documents or document formats are
// expected.
class CDestinationPluginArtifact : public CDestinationItem {
  public:
    using CDestinationItem::CDestinationItem;
};
class CDestinationStaticDocument : public CDestinationItem {
  public:
    using CDestinationItem::CDestinationItem;
};
class CDestinationDocumentFormat : public CDestinationItem {
  public:
    using CDestinationItem::CDestinationItem;
};

typedef CMemberItems<CDestinationPluginArtifact> CDestinationPluginArtifactItems;
typedef CMemberItems<CDestinationStaticDocument> CDestinationStaticDocumentItems;
typedef CMemberItems<CDestinationDocumentFormat> CDestinationDocumentFormatItems;

// Both bases offer RemoveChildReferences, so the override names the one it wants: a virtual call
// through the wire object then releases the item's bag.
class CDestinationFormat : public Plxlibhelper400::CPropWireObject, public CDestinationItemBase {
  public:
    explicit CDestinationFormat(Plxlibhelper400::CPropWireObjectPtr bag) : CDestinationItemBase(std::move(bag)) {}
    int32_t GetInt2587() const { return ReadLong(DestinationProps::kFormatInt2587); }
    void SetInt2587(int32_t v) { WriteLong(DestinationProps::kFormatInt2587, v); }
    uint32_t GetDocumentFormats(Kestrel400::CSmartRefCountPtr<CDestinationDocumentFormatItems>& out);
    void RemoveChildReferences() override { CDestinationItemBase::RemoveChildReferences(); }

  private:
    // Filled through GetDocumentFormats, which holds the inherited m_lock while it hands this
    // pointer to the list helper.
    Kestrel400::CSmartRefCountPtr<CDestinationDocumentFormatItems> m_pDocumentFormats;
};
typedef CMemberItems<CDestinationFormat> CDestinationFormatItems;

class CDestinationInfo : public Plxlibhelper400::CPropWireObject {
  public:
    static constexpr const char16_t* kSmtpKind = u"VantixMeridor.Smtp";

    CDestinationInfo(Plxlibhelper400::CPropWireObjectPtr bag, bool checkEmpty);
    // Delegates with checkEmpty off, so IsEmpty is false for objects made this way.
    explicit CDestinationInfo(Plxlibhelper400::CPropWireObjectPtr bag) : CDestinationInfo(std::move(bag), false) {}
    ~CDestinationInfo() override;

    Kestrel400::SWCharString GetPluginKind() const;
    Plxlibhelper400::CPropWireObjectPtr GetBag() const;
    bool IsEmpty() const;
    void GetScheduleOptions(Plxlibhelper400::CPropWireObjectPtr& out) const;
    int GetScheduleOptionsCount() const;
    uint32_t GetFormats(Kestrel400::CSmartRefCountPtr<CDestinationFormatItems>& out);
    uint32_t GetPluginArtifacts(Kestrel400::CSmartRefCountPtr<CDestinationPluginArtifactItems>& out);
    uint32_t GetStaticDocuments(Kestrel400::CSmartRefCountPtr<CDestinationStaticDocumentItems>& out);
    // For an SMTP destination, switches off the sending of attachments in its
    // schedule options; true when they now say so.
    bool CheckAndFixSMTPLinkDestination();
    void RemoveChildReferences() override;

  private:
    // Guards the bag pointer and the three cached lists, not the contents of the bag. It is
    // mutable so that const getters can take it.
    mutable Kestrel400::CS_Wrapper m_infoLock;
    Plxlibhelper400::CPropWireObjectPtr m_pDestBag;
    // Set by the constructor alone, which is why IsEmpty reads it without the lock.
    bool m_bCheckEmpty;
    // This list and the two below are caches for the getters of the same kind; a getter passes its
    // cache by reference to the shared helper, under m_infoLock.
    Kestrel400::CSmartRefCountPtr<CDestinationFormatItems> m_pFormats;
    Kestrel400::CSmartRefCountPtr<CDestinationPluginArtifactItems> m_pArtifacts;
    Kestrel400::CSmartRefCountPtr<CDestinationStaticDocumentItems> m_pStaticDocuments;
};
typedef Kestrel400::CSmartRefCountPtr<CDestinationInfo> CDestinationInfoPtr;
