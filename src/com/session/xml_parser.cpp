// The XML reader over the SAX2 reader of Xerces-C.
#include "xml_parser.h"

#include <new>
#include <xercesc/framework/LocalFileInputSource.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/sax2/Attributes.hpp>
#include <xercesc/sax2/XMLReaderFactory.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLException.hpp>
#include <xercesc/util/XMLUni.hpp>

#include "kestrel/cs_wrapper.h"
#include "kestrel/sassert.h"
#include "kestrel/sfilesys.h"
#include "kestrel/slogger.h"
#include "kestrel/swcharstring_conv.h"
#include "trace_macros.h"

using Kestrel400::CSmartRefCountPtr;
using Kestrel400::SWCharString;

namespace {

// Guards the platform flag, the platform's initialisation and the creation of
// readers, for the whole life of the library.
Kestrel400::CS_Wrapper& PlatformLock() {
    static Kestrel400::CS_Wrapper* lock = new Kestrel400::CS_Wrapper;
    return *lock;
}
bool g_platformInitialized = false;

SWCharString Trimmed(const XMLCh* text) { return SWCharString(text).trim(); }
SWCharString Trimmed(const XMLCh* text, XMLSize_t length) {
    return text ? SWCharString(text, length).trim() : SWCharString();
}

const char16_t kEntityRefused[] = u"External entity refused: ";

}  // namespace

// --- CXmlHandlerWrapper ----------------------------------------------------

CXmlHandlerWrapper::CXmlHandlerWrapper(CSmartRefCountPtr<CXmlHandlerBase> handler)
    : m_handler(std::move(handler)) {}

void CXmlHandlerWrapper::startDocument() {
    if (m_handler) m_handler->StartDocument();
}

void CXmlHandlerWrapper::endDocument() {
    if (m_handler) m_handler->EndDocument();
}

void CXmlHandlerWrapper::startElement(const XMLCh* const, const XMLCh* const, const XMLCh* const qname,
                                      const xercesc::Attributes& attrs) {
    if (!m_handler) return;
    CXmlAttributeList attributes;
    const XMLSize_t count = attrs.getLength();
    for (XMLSize_t i = 0; i < count; ++i)
        attributes.push_back(
            {Trimmed(attrs.getQName(i)), Trimmed(attrs.getValue(i)), Trimmed(attrs.getType(i))});
    m_handler->StartElement(Trimmed(qname), attributes);
}

void CXmlHandlerWrapper::endElement(const XMLCh* const, const XMLCh* const, const XMLCh* const qname) {
    if (m_handler) m_handler->EndElement(Trimmed(qname));
}

void CXmlHandlerWrapper::characters(const XMLCh* const chars, const XMLSize_t length) {
    if (!m_handler) return;
    const SWCharString text = Trimmed(chars, length);
    if (!text.isEmpty()) m_handler->Characters(text);
}

void CXmlHandlerWrapper::ignorableWhitespace(const XMLCh* const chars, const XMLSize_t length) {
    if (m_handler) m_handler->IgnorableWhitespace(Trimmed(chars, length));
}

void CXmlHandlerWrapper::setDocumentLocator(const xercesc::Locator* const locator) {
    m_locator = locator;
    if (m_handler) m_handler->SetDocumentLocator(locator);
}

SWCharString CXmlHandlerWrapper::FormatMessage(const char16_t* kind, const xercesc::SAXParseException& exc) {
    SWCharString text(kind);
    text += SWCharString(exc.getSystemId());
    text += u", line: ";
    text += Kestrel400::SWCharStringConv::ToString(static_cast<unsigned long long>(exc.getLineNumber()));
    text += u", col: ";
    text += Kestrel400::SWCharStringConv::ToString(static_cast<unsigned long long>(exc.getColumnNumber()));
    text += u", Message: ";
    text += SWCharString(exc.getMessage());
    return text;
}

void CXmlHandlerWrapper::warning(const xercesc::SAXParseException& exc) {
    if (m_handler) m_handler->Warning(FormatMessage(u"Warning in file: ", exc));
}

void CXmlHandlerWrapper::error(const xercesc::SAXParseException& exc) {
    if (m_handler) m_handler->Error(FormatMessage(u"Error in file: ", exc));
}

void CXmlHandlerWrapper::fatalError(const xercesc::SAXParseException& exc) {
    if (m_handler) m_handler->FatalError(FormatMessage(u"Fatal Error in file: ", exc));
}

xercesc::InputSource* CXmlHandlerWrapper::resolveEntity(const XMLCh* const publicId,
                                                        const XMLCh* const systemId) {
    ++m_refused;
    if (m_handler) {
        const SWCharString what(systemId && *systemId ? systemId : publicId);
        const xercesc::SAXParseException exc(
            (SWCharString(kEntityRefused) + what).c_str(), m_locator ? m_locator->getPublicId() : nullptr,
            m_locator ? m_locator->getSystemId() : nullptr, m_locator ? m_locator->getLineNumber() : 0,
            m_locator ? m_locator->getColumnNumber() : 0);
        m_handler->Error(FormatMessage(u"Error in file: ", exc));
    }
    // An empty document in place of the entity; the reader adopts it.
    static const XMLByte kNothing[] = {0};
    return new xercesc::MemBufInputSource(kNothing, 0, u"refused-external-entity", false);
}

// --- CXmlParser ------------------------------------------------------------

CXmlParser::CXmlParser() {
    Kestrel400::CS_Lock hold(PlatformLock());
    g_platformInitialized = false;
}

CXmlParser::~CXmlParser() {
    delete m_reader;
    m_reader = nullptr;
    m_wrapper = nullptr;
}

bool CXmlParser::Init() {
    if (m_initialized) return true;
    try {
        Kestrel400::CS_Lock hold(PlatformLock());
        if (!g_platformInitialized) {
            xercesc::XMLPlatformUtils::Initialize(xercesc::XMLUni::fgXercescDefaultLocale, nullptr, nullptr,
                                                  nullptr);
            g_platformInitialized = true;
        }
        m_reader =
            xercesc::XMLReaderFactory::createXMLReader(xercesc::XMLPlatformUtils::fgMemoryManager, nullptr);
        if (!m_security) m_security.reset(new xercesc::SecurityManager);
        m_security->setEntityExpansionLimit(kEntityExpansionLimit);
        m_reader->setProperty(xercesc::XMLUni::fgXercesSecurityManager, m_security.get());
    } catch (const xercesc::XMLException& e) {
        SDK_TRACE_PROGRESS(u"CXmlParser::Init(): caught XMLException.  message:%1",
                           SWCharString(e.getMessage()));
        m_reader = nullptr;
        return false;
    } catch (...) {
        if (Kestrel400::ShouldAssert())
            Kestrel400::SAssert(__FILE__, __LINE__, "false",
                                "CXMLParser()::Init(): unknown exception caught...");
        m_reader = nullptr;
        return false;
    }
    m_initialized = true;
    return true;
}

bool CXmlParser::SetHandler(CSmartRefCountPtr<CXmlHandlerBase> handler) {
    if (!m_reader) return false;
    try {
        m_wrapper = CSmartRefCountPtr<CXmlHandlerWrapper>(new CXmlHandlerWrapper(std::move(handler)));
        m_reader->setContentHandler(m_wrapper.get());
        m_reader->setErrorHandler(m_wrapper.get());
        m_reader->setEntityResolver(m_wrapper.get());
        using xercesc::XMLUni;
        m_reader->setFeature(XMLUni::fgSAX2CoreValidation, true);
        m_reader->setFeature(XMLUni::fgXercesDynamic, true);
        m_reader->setFeature(XMLUni::fgSAX2CoreNameSpaces, true);
        m_reader->setFeature(XMLUni::fgXercesSchema, true);
        m_reader->setFeature(XMLUni::fgXercesSchemaFullChecking, true);
        m_reader->setFeature(XMLUni::fgSAX2CoreNameSpacePrefixes, true);
        // Nothing is fetched from outside the document.
        m_reader->setFeature(XMLUni::fgXercesLoadExternalDTD, false);
        m_reader->setFeature(XMLUni::fgXercesLoadSchema, false);
        m_reader->setFeature(XMLUni::fgXercesDisableDefaultEntityResolution, true);
    } catch (const xercesc::XMLException& e) {
        SDK_TRACE_PROGRESS(u"CXmlParser::SetHandler(): caught XMLException.  message:%1",
                           SWCharString(e.getMessage()));
        return false;
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

bool CXmlParser::ParseFile(const SWCharString& path, unsigned int* errorCount) {
    if (errorCount) *errorCount = 0;
    if (!m_reader) return false;
    if (!Kestrel400::SFileSys::exists(path)) {
        SDK_TRACE_PROGRESS(u"CXmlParser::ParseFile(): Error parsing file: %1, reason: File not found", path);
        return false;
    }
    // A path with a lone surrogate has no native form.
    std::string unused;
    const SWCharString native =
        path.copyTo(unused) ? SWCharString(Kestrel400::SFileSys::NativePath(path)) : SWCharString(u"?");
    try {
        const xercesc::LocalFileInputSource source(native.c_str());
        return RunParse(source, errorCount);
    } catch (const xercesc::XMLException& e) {
        SDK_TRACE_PROGRESS(u"CXmlParser::ParseFile(): caught XMLException.  message:%1",
                           SWCharString(e.getMessage()));
        return false;
    }
}

bool CXmlParser::Parse(const xercesc::InputSource& source, unsigned int* errorCount) {
    if (errorCount) *errorCount = 0;
    if (!m_reader) return false;
    return RunParse(source, errorCount);
}

bool CXmlParser::RunParse(const xercesc::InputSource& source, unsigned int* errorCount) {
    try {
        if (m_wrapper) m_wrapper->ResetCounts();
        m_reader->parse(source);
        const XMLSize_t errors = m_reader->getErrorCount() + (m_wrapper ? m_wrapper->RefusedEntities() : 0);
        if (errorCount) *errorCount = errors > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<unsigned int>(errors);
        return true;
    } catch (const xercesc::XMLException& e) {
        SDK_TRACE_PROGRESS(u"CXmlParser::ParseFile(): caught XMLException.  message:%1",
                           SWCharString(e.getMessage()));
    } catch (const xercesc::SAXException& e) {
        SDK_TRACE_PROGRESS(u"CXmlParser::ParseFile(): caught SAXException.  message:%1",
                           SWCharString(e.getMessage()));
    } catch (const xercesc::OutOfMemoryException&) {
        SDK_TRACE_PROGRESS(u"CXmlParser::ParseFile(): out of memory");
    }
    if (errorCount) *errorCount = 0;
    return false;
}
