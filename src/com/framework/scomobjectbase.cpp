// The common base of the library's COM objects.
#include "scomobjectbase.h"

#include <cxxabi.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <typeinfo>

#include "kestrel/sassert.h"

namespace {

// Where the locale check reports from, as the library's diagnostics name it.
constexpr char kSourceFile[] = "scomobjectbase";
constexpr int kLocaleCheckLine = 65;

// Shared by the whole process and atomic, so a swap may run while other threads create objects;
// each FinalConstruct loads the pointer once and calls what it loaded.
std::atomic<SComMarshalerFactory> g_marshalerFactory{&CoCreateFreeThreadedMarshaler};

// The readable name of a class.
std::string ClassName(const std::type_info& type) {
    int status = 0;
    char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    // __cxa_demangle reports failure through a nonzero status, and the raw type name then stands
    // in. The text is copied into the string before its malloc buffer is freed.
    std::string name = status == 0 && demangled ? demangled : type.name();
    std::free(demangled);
    return name;
}

}  // namespace

SComMarshalerFactory SComSetMarshalerFactory(SComMarshalerFactory factory) {
    return g_marshalerFactory.exchange(factory ? factory : &CoCreateFreeThreadedMarshaler);
}

SComObjectBase::SComObjectBase() : m_pUnkMarshaler(nullptr), m_ObjectLocale(0) {}

SComObjectBase::~SComObjectBase() {
    if (m_pUnkMarshaler) {
        m_pUnkMarshaler->Release();
        m_pUnkMarshaler = nullptr;
    }
}

LCID SComObjectBase::GetObjectLocale() const {
    // The class is polymorphic, so typeid(*this) names the most derived class.
    if (m_ObjectLocale == 0 && Kestrel400::ShouldAssert())
        Kestrel400::SAssert(kSourceFile, kLocaleCheckLine, "m_ObjectLocale!=0",
                            ClassName(typeid(*this)).c_str());
    return m_ObjectLocale;
}

HRESULT SComObjectBase::FinalConstruct() {
    // This runs after the constructors, so the virtual call reaches the derived class's override.
    return g_marshalerFactory.load()(GetControllingUnknown(), &m_pUnkMarshaler);
}

void SComObjectBase::FinalRelease() {
    if (m_pUnkMarshaler) {
        m_pUnkMarshaler->Release();
        // Clearing the pointer keeps the destructor from releasing the same reference twice.
        m_pUnkMarshaler = nullptr;
    }
}
