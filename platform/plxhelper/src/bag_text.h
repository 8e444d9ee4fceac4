// The text form of a property bag: writer and parser (format in bag_text.cpp).
#pragma once

#include <string>
#include <string_view>

#include "plxhelper/wire_object.h"

namespace Plxlibhelper400 {

class CBagText {
  public:
    enum Select { eFull, eDelta };
    // The whole text of the bag; the caller holds the bag's lock.
    static std::string WriteNarrow(const CWireObject& bag, unsigned int version, Select select,
                                   uint32_t excludeMask, uint32_t includeMask);
    static std::u16string WriteWide(const CWireObject& bag, unsigned int version, Select select,
                                    uint32_t excludeMask, uint32_t includeMask);
    static void AppendNarrow(std::string& out, const CWireObject& bag, unsigned int version, Select select,
                             uint32_t excludeMask, uint32_t includeMask);

    // Parses a whole text into props (nested bags made with nestedVersion);
    // raises GenericClientException naming the position of the first fault.
    // A "q" bag (changes of a nested bag) is marked replaced = false, every
    // other bag replaced = true.
    static void Parse(std::string_view text, unsigned int nestedVersion, CWireObject::PropMap& props);
    static void Parse(std::u16string_view text, unsigned int nestedVersion, CWireObject::PropMap& props);

    // The value alone in the text form's value syntax (wide), for dumps and texts.
    static std::u16string ValueText(const CWireValue& value);

    // A fresh bag takes parsed entries.
    static void Adopt(CWireObject& bag, CWireObject::PropMap& props);
    static const CWireObject::PropMap& PropsOf(const CWireObject& bag) { return bag.m_props; }
};

}  // namespace Plxlibhelper400
