// EnumImplBase: the common base of the collection templates (IEnumImpl over
// element objects, IEnumTypesImpl over plain values): the key map from names
// and id keys to 0-based element indices, and the error report of the
// collections.
#pragma once

#include <functional>

#include "comrt/comrt.h"
#include "kestrel/containers.h"
#include "kestrel/swcharstring.h"
#include "kestrel/swcharstring_ci.h"
#include "scomobjectbase.h"

// The system's own failure codes of the collections.
constexpr HRESULT kEnumIndexSelectsNothing = static_cast<HRESULT>(0x80042A37);  // message 42208
constexpr HRESULT kEnumCloneFailed = static_cast<HRESULT>(0x80042A2F);          // message 42200
constexpr unsigned long kMsgEnumIndexSelectsNothing = 42208;
constexpr unsigned long kMsgEnumCloneFailed = 42200;
constexpr unsigned long kMsgEnumNoEnumerator = 42502;
constexpr unsigned long kMsgInvalidPointer = 42505;

typedef Kestrel400::SIArray<Kestrel400::SWCharString> SEnumMessageParams;

// One error report of a collection, as the error reporter receives it.
struct SEnumErrorReport {
    CLSID clsid;
    IID iid;
    unsigned long messageId;
    SEnumMessageParams params;
    HRESULT hr;
};
// Every report also goes to the observer, if one is set (answers the previous one).
typedef std::function<void(const SEnumErrorReport&)> SEnumErrorObserver;
SEnumErrorObserver SEnumSetErrorObserver(SEnumErrorObserver observer);

// Reports an error of a collection through the library's error reporting:
// sets the calling thread's error object and answers hr.
HRESULT SEnumReportError(REFCLSID clsid, REFIID iid, unsigned long messageId,
                         const SEnumMessageParams& params, HRESULT hr);

class EnumImplBase : public SComObjectBase {
  public:
    typedef Kestrel400::SIMap<Kestrel400::SWCharMapStringCI, int> KeyMap;

    EnumImplBase() = default;
    ~EnumImplBase() override = default;

    // "#" followed by the id in decimal.
    static Kestrel400::SWCharString MakeIdKey(long id);

    // Insert or overwrite, under the object lock; keys compare without regard to case.
    void AddNameKey(int index, const Kestrel400::SWCharStringCI& name);
    void AddIdKey(int index, long id);
    // The index registered for key, or -1.
    int FindKey(const Kestrel400::SWCharStringCI& key);

  protected:
    KeyMap m_keys;
};
