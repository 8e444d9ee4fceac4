// The client exception, its raise helper, and the mapping of broker and
// server exceptions.
#include "plxhelper/exception_mapping.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "broker/wide_string.h"
#include "kestrel/slogger.h"
#include "plxhelper/hresults.h"

using namespace Plxlibhelper400;
using Kestrel400::SWCharString;

namespace {

// Makes only the head of a numbered message. The strings argument says how many of the text
// messages that follow it in the sequence are its parameters; it is not checked here, so a test
// can claim more than it supplies.
PLX_message_union Numbered(int id, short strings) {
    PLX_message_union m;
    PLX::message_id mid;
    mid.msgId = id;
    mid.num_strings = strings;
    m.msgId(mid);
    return m;
}

PLX_message_union Text(const char16_t* s) {
    PLX_message_union m;
    m.msgString(Broker::NewCorbaWString(s));
    return m;
}

// Runs the callable and returns a copy of the exception, so that its fields can be checked after
// the catch block. If nothing is raised, the test is marked as failed and an empty exception comes
// back, which lets the caller's remaining checks run. An exception of another type passes through
// to gtest.
template <class F>
GenericClientException Caught(F raise) {
    try {
        raise();
    } catch (const GenericClientException& e) {
        return e;
    }
    ADD_FAILURE() << "nothing raised";
    return GenericClientException();
}

}  // namespace

TEST(GenericClientException, FieldsDetailAndSourcePosition) {
    GenericClientException e(static_cast<HRESULT>(0x80042A07u), 42169, SIMessageParams{u"p1", u"p2"},
                             u"Batch is already active.");
    EXPECT_EQ(e.get_ErrorCode(), static_cast<HRESULT>(0x80042A07u));
    EXPECT_EQ(e.get_MessageId(), 42169u);
    EXPECT_EQ(e.get_MessageParams().size(), 2u);
    EXPECT_EQ(e.get_Reason(), u"Batch is already active.");
    const GenericClientException raised = Caught([&] { ThrowGenericClientException(e, "batch.cpp", 104); });
    // The raise helper writes the position as file(line) with a space after it; the checks on the
    // detail text below count on that space.
    EXPECT_EQ(raised.get_Detail(), u"batch.cpp(104) ");
    EXPECT_EQ(raised.get_MessageParams()[1], u"p2");
    EXPECT_TRUE(e.get_Detail().isEmpty());  // a copy was raised

    const GenericClientException viaMacro =
        Caught([] { THROW_GENERIC_CLIENT_EXCEPTION(E_FAIL, 42196, SIMessageParams(), SWCharString(u"x")); });
    // The macro takes the file name from the place where it is used, so the detail begins with the
    // path of this very source.
    EXPECT_TRUE(viaMacro.get_Detail().startsWith(SWCharString(__FILE__)));
    EXPECT_TRUE(viaMacro.get_Detail().endsWith(SWCharString(u") ")));

    // With PLX_MSG_PASSTHROUGH the first parameter is already the finished text. The reason
    // argument is empty here, so both get_Reason and what() have to take the text from the
    // parameter.
    const GenericClientException pass(E_FAIL, PLX_MSG_PASSTHROUGH, SIMessageParams{u"ready text"},
                                      SWCharString());
    EXPECT_EQ(pass.get_Reason(), u"ready text");
    EXPECT_STREQ(pass.what(), "ready text");

    // The locale is one value shared by all exceptions of the process. exchange() hands back the
    // old one, which is restored below so that later tests do not run with 1036.
    const unsigned int old = GenericClientException::m_ExceptionLocale.exchange(1036);
    EXPECT_EQ(GenericClientException::m_ExceptionLocale.load(), 1036u);
    GenericClientException::m_ExceptionLocale = old;
}

TEST(ExceptionMapping, ServerErrorNumbers) {
    // The low 16 bits of the server's number are put on 0x80040000, so 0x2909 becomes 0x80042909.
    EXPECT_EQ(Map_Server_ErrorCode(0x2909), static_cast<HRESULT>(0x80042909u));
    EXPECT_EQ(Map_Server_ErrorCode(0x2900), static_cast<HRESULT>(0x80042900u));
    // Shows that the number is cut to 16 bits first: -1 gives 0xFFFF and so 0x8004FFFF. Without
    // the cut its high bits would overwrite the 0x8004 part.
    EXPECT_EQ(Map_Server_ErrorCode(-1), static_cast<HRESULT>(0x8004FFFFu));
}

TEST(ExceptionMapping, SystemExceptionTable) {
    struct Case {
        // A pointer to the base class lets one table hold every kind of system exception. The
        // table owns the objects, and the loop deletes each one after its last use.
        CORBA::SystemException* e;
        unsigned int code;
    };
    // Several kinds share a code: COMM_FAILURE, TRANSIENT and TIMEOUT give 0x80040801, MARSHAL and
    // INITIALIZE 0x80040804, NO_RESOURCES and NO_MEMORY 0x80040807. The caller can still tell them
    // apart by the exception name in the reason text.
    const Case cases[] = {
        {new CORBA::COMM_FAILURE(0, CORBA::COMPLETED_NO), 0x80040801u},
        {new CORBA::TRANSIENT(0, CORBA::COMPLETED_NO), 0x80040801u},
        {new CORBA::TIMEOUT(0, CORBA::COMPLETED_MAYBE), 0x80040801u},
        {new CORBA::IMP_LIMIT(), 0x80040800u},
        {new CORBA::INTERNAL(), 0x80040802u},
        {new CORBA::MARSHAL(), 0x80040804u},
        {new CORBA::INITIALIZE(), 0x80040804u},
        {new CORBA::BAD_TYPECODE(), 0x80040805u},
        {new CORBA::BAD_OPERATION(), 0x80040806u},
        {new CORBA::NO_RESOURCES(), 0x80040807u},
        {new CORBA::NO_MEMORY(), 0x80040807u},
        {new CORBA::NO_RESPONSE(), 0x80040808u},
        {new CORBA::PERSIST_STORE(), 0x80040809u},
        {new CORBA::FREE_MEM(), 0x8004080Cu},
        {new CORBA::INV_OBJREF(), 0x80040811u},
        {new CORBA::OBJECT_NOT_EXIST(), 0x80040813u},
        {new CORBA::NO_IMPLEMENT(), 0x80004001u},
        {new CORBA::NO_PERMISSION(), 0x80070005u},
        {new CORBA::BAD_PARAM(), 0x80070057u},
        {new CORBA::UNKNOWN(), 0x80040817u},
        {new CORBA::INV_POLICY(), 0x80040817u},  // no fitting member: unknown
    };
    for (const Case& c : cases) {
        GenericClientException e;
        MapCORBASystemException(*c.e, e);
        EXPECT_EQ(static_cast<unsigned int>(e.get_ErrorCode()), c.code) << c.e->_name();
        EXPECT_EQ(e.get_MessageId(), PLX_MSG_PASSTHROUGH);
        EXPECT_NE(e.get_Reason().toUTF8().find(c.e->_name()), std::string::npos);
        // The raising forms must give the same code as the plain mapping and add the position to
        // the detail, whether the call names the system exception or goes through the general
        // entry point.
        const GenericClientException raised = Caught([&] { MapThrowCORBASystem(*c.e, "query.cpp", 7); });
        EXPECT_EQ(raised.get_ErrorCode(), e.get_ErrorCode());
        EXPECT_EQ(raised.get_Detail(), u"query.cpp(7) ");
        const GenericClientException viaBase = Caught([&] { MapThrowCORBAException(*c.e, "query.cpp", 8); });
        EXPECT_EQ(viaBase.get_ErrorCode(), e.get_ErrorCode());
        delete c.e;
    }
    GenericClientException e;
    // The minor code and the completion status have no field of their own; they survive only
    // inside the reason text, the code in hexadecimal.
    MapCORBASystemException(CORBA::TRANSIENT(0x41540002, CORBA::COMPLETED_NO), e);
    EXPECT_NE(e.get_Reason().toUTF8().find("minor code 0x41540002"), std::string::npos)
        << e.get_Reason().toUTF8();
    EXPECT_NE(e.get_Reason().toUTF8().find("completed: no"), std::string::npos);
}

TEST(ExceptionMapping, ServerExceptionKeepsItsMessages) {
    PLX_plx_abuse abuse;
    abuse.errCode = 0x2907;
    // Message 10503 claims two strings, so Report and Alice become its parameters. The fourth
    // message belongs to no number and is only appended to the reason, after a space.
    abuse.messages.length(4);
    abuse.messages[0] = Numbered(10503, 2);
    abuse.messages[1] = Text(u"Report");
    abuse.messages[2] = Text(u"Alice");
    abuse.messages[3] = Text(u"trailing");
    abuse.details = Broker::NewCorbaWString(u"rights check failed");

    const GenericClientException e = Caught([&] { MapThrowServer(abuse, "rights.cpp", 33); });
    EXPECT_EQ(e.get_ErrorCode(), static_cast<HRESULT>(0x80042907u));
    EXPECT_EQ(e.get_MessageId(), 10503u);
    ASSERT_EQ(e.get_MessageParams().size(), 2u);
    EXPECT_EQ(e.get_MessageParams()[0], u"Report");
    EXPECT_EQ(e.get_Reason(), u"Message 10503: Report, Alice trailing");
    // The server's details come first and the raise position follows them, so neither replaces the
    // other.
    EXPECT_EQ(e.get_Detail(), u"rights check failed rights.cpp(33) ");

    // Through the user-exception and the general entry points alike.
    EXPECT_EQ(Caught([&] { MapThrowCORBAUser(abuse, "f", 1); }).get_MessageId(), 10503u);
    EXPECT_EQ(Caught([&] { MapThrowCORBAException(abuse, "f", 1); }).get_MessageId(), 10503u);

    // Without any messages the details are all the text there is. They become the reason, and the
    // id says that the text is ready as it stands.
    PLX_plx_abuse bare;
    bare.errCode = 0x1912;
    bare.details = Broker::NewCorbaWString(u"file missing");
    const GenericClientException b = Caught([&] { MapThrowServer(bare, "f", 1); });
    EXPECT_EQ(b.get_ErrorCode(), static_cast<HRESULT>(0x80041912u));
    EXPECT_EQ(b.get_MessageId(), PLX_MSG_PASSTHROUGH);
    EXPECT_EQ(b.get_Reason(), u"file missing");
}

// A leading string message does not hide the numbered one after it.
TEST(ExceptionMapping, MessageIdComesFromTheFirstNumberedMessage) {
    // The reason joins all the messages in order, while the id and the parameters come from 10503
    // alone: 10504 and its string "other" appear only in the text.
    PLX_plx_abuse abuse;
    abuse.errCode = 0x2907;
    abuse.messages.length(5);
    abuse.messages[0] = Text(u"lead");
    abuse.messages[1] = Numbered(10503, 1);
    abuse.messages[2] = Text(u"Report");
    abuse.messages[3] = Numbered(10504, 1);
    abuse.messages[4] = Text(u"other");
    const GenericClientException e = Caught([&] { MapThrowServer(abuse, "f", 1); });
    EXPECT_EQ(e.get_MessageId(), 10503u);
    ASSERT_EQ(e.get_MessageParams().size(), 1u);
    EXPECT_EQ(e.get_MessageParams()[0], u"Report");
    EXPECT_EQ(e.get_Reason(), u"lead Message 10503: Report Message 10504: other");
}

// What the server said (here a user name) reaches the log only when the
// raising file is traced.
TEST(ExceptionMapping, ARaiseIsTracedOnlyWhenItsFileIs) {
    std::vector<std::string> lines;
    Kestrel400::SLogger::Initialize();
    // The sink writes into the local vector, so it must not stay installed once the test has
    // returned.
    const Kestrel400::SLogger::Sink previous =
        Kestrel400::SLogger::SetSink([&](int, const std::string& line) { lines.push_back(line); });
    PLX_plx_abuse abuse;
    abuse.errCode = 0x2907;
    abuse.details = Broker::NewCorbaWString(u"user Alice denied");

    Kestrel400::SLogger::ConfigureTrace("", "");
    Caught([&] { MapThrowServer(abuse, "rights.cpp", 33); });
    EXPECT_TRUE(lines.empty());

    // Tracing another file must not open the log for this one.
    Kestrel400::SLogger::ConfigureTrace("other.cpp=7", "");
    Caught([&] { MapThrowServer(abuse, "rights.cpp", 33); });
    EXPECT_TRUE(lines.empty());

    // Level 0 is enough for the raise to be logged, provided the entry names the raising file.
    Kestrel400::SLogger::ConfigureTrace("rights.cpp=0", "");
    Caught([&] { MapThrowServer(abuse, "rights.cpp", 33); });
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("user Alice denied"), std::string::npos) << lines[0];

    Kestrel400::SLogger::ConfigureTrace("", "");
    Kestrel400::SLogger::SetSink(previous);
    Kestrel400::SLogger::Terminate();
}

TEST(ExceptionMapping, BuildMessageAdvancesPastItsStrings) {
    PLX_MessageSeq seq;
    seq.length(4);
    seq[0] = Numbered(42, 1);
    seq[1] = Text(u"one");
    seq[2] = Numbered(43, 3);  // claims more strings than follow
    seq[3] = Text(u"two");
    // The position is both input and output: it names the message to start with and is moved past
    // everything that was used. Starting at 1 meets a string with no number before it, which is
    // returned as it is.
    CORBA::ULong pos = 1;
    EXPECT_EQ(buildPLXExceptionMsg(seq, pos), u"one");
    EXPECT_EQ(pos, 2u);
    // Message 43 claims three strings but only one follows. The build takes that one and stops at
    // the end, leaving the position at 4, the length of the sequence; a further call gives an
    // empty text and does not move it.
    EXPECT_EQ(buildPLXExceptionMsg(seq, pos), u"Message 43: two");
    EXPECT_EQ(pos, 4u);
    EXPECT_EQ(buildPLXExceptionMsg(seq, pos), u"");
    EXPECT_EQ(pos, 4u);

    // A resolver supplies the pattern for an id and returns false for an id it does not know.
    auto resolver = [](unsigned int id, LCID, SWCharString& pattern) {
        if (id != 42) return false;
        pattern = u"Object %1 is locked (%2%%)";
        return true;
    };
    const PLXMessageTextResolver old = SetPLXMessageTextResolver(resolver);
    pos = 0;
    // %1 is replaced by the one string the message has. There is no second string, so %2 stays as
    // written, and the %% behind it is not reduced either.
    EXPECT_EQ(buildPLXExceptionMsg(seq, pos), u"Object one is locked (%2%%)");
    // The resolver is shared by the whole process, so the earlier one is put back.
    SetPLXMessageTextResolver(old);
}

TEST(ExceptionMapping, OtherUserExceptions) {
    // This user exception carries no server error number, so it gets one fixed code, and its name
    // in the reason tells what it was.
    const ImplServ_TRVNFactory::connection_failure failure;
    const GenericClientException e = Caught([&] { MapThrowCORBAUser(failure, "factory.cpp", 5); });
    EXPECT_EQ(e.get_ErrorCode(), static_cast<HRESULT>(0x80042A00u));
    EXPECT_NE(e.get_Reason().toUTF8().find("connection_failure"), std::string::npos)
        << e.get_Reason().toUTF8();
    EXPECT_EQ(Caught([&] { MapThrowCORBAException(failure, "f", 1); }).get_ErrorCode(),
              static_cast<HRESULT>(0x80042A00u));
}
