// A CMS that cannot be reached: the failure keeps its code, message and text,
// and carries the broker layer's own reason (the host unknown, nothing
// answering at the port) in its description and in the trace at level 0.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "broker/broker_record.h"
#include "plxhelper/generic_client_exception.h"
#include "session/aps_objects.h"
#include "session_test_support.h"

namespace {

using Kestrel400::SWCharString;
using Plxlibhelper400::GenericClientException;

// A loopback port bound but not listening: a connection to it is refused
// for as long as the object lives.
class RefusingPort {
  public:
    RefusingPort() : m_socket(socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_socket < 0 || bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            throw std::runtime_error("no loopback port");
        m_port = ntohs(address.sin_port);
    }
    ~RefusingPort() { close(m_socket); }
    RefusingPort(const RefusingPort&) = delete;
    RefusingPort& operator=(const RefusingPort&) = delete;
    int Port() const { return m_port; }

  private:
    int m_socket;
    int m_port = 0;
};

TEST(UnreachableCms, TheFailureKeepsItsTextAndNamesTheBrokersReason) {
    CORBA::ORB_var orb = Broker::StartBroker();
    const RefusingPort refusing;
    const std::string port = std::to_string(refusing.Port());
    struct Case {
        std::string host;
        std::string name;
        unsigned int messageId;
        std::string reason;
    } const cases[] = {
        {"no-such-host.invalid", "no-such-host.invalid:6400", 49998, "unknown host"},
        {"127.0.0.1", "127.0.0.1:" + port, 33000, "nothing answers"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SessionTest::LogCapture capture;
        Kestrel400::SLogger::ConfigureTrace("*=0", "");
        APSObjectsPtr aps(new APSObjects(orb.in()));
        GenericClientException e;
        try {
            aps->Initialize(SWCharString(c.name), SWCharString());
            ADD_FAILURE() << "reached";
        } catch (const GenericClientException& caught) {
            e = caught;
        }
        EXPECT_EQ(static_cast<HRESULT>(0x80040801u), e.get_ErrorCode());
        EXPECT_EQ(c.messageId, e.get_MessageId());
        EXPECT_EQ("Could not connect to the Server to get factory : " + c.host, e.get_Text().toUTF8());
        const std::string detail = e.get_Detail().toUTF8();
        EXPECT_NE(std::string::npos, detail.find(c.reason)) << detail;
        EXPECT_NE(std::string::npos, detail.find(c.name)) << detail;
        EXPECT_TRUE(capture.Has(c.reason)) << "no trace at level 0";
        EXPECT_TRUE(capture.Has("cannot reach the CMS " + c.name));
    }
}

}  // namespace
