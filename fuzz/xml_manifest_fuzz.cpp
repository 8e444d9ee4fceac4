// Fuzzes the XML reader with the language manager's manifest handler over
// in-memory documents. External entities, DTDs and schemas stay refused: a
// file holding a marker exists, and its text must never reach the handler.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <xercesc/framework/MemBufInputSource.hpp>

#include "language_mgr.h"
#include "xml_parser.h"

using Kestrel400::CSmartRefCountPtr;
using Kestrel400::SWCharString;

namespace {

// The corpus names this file in its external references.
const char kMarkerPath[] = "/tmp/vm_xml_fuzz_marker.txt";
const char16_t kMarker[] = u"VM-XML-FUZZ-MARKER";

void CheckNoMarker(const SWCharString& text) {
    if (text.find(SWCharString(kMarker)) != SWCharString::npos) __builtin_trap();
}

class CheckingHandler : public CLanguageHandler {
  public:
    void StartElement(const SWCharString& qualifiedName, const CXmlAttributeList& attributes) override {
        CheckNoMarker(qualifiedName);
        for (const CXmlAttribute& attribute : attributes) CheckNoMarker(attribute.value);
        CLanguageHandler::StartElement(qualifiedName, attributes);
    }
    void Characters(const SWCharString& text) override { CheckNoMarker(text); }
    void IgnorableWhitespace(const SWCharString& text) override { CheckNoMarker(text); }
};

}  // namespace

// The system's Xerces-C leaks in its DTD scanner: it closes a use-after-free
// on an external DTD subset by leaking the subset's entity declaration, and
// drops the nodes of a malformed content model. Those allocations are made
// below IGXMLScanner::scanDocTypeDecl; the library has no frame pointers, so
// the stacks are taken the slow way to see that frame.
extern "C" const char* __lsan_default_suppressions() { return "leak:IGXMLScanner::scanDocTypeDecl\n"; }
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
extern "C" const char* __asan_default_options() { return "fast_unwind_on_malloc=0"; }

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (FILE* file = std::fopen(kMarkerPath, "w")) {
        std::fputs("<LanguagePack LangCode=\"VM-XML-FUZZ-MARKER\"/>VM-XML-FUZZ-MARKER\n", file);
        std::fclose(file);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CXmlParser parser;
    if (!parser.Init()) __builtin_trap();
    CSmartRefCountPtr<CXmlHandlerBase> handler(new CheckingHandler);
    if (!parser.SetHandler(handler)) __builtin_trap();
    const xercesc::MemBufInputSource source(data, size, u"LanguagePacks.xml", false);
    unsigned int errors = 0;
    parser.Parse(source, &errors);
    return 0;
}
