// SAFEARRAYs. Each descriptor this runtime makes is preceded by 16 bytes that
// hold its element VARTYPE in the last four (FADF_HAVEVARTYPE). rgsabound and
// the index vectors list the rightmost dimension first; the data is laid out
// with that dimension varying fastest, so the leftmost dimension (the last
// bound) is the one SafeArrayRedim can change while keeping the data.
#include "comrt/safearray.h"

#include <cstdlib>
#include <cstring>

#include "comrt/bstr.h"
#include "comrt/interfaces.h"
#include "comrt/variant.h"
#include "variant_internal.h"

namespace {

// The type takes bytes 12 to 15 of the block, directly before the descriptor. A prefix of 16 also
// keeps the descriptor on a 16-byte boundary when the allocator returns one.
constexpr size_t kPrefixBytes = 16;
// SafeArrayLock refuses to count beyond this.
constexpr ULONG kMaxLocks = 0xFFFF;
// Marks memory that belongs to the caller: SafeArrayDestroy releases the elements but frees
// neither data nor descriptor, and SafeArrayRedim refuses the array.
constexpr USHORT kNotOwnedFeatures = FADF_AUTO | FADF_STATIC | FADF_EMBEDDED;
// Marks elements that own something. With none of these bits set, elements are copied as raw bytes
// and dropped without further work.
constexpr USHORT kElementFeatures = FADF_BSTR | FADF_UNKNOWN | FADF_DISPATCH | FADF_VARIANT;

// SAFEARRAY already has room for one bound, so three dimensions add two. cDims must not be 0, as
// the unsigned subtraction would wrap; callers check that first.
size_t DescriptorBytes(UINT cDims) { return sizeof(SAFEARRAY) + (cDims - 1) * sizeof(SAFEARRAYBOUND); }

// The zero fill leaves the array unlocked, without data and with empty bounds. The result points
// inside the allocated block, so it must be given back through FreeDescriptor and not to free
// directly.
SAFEARRAY* AllocateDescriptor(UINT cDims, VARTYPE vt) {
    auto* block = static_cast<unsigned char*>(std::calloc(1, kPrefixBytes + DescriptorBytes(cDims)));
    if (block == nullptr) return nullptr;
    auto* psa = reinterpret_cast<SAFEARRAY*>(block + kPrefixBytes);
    psa->cDims = static_cast<USHORT>(cDims);
    const DWORD storedType = vt;
    std::memcpy(block + kPrefixBytes - sizeof storedType, &storedType, sizeof storedType);
    psa->fFeatures = FADF_HAVEVARTYPE;
    return psa;
}

// Steps back over the prefix, so it suits only descriptors from AllocateDescriptor. The data must
// be freed beforehand, as nothing here looks at pvData.
void FreeDescriptor(SAFEARRAY* psa) { std::free(reinterpret_cast<unsigned char*>(psa) - kPrefixBytes); }

// The bit chosen here decides how ReleaseElements, CopyElements and SafeArrayPutElement treat an
// element; 0 means plain bytes.
USHORT FeaturesOf(VARTYPE vt) {
    switch (vt) {
        case VT_BSTR:
            return FADF_BSTR;
        case VT_UNKNOWN:
            return FADF_UNKNOWN;
        case VT_DISPATCH:
            return FADF_DISPATCH;
        case VT_VARIANT:
            return FADF_VARIANT;
        default:
            return 0;
    }
}

// Number of elements; false when it (or its size in bytes) does not fit.
bool ElementCount(const SAFEARRAY* psa, size_t& count) {
    size_t n = 1;
    for (USHORT i = 0; i < psa->cDims; ++i) {
        const size_t dim = psa->rgsabound[i].cElements;
        // Divides instead of multiplying, so the test itself cannot overflow. The cap at half of
        // SIZE_MAX applies to the count here and to the size in bytes below. A dimension of 0
        // makes the count 0.
        if (dim != 0 && n > SIZE_MAX / 2 / dim) return false;
        n *= dim;
    }
    if (psa->cbElements != 0 && n > SIZE_MAX / 2 / psa->cbElements) return false;
    count = n;
    return true;
}

// Zero-filled data (a BSTR is null, a VARIANT VT_EMPTY); never a null pointer,
// so an array without elements can still be accessed.
void* AllocateData(size_t bytes) { return std::calloc(1, bytes == 0 ? 1 : bytes); }

// Leaves each slot null or cleared, so a second pass over the same elements releases nothing
// twice. Interface pointers of both kinds go through IUnknown, which IDispatch derives from.
void ReleaseElements(const SAFEARRAY* psa, unsigned char* first, size_t count) {
    if ((psa->fFeatures & kElementFeatures) == 0) return;  // plain values own nothing
    for (size_t i = 0; i < count; ++i) {
        void* element = first + i * psa->cbElements;
        if ((psa->fFeatures & FADF_BSTR) != 0) {
            BSTR* bstr = static_cast<BSTR*>(element);
            SysFreeString(*bstr);
            *bstr = nullptr;
        } else if ((psa->fFeatures & (FADF_UNKNOWN | FADF_DISPATCH)) != 0) {
            IUnknown** unknown = static_cast<IUnknown**>(element);
            if (*unknown != nullptr) (*unknown)->Release();
            *unknown = nullptr;
        } else if ((psa->fFeatures & FADF_VARIANT) != 0) {
            VariantClear(static_cast<VARIANT*>(element));
        }
    }
}

// Copies count elements into zero-filled storage; on failure what was copied
// is released again.
HRESULT CopyElements(const SAFEARRAY* psa, const unsigned char* from, unsigned char* to, size_t count) {
    if ((psa->fFeatures & kElementFeatures) == 0) {
        std::memcpy(to, from, count * psa->cbElements);
        return S_OK;
    }
    for (size_t i = 0; i < count; ++i) {
        const void* source = from + i * psa->cbElements;
        void* target = to + i * psa->cbElements;
        HRESULT hr = S_OK;
        if ((psa->fFeatures & FADF_BSTR) != 0) {
            if (!comrt::automation::CopyBstr(*static_cast<const BSTR*>(source), *static_cast<BSTR*>(target)))
                hr = E_OUTOFMEMORY;
        } else if ((psa->fFeatures & (FADF_UNKNOWN | FADF_DISPATCH)) != 0) {
            IUnknown* unknown = *static_cast<IUnknown* const*>(source);
            if (unknown != nullptr) unknown->AddRef();
            *static_cast<IUnknown**>(target) = unknown;
        } else {
            hr = VariantCopy(static_cast<VARIANT*>(target), static_cast<const VARIANT*>(source));
        }
        if (FAILED(hr)) {
            // Elements 0 to i - 1 hold copies at this point: a failure at i = 2 gives back 0 and
            // 1. The caller then has only the storage itself to free.
            ReleaseElements(psa, to, i);
            return hr;
        }
    }
    return S_OK;
}

// Byte offset of the element at rgIndices, or DISP_E_BADINDEX.
HRESULT OffsetOf(const SAFEARRAY* psa, const LONG* rgIndices, size_t& offset) {
    // Walks from the fastest dimension to the slowest, with stride as the cells per step. For
    // bounds of 4 from 0 and 3 from 1, indices {2, 2} give positions 2 and 1, so cell = 2 * 1 + 1
    // * 4 = 6; with 4-byte elements the offset is 24.
    size_t cell = 0;
    size_t stride = 1;
    for (USHORT i = 0; i < psa->cDims; ++i) {
        const SAFEARRAYBOUND& bound = psa->rgsabound[i];
        // Taken in 64 bits, because an index of 2147483647 with a lower bound of -1 lies
        // 2147483648 places in, more than a LONG holds. A dimension without elements refuses every
        // index.
        const int64_t position = static_cast<int64_t>(rgIndices[i]) - bound.lLbound;
        if (position < 0 || position >= static_cast<int64_t>(bound.cElements)) return DISP_E_BADINDEX;
        cell += static_cast<size_t>(position) * stride;
        stride *= bound.cElements;
    }
    offset = cell * psa->cbElements;
    return S_OK;
}

// Makes the descriptor, then the data. It returns null for a type without a size, a dimension
// count that is 0 or does not fit the 16-bit cDims, absent bounds, or lack of memory.
SAFEARRAY* Create(VARTYPE vt, UINT cDims, const SAFEARRAYBOUND* bounds) {
    const ULONG size = comrt::automation::ValueSize(vt);
    if (size == 0 || cDims == 0 || cDims > 0xFFFF || bounds == nullptr) return nullptr;
    SAFEARRAY* psa = AllocateDescriptor(cDims, vt);
    if (psa == nullptr) return nullptr;
    psa->fFeatures |= FeaturesOf(vt);
    psa->cbElements = size;
    // Two rows by three columns, given as {2, 3}, are stored as rgsabound[0] = 3 and rgsabound[1]
    // = 2.
    for (UINT i = 0; i < cDims; ++i) psa->rgsabound[cDims - 1 - i] = bounds[i];  // leftmost given first
    size_t count = 0;
    // ElementCount has to come first: only after it succeeds is count * size known not to
    // overflow.
    if (!ElementCount(psa, count) || (psa->pvData = AllocateData(count * size)) == nullptr) {
        FreeDescriptor(psa);
        return nullptr;
    }
    return psa;
}

}  // namespace

SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT cDims, SAFEARRAYBOUND* rgsabound) {
    return Create(vt, cDims, rgsabound);
}

// A count of 0 is accepted and gives an empty vector whose data pointer is still not null.
SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lLbound, ULONG cElements) {
    const SAFEARRAYBOUND bound{cElements, lLbound};
    return Create(vt, 1, &bound);
}

// A null array counts as destroyed. A locked one is refused and left as it was, so whoever holds a
// pointer from SafeArrayAccessData keeps valid data.
HRESULT SafeArrayDestroy(SAFEARRAY* psa) {
    if (psa == nullptr) return S_OK;
    if (__atomic_load_n(&psa->cLocks, __ATOMIC_ACQUIRE) != 0) return DISP_E_ARRAYISLOCKED;
    if (psa->pvData != nullptr) {
        size_t count = 0;
        // Must run before the data is freed, since the strings and interfaces to give back are
        // found through it.
        if (ElementCount(psa, count)) ReleaseElements(psa, static_cast<unsigned char*>(psa->pvData), count);
        if ((psa->fFeatures & kNotOwnedFeatures) == 0) {
            std::free(psa->pvData);
            psa->pvData = nullptr;
        }
    }
    // FreeDescriptor expects the 16-byte prefix, so a descriptor made in another way must carry
    // one of the kNotOwnedFeatures bits to get past this line.
    if ((psa->fFeatures & kNotOwnedFeatures) == 0) FreeDescriptor(psa);
    return S_OK;
}

UINT SafeArrayGetDim(SAFEARRAY* psa) { return psa == nullptr ? 0 : psa->cDims; }

UINT SafeArrayGetElemsize(SAFEARRAY* psa) { return psa == nullptr ? 0 : psa->cbElements; }

// nDim counts from 1 at the leftmost dimension, the reverse of the stored order: with two
// dimensions, 1 reads rgsabound[1] and 2 reads rgsabound[0].
HRESULT SafeArrayGetLBound(SAFEARRAY* psa, UINT nDim, LONG* plLbound) {
    if (psa == nullptr || plLbound == nullptr) return E_INVALIDARG;
    if (nDim == 0 || nDim > psa->cDims) return DISP_E_BADINDEX;
    *plLbound = psa->rgsabound[psa->cDims - nDim].lLbound;
    return S_OK;
}

// The upper bound is inclusive: 10 elements from 1 give 10. An empty dimension gives one less than
// its lower bound, so 0 elements from 0 give -1.
HRESULT SafeArrayGetUBound(SAFEARRAY* psa, UINT nDim, LONG* plUbound) {
    if (psa == nullptr || plUbound == nullptr) return E_INVALIDARG;
    if (nDim == 0 || nDim > psa->cDims) return DISP_E_BADINDEX;
    const SAFEARRAYBOUND& bound = psa->rgsabound[psa->cDims - nDim];
    *plUbound = static_cast<LONG>(static_cast<int64_t>(bound.lLbound) + bound.cElements - 1);
    return S_OK;
}

// Counts holders and does not shut them out from one another: several callers may hold the array
// at once. What a lock prevents is SafeArrayDestroy and SafeArrayRedim.
HRESULT SafeArrayLock(SAFEARRAY* psa) {
    if (psa == nullptr) return E_INVALIDARG;
    ULONG locks = __atomic_load_n(&psa->cLocks, __ATOMIC_ACQUIRE);
    // A failed exchange loads the current count into locks, so each retry tests the limit again on
    // a fresh value.
    do {
        if (locks >= kMaxLocks) return E_UNEXPECTED;
    } while (!__atomic_compare_exchange_n(&psa->cLocks, &locks, locks + 1, true, __ATOMIC_ACQ_REL,
                                          __ATOMIC_ACQUIRE));
    return S_OK;
}

HRESULT SafeArrayUnlock(SAFEARRAY* psa) {
    if (psa == nullptr) return E_INVALIDARG;
    ULONG locks = __atomic_load_n(&psa->cLocks, __ATOMIC_ACQUIRE);
    do {
        // Refusing at 0 keeps an unmatched unlock from wrapping the count round to a huge value.
        if (locks == 0) return E_UNEXPECTED;
    } while (!__atomic_compare_exchange_n(&psa->cLocks, &locks, locks - 1, true, __ATOMIC_ACQ_REL,
                                          __ATOMIC_ACQUIRE));
    return S_OK;
}

// On success the lock stays held and the caller must end it with SafeArrayUnaccessData; on failure
// nothing is locked and ppvData is not written.
HRESULT SafeArrayAccessData(SAFEARRAY* psa, void** ppvData) {
    if (psa == nullptr || ppvData == nullptr) return E_INVALIDARG;
    const HRESULT hr = SafeArrayLock(psa);
    if (FAILED(hr)) return hr;
    *ppvData = psa->pvData;
    return S_OK;
}

HRESULT SafeArrayUnaccessData(SAFEARRAY* psa) { return SafeArrayUnlock(psa); }

// Takes no lock. The pointer holds only until the array is resized or destroyed, so a caller who
// needs it longer locks the array itself.
HRESULT SafeArrayPtrOfIndex(SAFEARRAY* psa, LONG* rgIndices, void** ppvData) {
    if (psa == nullptr || rgIndices == nullptr || ppvData == nullptr) return E_INVALIDARG;
    size_t offset = 0;
    const HRESULT hr = OffsetOf(psa, rgIndices, offset);
    if (FAILED(hr)) return hr;
    *ppvData = static_cast<unsigned char*>(psa->pvData) + offset;
    return S_OK;
}

// Hands out a copy that the caller owns: a BSTR is duplicated and an interface gains a reference,
// so both must be released by the caller.
HRESULT SafeArrayGetElement(SAFEARRAY* psa, LONG* rgIndices, void* pv) {
    if (psa == nullptr || rgIndices == nullptr || pv == nullptr) return E_INVALIDARG;
    size_t offset = 0;
    HRESULT hr = OffsetOf(psa, rgIndices, offset);
    if (FAILED(hr)) return hr;
    hr = SafeArrayLock(psa);
    if (FAILED(hr)) return hr;
    const unsigned char* element = static_cast<const unsigned char*>(psa->pvData) + offset;
    if ((psa->fFeatures & FADF_VARIANT) != 0) {
        // The out VARIANT is taken as uninitialised, as an out parameter is.
        VariantInit(static_cast<VARIANT*>(pv));
        hr = VariantCopy(static_cast<VARIANT*>(pv), reinterpret_cast<const VARIANT*>(element));
    } else {
        // CopyElements wants zero-filled storage. What pv held before is overwritten and not
        // released.
        std::memset(pv, 0, psa->cbElements);
        hr = CopyElements(psa, element, static_cast<unsigned char*>(pv), 1);
    }
    SafeArrayUnlock(psa);
    return hr;
}

HRESULT SafeArrayPutElement(SAFEARRAY* psa, LONG* rgIndices, void* pv) {
    if (psa == nullptr || rgIndices == nullptr) return E_INVALIDARG;
    // A BSTR or an interface is given itself, so only those may be null.
    if (pv == nullptr && (psa->fFeatures & (FADF_BSTR | FADF_UNKNOWN | FADF_DISPATCH)) == 0)
        return E_INVALIDARG;
    size_t offset = 0;
    HRESULT hr = OffsetOf(psa, rgIndices, offset);
    if (FAILED(hr)) return hr;
    hr = SafeArrayLock(psa);
    if (FAILED(hr)) return hr;
    void* element = static_cast<unsigned char*>(psa->pvData) + offset;
    if ((psa->fFeatures & FADF_BSTR) != 0) {
        BSTR copy = nullptr;
        // The copy is made before the old string is freed, so a failure leaves the element
        // unchanged and putting an element's own string back into it works.
        if (comrt::automation::CopyBstr(static_cast<BSTR>(pv), copy)) {
            SysFreeString(*static_cast<BSTR*>(element));
            *static_cast<BSTR*>(element) = copy;
        } else {
            hr = E_OUTOFMEMORY;
        }
    } else if ((psa->fFeatures & (FADF_UNKNOWN | FADF_DISPATCH)) != 0) {
        IUnknown* unknown = static_cast<IUnknown*>(pv);
        // AddRef comes before Release: if the same object is put back and the slot holds its last
        // reference, the other order would destroy it. A null pv empties the slot.
        if (unknown != nullptr) unknown->AddRef();
        IUnknown*& slot = *static_cast<IUnknown**>(element);
        if (slot != nullptr) slot->Release();
        slot = unknown;
    } else if ((psa->fFeatures & FADF_VARIANT) != 0) {
        hr = VariantCopy(static_cast<VARIANT*>(element), static_cast<const VARIANT*>(pv));
    } else {
        std::memcpy(element, pv, psa->cbElements);
    }
    SafeArrayUnlock(psa);
    return hr;
}

HRESULT SafeArrayRedim(SAFEARRAY* psa, SAFEARRAYBOUND* psaboundNew) {
    if (psa == nullptr || psaboundNew == nullptr || psa->cDims == 0) return E_INVALIDARG;
    // The resize may move the data block, which is possible only for memory this runtime
    // allocated.
    if ((psa->fFeatures & (kNotOwnedFeatures | FADF_FIXEDSIZE)) != 0) return E_INVALIDARG;
    HRESULT hr = SafeArrayLock(psa);  // held for the resize: any other holder shows as a second lock
    if (FAILED(hr)) return hr;
    if (psa->cLocks != 1) {
        SafeArrayUnlock(psa);
        return DISP_E_ARRAYISLOCKED;
    }
    // The leftmost dimension is the last bound. As it varies slowest, a change of its size adds or
    // removes elements at the end and leaves the others in place.
    SAFEARRAYBOUND& leftmost = psa->rgsabound[psa->cDims - 1];
    const SAFEARRAYBOUND oldBound = leftmost;
    size_t oldCount = 0;
    size_t newCount = 0;
    ElementCount(psa, oldCount);
    // The new size is tried in the descriptor just for the count and then undone, so a failure
    // leaves the bounds untouched. Growing 2 rows of 3 to 4 rows gives oldCount 6 and newCount 12.
    leftmost.cElements = psaboundNew->cElements;
    const bool fits = ElementCount(psa, newCount);
    leftmost = oldBound;
    if (!fits) {
        SafeArrayUnlock(psa);
        return E_OUTOFMEMORY;
    }
    const ULONG size = psa->cbElements;
    auto* data = static_cast<unsigned char*>(psa->pvData);
    if (newCount > oldCount) {
        // Kept in its own variable, because on failure the old block is still valid and still
        // belongs to the array.
        void* grown = std::realloc(data, newCount * size);
        if (grown == nullptr) {
            SafeArrayUnlock(psa);
            return E_OUTOFMEMORY;
        }
        data = static_cast<unsigned char*>(grown);
        // realloc does not clear what it adds, and later releases or puts would take leftover
        // bytes for strings or interfaces.
        std::memset(data + oldCount * size, 0, (newCount - oldCount) * size);
    } else if (newCount < oldCount) {
        // The slices that fall off give up what they own; a failed shrink
        // keeps the larger block, which is just as good.
        ReleaseElements(psa, data + newCount * size, oldCount - newCount);
        // Asks for at least one byte, as realloc with size 0 may free the block and return null.
        if (void* shrunk = std::realloc(data, newCount * size == 0 ? 1 : newCount * size)) {
            data = static_cast<unsigned char*>(shrunk);
        }
    }
    psa->pvData = data;
    // Takes the new lower bound as well; when the counts are equal, this is the only change.
    leftmost = *psaboundNew;
    SafeArrayUnlock(psa);
    return S_OK;
}

// Makes an independent array with its own elements. The lock count is not carried over, so the
// copy of a locked array starts unlocked. A null source is a success with a null result.
HRESULT SafeArrayCopy(SAFEARRAY* psa, SAFEARRAY** ppsaOut) {
    if (ppsaOut == nullptr) return E_INVALIDARG;
    *ppsaOut = nullptr;
    if (psa == nullptr) return S_OK;
    if (psa->cDims == 0) return E_INVALIDARG;
    VARTYPE vt = VT_EMPTY;
    // On failure vt stays VT_EMPTY, which below means that the type is unknown; the copy then
    // carries no type flag.
    SafeArrayGetVartype(psa, &vt);
    SAFEARRAY* copy = AllocateDescriptor(psa->cDims, vt);
    if (copy == nullptr) return E_OUTOFMEMORY;
    // The copy lives in memory of its own, so the ownership and fixed-size bits are dropped and it
    // can be resized and destroyed even when its source cannot. The element bits stay, as they
    // steer release and copying.
    copy->fFeatures =
        (psa->fFeatures & ~(kNotOwnedFeatures | FADF_FIXEDSIZE | FADF_HAVEIID | FADF_HAVEVARTYPE)) |
        (vt != VT_EMPTY ? FADF_HAVEVARTYPE : 0);
    copy->cbElements = psa->cbElements;
    std::memcpy(copy->rgsabound, psa->rgsabound, psa->cDims * sizeof(SAFEARRAYBOUND));
    size_t count = 0;
    if (!ElementCount(copy, count) || (copy->pvData = AllocateData(count * copy->cbElements)) == nullptr) {
        FreeDescriptor(copy);
        return E_OUTOFMEMORY;
    }
    // A source without data still gives a usable copy, with its elements left zero-filled.
    if (psa->pvData != nullptr) {
        const HRESULT hr = CopyElements(psa, static_cast<const unsigned char*>(psa->pvData),
                                        static_cast<unsigned char*>(copy->pvData), count);
        if (FAILED(hr)) {
            // CopyElements has already released the elements it copied, so only the two blocks are
            // left to free.
            std::free(copy->pvData);
            FreeDescriptor(copy);
            return hr;
        }
    }
    *ppsaOut = copy;
    return S_OK;
}

// Prefers the type stored before the descriptor, which may be read only when FADF_HAVEVARTYPE is
// set; otherwise it is inferred from the element bits. Plain values without that flag fail, and
// pvt is then not written, which SafeArrayCopy relies on.
HRESULT SafeArrayGetVartype(SAFEARRAY* psa, VARTYPE* pvt) {
    if (psa == nullptr || pvt == nullptr) return E_INVALIDARG;
    if ((psa->fFeatures & FADF_HAVEVARTYPE) != 0) {
        DWORD stored;
        std::memcpy(&stored, reinterpret_cast<unsigned char*>(psa) - sizeof stored, sizeof stored);
        *pvt = static_cast<VARTYPE>(stored);
    } else if ((psa->fFeatures & FADF_BSTR) != 0) {
        *pvt = VT_BSTR;
    } else if ((psa->fFeatures & FADF_UNKNOWN) != 0) {
        *pvt = VT_UNKNOWN;
    } else if ((psa->fFeatures & FADF_DISPATCH) != 0) {
        *pvt = VT_DISPATCH;
    } else if ((psa->fFeatures & FADF_VARIANT) != 0) {
        *pvt = VT_VARIANT;
    } else {
        return E_INVALIDARG;
    }
    return S_OK;
}
