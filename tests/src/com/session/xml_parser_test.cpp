/*
 * Runs CXmlParser on small documents written to a temporary directory or held in memory, and
 * compares what reaches the handler with what the document should produce. RecordingHandler turns
 * callbacks into strings, so one vector comparison checks both content and order. The XmlParser
 * fixture calls Init before SetHandler, an order the parser insists on, and shares the handler
 * with the parser by reference count. Content callbacks collect in one list while warnings, errors
 * and fatal errors go to their own. The lists grow across parses until a test clears them, which
 * matters wherever one test parses more than once.
 */
#include "xml_parser.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>
#include <xercesc/framework/MemBufInputSource.hpp>

#include "kestrel/slogger.h"
#include "test_support/temporary_directory.h"

using Kestrel400::CSmartRefCountPtr;
using Kestrel400::SWCharString;

namespace {

// Records every callback as one line of text.
class RecordingHandler : public CXmlHandlerBase {
  public:
    // Flattens an element into one line with its attributes in list order, as in "start
    // LanguagePack [LangCode=de:CDATA]". The type follows the colon, so an attribute reported with
    // another type fails the comparison as well.
    void StartElement(const SWCharString& name, const CXmlAttributeList& attributes) override {
        std::string line = "start " + name.toUTF8();
        for (const CXmlAttribute& a : attributes)
            line += " [" + a.qualifiedName.toUTF8() + "=" + a.value.toUTF8() + ":" + a.type.toUTF8() + "]";
        events.push_back(line);
    }
    void EndElement(const SWCharString& name) override { events.push_back("end " + name.toUTF8()); }
    void Characters(const SWCharString& text) override { events.push_back("text " + text.toUTF8()); }
    void StartDocument() override { events.push_back("startDocument"); }
    void EndDocument() override { events.push_back("endDocument"); }
    // The three severities stay out of events, so a test can tell a recoverable error from a fatal
    // one and compare events without diagnostics in between.
    void Warning(const SWCharString& m) override { warnings.push_back(m.toUTF8()); }
    void Error(const SWCharString& m) override { errors.push_back(m.toUTF8()); }
    void FatalError(const SWCharString& m) override { fatals.push_back(m.toUTF8()); }

    std::vector<std::string> events, warnings, errors, fatals;
};

// Gives a test an initialised parser with a recording handler attached. The handler is held as a
// raw pointer because the tests read its lists after parsing, hence the manual addRef and release.
class XmlParser : public ::testing::Test {
  protected:
    void SetUp() override {
        m_handler = new RecordingHandler;
        m_handler->addRef();  // the test keeps one reference of its own
        ASSERT_TRUE(m_parser.Init());
        ASSERT_TRUE(m_parser.SetHandler(CSmartRefCountPtr<CXmlHandlerBase>(m_handler)));
    }
    // Gives back the reference taken in SetUp. m_handler must not be used after this, since the
    // parser's own reference is then what decides the handler's lifetime.
    void TearDown() override {
        m_handler->release();
    }
    // The stream is a temporary, so it is flushed and closed at the end of its statement and the
    // file is complete before the path is returned.
    std::string Write(const std::string& name, const std::string& text) {
        const std::string path = m_dir + "/" + name;
        std::ofstream(path) << text;
        return path;
    }

    // Members are constructed in declaration order, so the folder has to come before m_dir, which
    // is read from it. Destruction runs the other way: the parser goes before the folder that
    // holds its input.
    VmTest::TemporaryDirectory m_folder{"xml-parser"};
    const std::string m_dir = m_folder.Path();
    RecordingHandler* m_handler = nullptr;
    CXmlParser m_parser;
};

}  // namespace

TEST_F(XmlParser, ElementsAttributesAndTextArriveTrimmed) {
    const std::string path =
        Write("ok.xml",
              "<?xml version=\"1.0\"?>\n"
              "<Packs>\n"
              "  <LanguagePack LangCode=\" de \" Name=\"   \" Size=\"12\">  German  </LanguagePack>\n"
              "  <Other/>\n"
              "</Packs>\n");
    // Starts at a value no clean parse would give, so the 0 below proves that ParseFile wrote the
    // count.
    unsigned int errors = 99;
    ASSERT_TRUE(m_parser.ParseFile(SWCharString(path), &errors));
    EXPECT_EQ(errors, 0u);
    // Attribute values and text lose their outer blanks: " de " becomes "de", "  German  " becomes
    // "German", and the all-blank Name stays as an attribute with an empty value. Without a DTD,
    // attributes have the type CDATA.
    const std::vector<std::string> expected = {
        "startDocument",
        "start Packs",
        "start LanguagePack [LangCode=de:CDATA] [Name=:CDATA] [Size=12:CDATA]",
        "text German",
        "end LanguagePack",
        "start Other",
        "end Other",
        "end Packs",
        "endDocument"};
    EXPECT_EQ(m_handler->events, expected);  // white space between elements is no text
    EXPECT_TRUE(m_handler->errors.empty());
    EXPECT_TRUE(m_handler->fatals.empty());
}

TEST_F(XmlParser, WindowsStylePathIsAccepted) {
    const std::string path = Write("win.xml", "<a/>");
    std::string windows = path;
    for (char& c : windows)
        if (c == '/') c = '\\';
    unsigned int errors = 99;
    ASSERT_TRUE(m_parser.ParseFile(SWCharString(windows), &errors));
    EXPECT_EQ(errors, 0u);
    // Start of document, start of a, end of a, end of document.
    EXPECT_EQ(m_handler->events.size(), 4u);
}

TEST_F(XmlParser, MalformedDocumentIsCountedWithLineAndColumn) {
    const std::string path = Write("bad.xml", "<a>\n  <b>\n</a>\n");
    unsigned int errors = 0;
    ASSERT_TRUE(m_parser.ParseFile(SWCharString(path), &errors));
    EXPECT_GE(errors, 1u);
    ASSERT_FALSE(m_handler->fatals.empty());
    const std::string& message = m_handler->fatals.front();
    EXPECT_EQ(message.rfind("Fatal Error in file: ", 0), 0u) << message;
    EXPECT_NE(message.find("bad.xml, line: 3, col: "), std::string::npos) << message;
    EXPECT_NE(message.find(", Message: "), std::string::npos) << message;
}

TEST_F(XmlParser, MissingFileIsFalseWithTrace) {
    std::vector<std::string> lines;
    // Trace settings and sink are global to the process, so both are put back before the checks
    // that follow the parse.
    Kestrel400::SLogger::ConfigureTrace("xml_parser.cpp=0", "");
    auto previous =
        Kestrel400::SLogger::SetSink([&](int, const std::string& line) { lines.push_back(line); });
    unsigned int errors = 99;
    const std::string path = m_dir + "/none.xml";
    EXPECT_FALSE(m_parser.ParseFile(SWCharString(path), &errors));
    // The sink captures the local vector by reference and has to be replaced before the vector
    // goes out of scope.
    Kestrel400::SLogger::SetSink(previous);
    Kestrel400::SLogger::ConfigureTrace("", "");
    EXPECT_EQ(errors, 0u);
    bool traced = false;
    for (const std::string& line : lines)
        traced |= line.find("CXmlParser::ParseFile(): Error parsing file: " + path +
                            ", reason: File not found") != std::string::npos;
    EXPECT_TRUE(traced);
    // A file that can't be opened yields no callbacks, not even startDocument.
    EXPECT_TRUE(m_handler->events.empty());
}

// Covers general entities by path and by file URL, a parameter entity, and an external DTD subset,
// both local and remote. The parse itself returns true in these cases; the refusal is reported
// through Error and added to the count.
TEST_F(XmlParser, ExternalEntitiesAreNeverFetched) {
    // Uses an element name that none of the case documents contain, so its appearance in an event
    // would show that this file had been read.
    const std::string secret = Write("secret.xml", "<LanguagePack LangCode=\"de\"/>");
    const struct {
        const char* name;
        std::string document;
    } cases[] = {
        {"entity.xml", "<!DOCTYPE r [<!ENTITY ext SYSTEM \"" + secret + "\">]>\n<r>&ext;</r>"},
        {"file-url.xml", "<!DOCTYPE r [<!ENTITY ext SYSTEM \"file://" + secret + "\">]>\n<r>&ext;</r>"},
        {"parameter.xml", "<!DOCTYPE r [<!ENTITY % ext SYSTEM \"" + secret + "\"> %ext;]>\n<r/>"},
        {"dtd.xml", "<!DOCTYPE r SYSTEM \"" + secret + "\">\n<r/>"},
        {"remote.xml", "<!DOCTYPE r SYSTEM \"http://127.0.0.1:9/x.dtd\">\n<r/>"},
    };
    for (const auto& c : cases) {
        // One handler serves all the cases, so a refusal left over from the previous case would
        // satisfy the check below.
        m_handler->events.clear();
        m_handler->errors.clear();
        unsigned int errors = 0;
        ASSERT_TRUE(m_parser.ParseFile(SWCharString(Write(c.name, c.document)), &errors)) << c.name;
        EXPECT_GE(errors, 1u) << c.name;
        for (const std::string& e : m_handler->events)
            EXPECT_EQ(e.find("LanguagePack"), std::string::npos) << c.name;
        // The event check can't decide the DTD cases alone, because an element inside a DTD would
        // raise no start event. The explicit refusal message covers them.
        bool refused = false;
        for (const std::string& e : m_handler->errors)
            refused |=
                e.rfind("Error in file: ", 0) == 0 && e.find("External entity refused") != std::string::npos;
        EXPECT_TRUE(refused) << c.name;
    }
}

TEST_F(XmlParser, ParseFromMemoryAndReuseOfTheParser) {
    static const char kText[] = "<root><x/></root>";
    // The size leaves out the terminating null, which would otherwise count as content after the
    // root element. The source is built after SetUp has run Init, as Xerces objects need the
    // initialised platform.
    const xercesc::MemBufInputSource source(reinterpret_cast<const XMLByte*>(kText), sizeof kText - 1,
                                            u"memory");
    unsigned int errors = 99;
    ASSERT_TRUE(m_parser.Parse(source, &errors));
    EXPECT_EQ(errors, 0u);
    ASSERT_TRUE(m_parser.Parse(source, &errors));
    // Six events for each parse (document, root and x, each with start and end), and the list is
    // not cleared in between: 2 * 6 = 12.
    EXPECT_EQ(m_handler->events.size(), 12u);
}

// Uses TEST and not the fixture, whose SetUp would already have called Init.
TEST(XmlParserSetup, HandlerBeforeInitFails) {
    CXmlParser parser;
    EXPECT_FALSE(parser.SetHandler(CSmartRefCountPtr<CXmlHandlerBase>(new CXmlHandlerBase)));
    unsigned int errors = 7;
    EXPECT_FALSE(parser.ParseFile(u"/nonexistent", &errors));
    // The count is reset from 7 to 0 even though the parse is turned down.
    EXPECT_EQ(errors, 0u);
    // A second parser initialises the platform again; both work.
    CXmlParser first, second;
    EXPECT_TRUE(first.Init());
    EXPECT_TRUE(second.Init());
    EXPECT_TRUE(first.Init());
}
