// The XML reader: CXmlParser owns one SAX2 reader of Xerces-C, CXmlHandlerBase
// is the callback interface of the library's own handlers (wide strings,
// trimmed), and CXmlHandlerWrapper turns the reader's callbacks into handler
// calls and formats warnings and errors as text.
//
// Documents are local installation data: the reader fetches nothing from
// outside the document. No external DTD, schema or entity is loaded; each
// reference to one is refused and counted as an error of the parse.
#pragma once

#include <list>
#include <memory>
#include <xercesc/sax/InputSource.hpp>
#include <xercesc/sax/Locator.hpp>
#include <xercesc/sax2/DefaultHandler.hpp>
#include <xercesc/sax2/SAX2XMLReader.hpp>
#include <xercesc/util/SecurityManager.hpp>

#include "kestrel/refcount.h"
#include "kestrel/swcharstring.h"

struct CXmlAttribute {
    Kestrel400::SWCharString qualifiedName;
    Kestrel400::SWCharString value;
    Kestrel400::SWCharString type;
};
// The attributes of an element, in document order.
typedef std::list<CXmlAttribute> CXmlAttributeList;

// Every callback does nothing unless a handler overrides it.
class CXmlHandlerBase : public Kestrel400::CRefCount {
  public:
    ~CXmlHandlerBase() override = default;
    virtual void StartDocument() {}
    virtual void EndDocument() {}
    virtual void StartElement(const Kestrel400::SWCharString& /*qualifiedName*/,
                              const CXmlAttributeList& /*attributes*/) {}
    virtual void EndElement(const Kestrel400::SWCharString& /*qualifiedName*/) {}
    virtual void Characters(const Kestrel400::SWCharString& /*text*/) {}
    virtual void IgnorableWhitespace(const Kestrel400::SWCharString& /*text*/) {}
    virtual void SetDocumentLocator(const xercesc::Locator* /*locator*/) {}
    virtual void Warning(const Kestrel400::SWCharString& /*message*/) {}
    virtual void Error(const Kestrel400::SWCharString& /*message*/) {}
    virtual void FatalError(const Kestrel400::SWCharString& /*message*/) {}
};

class CXmlHandlerWrapper : public xercesc::DefaultHandler, public Kestrel400::CRefCount {
  public:
    explicit CXmlHandlerWrapper(Kestrel400::CSmartRefCountPtr<CXmlHandlerBase> handler);
    ~CXmlHandlerWrapper() override = default;

    void startDocument() override;
    void endDocument() override;
    void startElement(const XMLCh* const uri, const XMLCh* const localname, const XMLCh* const qname,
                      const xercesc::Attributes& attrs) override;
    void endElement(const XMLCh* const uri, const XMLCh* const localname, const XMLCh* const qname) override;
    void characters(const XMLCh* const chars, const XMLSize_t length) override;
    void ignorableWhitespace(const XMLCh* const chars, const XMLSize_t length) override;
    void setDocumentLocator(const xercesc::Locator* const locator) override;
    void warning(const xercesc::SAXParseException& exc) override;
    void error(const xercesc::SAXParseException& exc) override;
    void fatalError(const xercesc::SAXParseException& exc) override;

    // Refuses every external entity, DTD and schema: the reader gets an empty
    // input in its place, the handler an error, and the refusal is counted.
    xercesc::InputSource* resolveEntity(const XMLCh* const publicId, const XMLCh* const systemId) override;

    // "Warning in file: " (and the like), system id, ", line: ", line,
    // ", col: ", column, ", Message: ", message.
    static Kestrel400::SWCharString FormatMessage(const char16_t* kind,
                                                  const xercesc::SAXParseException& exc);

    unsigned int RefusedEntities() const { return m_refused; }
    void ResetCounts() { m_refused = 0; }

  private:
    Kestrel400::CSmartRefCountPtr<CXmlHandlerBase> m_handler;
    const xercesc::Locator* m_locator = nullptr;
    unsigned int m_refused = 0;
};

class CXmlParser : public Kestrel400::CRefCount {
  public:
    // Entity references a document may expand, nested ones included: a
    // document over the limit is a fatal parse error, so that a small file
    // of nested entities cannot exhaust the caller's time and memory.
    static constexpr XMLSize_t kEntityExpansionLimit = 10000;

    CXmlParser();
    ~CXmlParser() override;
    CXmlParser(const CXmlParser&) = delete;
    CXmlParser& operator=(const CXmlParser&) = delete;

    bool Init();
    bool SetHandler(Kestrel400::CSmartRefCountPtr<CXmlHandlerBase> handler);
    // errorCount: the errors and fatal errors of the parse (warnings not
    // counted), refused external entities included; 0 when false is returned.
    bool ParseFile(const Kestrel400::SWCharString& path, unsigned int* errorCount);
    bool Parse(const xercesc::InputSource& source, unsigned int* errorCount);

  private:
    bool RunParse(const xercesc::InputSource& source, unsigned int* errorCount);

    // Bounds the entity expansion of every document the reader parses; it
    // lives as long as the reader.
    std::unique_ptr<xercesc::SecurityManager> m_security;
    xercesc::SAX2XMLReader* m_reader = nullptr;
    Kestrel400::CSmartRefCountPtr<CXmlHandlerWrapper> m_wrapper;
    bool m_initialized = false;
};
