// EnumImplBase: the common base of the collection templates (IEnumImpl over
// element objects, IEnumTypesImpl over plain values): the key map from names
// and id keys to 0-based element indices, the cursor, the error report of the
// collections and the parts of Skip, Clone and _NewEnum they share.
#pragma once

#include <cstdint>
#include <functional>
#include <new>

#include "atl/com_enum.h"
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
// The same with at most one message parameter: text, when given.
inline HRESULT SEnumReportErrorText(REFCLSID clsid, REFIID iid, unsigned long messageId, const OLECHAR* text,
                                    HRESULT hr) {
    SEnumMessageParams params;
    if (text) params.Add(Kestrel400::SWCharString(text));
    return SEnumReportError(clsid, iid, messageId, params, hr);
}

class EnumImplBase : public SComObjectBase {
  public:
    typedef Kestrel400::SIMap<Kestrel400::SWCharMapStringCI, int> KeyMap;
    typedef ATL::CComEnum<IEnumVARIANT, &IID_IEnumVARIANT, VARIANT, ATL::_Copy<VARIANT>> VariantEnum;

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
    // Moves the cursor on by up to count of size items: S_FALSE when it
    // reached the end first. Each step lowers the count before it looks at
    // the end, so the step that finds the end counts as taken; remaining:
    // the count left after the loop.
    HRESULT StepCursor(LONG count, size_t size, int64_t* remaining) {
        HRESULT hr = S_OK;
        int64_t left = count;
        while (left != 0) {
            --left;
            if (m_position >= size) {
                hr = S_FALSE;
                break;
            }
            ++m_position;
        }
        *remaining = left;
        return hr;
    }

    // Makes a new collection object, copies into it under the object lock the
    // items (copyItems(clone), answering an HRESULT), the cursor, the keys and
    // the locale, and queries it for iid into *out. A clone that is not handed
    // out is deleted. created: false when no object could be made
    // (kEnumCloneFailed).
    template <class Object, class CopyItems>
    HRESULT CloneCollection(Object** clone, REFIID iid, void** out, bool* created, CopyItems copyItems) {
        *clone = nullptr;
        *out = nullptr;
        const HRESULT made = SComCreateObject(clone);
        *created = SUCCEEDED(made) && *clone;
        if (!*created) return kEnumCloneFailed;
        Object* copy = *clone;
        HRESULT hr = S_OK;
        {
            SObjectLock hold(this);
            try {
                hr = copyItems(*copy);
                copy->m_position = m_position;
                copy->m_keys = m_keys;
            } catch (const std::bad_alloc&) {
                hr = E_OUTOFMEMORY;
            }
            copy->m_ObjectLocale = GetObjectLocale();
        }
        if (SUCCEEDED(hr)) hr = copy->QueryInterface(iid, out);
        if (FAILED(hr)) {
            *out = nullptr;
            delete copy;  // still at count 0
        }
        return hr;
    }

    // An enumerator over n VARIANTs, which fill(items) sets (doing its own
    // locking), into *pVal. noEnumerator: set when no enumerator object could
    // be made (E_OUTOFMEMORY).
    template <class Fill>
    static HRESULT NewVariantEnum(size_t n, IUnknown** pVal, bool* noEnumerator, Fill fill) {
        *noEnumerator = false;
        VARIANT* items = new (std::nothrow) VARIANT[n ? n : 1];
        if (!items) return E_OUTOFMEMORY;
        for (size_t i = 0; i < n; ++i) VariantInit(&items[i]);
        ATL::CComObject<VariantEnum>* enumerator = nullptr;
        if (FAILED(ATL::CComObject<VariantEnum>::CreateInstance(&enumerator)) || !enumerator) {
            delete[] items;
            *noEnumerator = true;
            return E_OUTOFMEMORY;
        }
        fill(items);
        HRESULT hr = enumerator->Init(items, items + n, nullptr, ATL::AtlFlagCopy);
        if (SUCCEEDED(hr)) hr = enumerator->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(pVal));
        if (FAILED(hr)) {
            *pVal = nullptr;
            delete enumerator;
        }
        for (size_t i = 0; i < n; ++i) VariantClear(&items[i]);
        delete[] items;
        return hr;
    }

    KeyMap m_keys;
    unsigned m_position = 0;
};
