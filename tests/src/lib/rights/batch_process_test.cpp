// The batch channels against the fake CMS over GIOP: requests and answers of
// every form, the serialised batch only on the extended session form, the
// server's exceptions and a lost or hung server reaching the caller, and what
// free and destruction ask of the server.
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "broker/broker_record.h"
#include "fake_cms_process.h"
#include "fake_cms_suite.h"
#include "kestrel/slogger.h"
#include "rights/batch_process.h"

namespace {

using Batch = PLX_PLXs_Batch;
using ChannelPtr = Kestrel400::CSmartRefCountPtr<BatchProcess>;
using RightsTest::MakeScript;

// The three kinds of channel under test. They are different CORBA interfaces, so MakeChannel has
// to narrow to the matching one.
enum class Form { Batch, Session, SessionEx };

struct FormCase {
    const char* name;
    Form form;
    const char* servantKey;  // the servant that answers the form
    bool serialised;         // takes the serialised batch
    // One for the batch service, whose object is freed on the server, and zero for both session
    // forms, which leave the session alone.
    unsigned long serverFrees;  // server free calls of a channel's life
};

// Both session forms are answered by the same servant. They share its script and its counter, so a
// script set for one must be taken back before the next form runs.
const FormCase kForms[] = {
    {"batch service", Form::Batch, "Batch", false, 1},
    {"session batch", Form::Session, "Session", false, 0},
    {"extended session batch", Form::SessionEx, "Session", true, 0},
};

// A channel of the form on the fake under cms.
ChannelPtr MakeChannel(const FakeCmsTest::FakeCmsProcess& cms, Form form) {
    // The _var variables release their references when this function returns, and in() gives none
    // away. The channel therefore has to hold a reference of its own to be usable afterwards.
    CORBA::Object_var obj = cms.Object(form == Form::Batch ? "Batch" : "Session");
    switch (form) {
        case Form::Batch: {
            PLX_PLXs_Batch_var batch = PLX_PLXs_Batch::_narrow(obj.in());
            return ChannelPtr(new BatchProcessBatch(batch.in()));
        }
        case Form::Session: {
            PLX_PLXs_SessionBatch_var session = PLX_PLXs_SessionBatch::_narrow(obj.in());
            return ChannelPtr(new BatchProcessSession(session.in()));
        }
        // The last form leaves the switch and is built below it, so that every path ends in a
        // return although the switch has no default.
        case Form::SessionEx: break;
    }
    PLX_PLXs_SessionBatchEx_var session = PLX_PLXs_SessionBatchEx::_narrow(obj.in());
    return ChannelPtr(new BatchProcessSessionEx(session.in()));
}

// Both requests carry the same right and object and differ in the branch of the union they are
// stored in. Storing copies the struct and sets the tag, so load can serve twice. The strings are
// duplicated because the struct takes over and frees what it is given.
Batch::BatchInStream TwoRequests() {
    Batch::BatchInStream in;
    in.length(2);
    Batch::LoadCacheInStruct load;
    load.RightID = 3;
    load.ObjectID = CORBA::wstring_dup(L"obj");
    load.ObjectType = CORBA::wstring_dup(L"Folder");
    in[0].LoadCacheBool(load);
    in[1].LoadCacheDWord(load);
    return in;
}

// The answers must come in the order of the requests. The tag is asserted before the branch is
// read, since reading a branch that is not set is not allowed. A failed ASSERT leaves just this
// helper, and the calling test goes on.
void ExpectAnswersToTwoRequests(const Batch::BatchOutStream& out) {
    ASSERT_EQ(2u, out.length());
    ASSERT_EQ(Batch::LoadCacheBoolOutTAG, out[0]._d());
    EXPECT_TRUE(out[0].LoadCacheBool().Right);
    ASSERT_EQ(Batch::LoadCacheDWordOutTAG, out[1]._d());
    EXPECT_EQ(3u, out[1].LoadCacheDWord().MinRight);
    EXPECT_EQ(4u, out[1].LoadCacheDWord().MaxRight);
}

PLX_PLXs_Buffer Octets(std::initializer_list<CORBA::Octet> bytes) {
    PLX_PLXs_Buffer buffer;
    // The length has to be set first: a new sequence is empty, and an index at or beyond its
    // length is invalid.
    buffer.length(static_cast<CORBA::ULong>(bytes.size()));
    CORBA::ULong i = 0;
    for (CORBA::Octet b : bytes) buffer[i++] = b;
    return buffer;
}

class BatchProcessTest : public RightsTest::FakeCmsSuite {
  protected:
    // The fake process is shared by the tests of the suite, so a script left behind would change
    // the answers of the next test. Calls that still hang in the servant are let go first.
    void TearDown() override {
        FakeCms::Control_var control = s_cms->Control();
        control->releaseHung();
        control->clearScript("Batch");
        control->clearScript("Session");
    }

    // The count runs on for the life of the fake, so the tests note it before they act and compare
    // the difference.
    static unsigned long ServerFrees(const char* key) {
        FakeCms::Control_var control = s_cms->Control();
        return control->batchFrees(key);
    }
};

TEST_F(BatchProcessTest, EveryFormSendsTheRequestsAndHandsOverNewAnswers) {
    const Batch::BatchInStream in = TwoRequests();
    for (const FormCase& c : kForms) {
        SCOPED_TRACE(c.name);
        ChannelPtr channel = MakeChannel(*s_cms, c.form);
        // an earlier answer is the caller's: overwritten, not freed
        std::unique_ptr<Batch::BatchOutStream> earlier(new Batch::BatchOutStream);
        // The pointer goes in set to a stream that the unique_ptr still owns. If Process freed it,
        // it would be freed a second time at the end of the loop.
        Batch::BatchOutStream* out = earlier.get();
        channel->Process(in, out);
        ASSERT_NE(nullptr, out);
        ASSERT_NE(earlier.get(), out);
        std::unique_ptr<Batch::BatchOutStream> answers(out);
        ExpectAnswersToTwoRequests(*answers);

        // A batch without requests still yields a new stream of length zero, not a null pointer,
        // so callers can read the length without a special case.
        Batch::BatchOutStream* none = nullptr;
        channel->Process(Batch::BatchInStream(), none);
        std::unique_ptr<Batch::BatchOutStream> empty(none);
        ASSERT_NE(nullptr, empty);
        EXPECT_EQ(0u, empty->length());
    }
}

TEST_F(BatchProcessTest, OnlyTheExtendedSessionFormSendsASerialisedBatch) {
    const PLX_PLXs_Buffer request = Octets({1, 2, 3, 0xFF});
    for (const FormCase& c : kForms) {
        SCOPED_TRACE(c.name);
        ChannelPtr channel = MakeChannel(*s_cms, c.form);
        // The forms without a serialised batch do nothing and report nothing: the reply pointer
        // stays what it was, be it null or the address of a buffer on the stack. A caller can thus
        // tell by a null reply that no answer came.
        if (!c.serialised) {
            // a request that reached the servant would raise
            SetScript(c.servantKey, MakeScript(FakeCms::act_abuse, 0x2907));
            PLX_PLXs_Buffer* reply = nullptr;
            EXPECT_NO_THROW(channel->processSerializedBatch(request, reply));
            EXPECT_EQ(nullptr, reply);
            PLX_PLXs_Buffer kept;
            reply = &kept;
            EXPECT_NO_THROW(channel->processSerializedBatch(request, reply));
            EXPECT_EQ(&kept, reply);
            // Needed for the next form: the session batch and the extended one share a servant,
            // and the script that raises would make the extended call fail.
            SetScript(c.servantKey, MakeScript(FakeCms::act_answer));
            continue;
        }
        PLX_PLXs_Buffer* reply = nullptr;
        channel->processSerializedBatch(request, reply);
        std::unique_ptr<PLX_PLXs_Buffer> owned(reply);
        ASSERT_NE(nullptr, owned);
        ASSERT_EQ(4u, owned->length());
        // The fake answers with the bytes in reverse order. An 0xFF in front and the 1 at the end
        // show that the reply came from the server and is not the request handed back.
        EXPECT_EQ(0xFF, (*owned)[0]);
        EXPECT_EQ(1, (*owned)[3]);
    }
}

TEST_F(BatchProcessTest, TheServersExceptionReachesTheCallerUnchanged) {
    for (const FormCase& c : kForms) {
        SCOPED_TRACE(c.name);
        ChannelPtr channel = MakeChannel(*s_cms, c.form);
        SetScript(c.servantKey, MakeScript(FakeCms::act_abuse, 0x2907));
        Batch::BatchOutStream* out = nullptr;
        // Just the server's own exception type is caught. Had the channel turned it into another
        // one, that would escape from here and fail the test, and the code shows that the content
        // also survived.
        try {
            channel->Process(TwoRequests(), out);
            ADD_FAILURE() << "no exception";
        } catch (const PLX_plx_abuse& e) {
            EXPECT_EQ(0x2907, e.errCode);
        }
        // After an exception the pointer is normally still null, and deleting null is harmless.
        // Should a channel have set it before the failure, the stream is not leaked.
        delete out;
        if (c.serialised) {
            PLX_PLXs_Buffer* reply = nullptr;
            EXPECT_THROW(channel->processSerializedBatch(Octets({7}), reply), PLX_plx_abuse);
            delete reply;
        }
        SetScript(c.servantKey, MakeScript(FakeCms::act_answer));
    }
}

TEST_F(BatchProcessTest, AHungServerEndsWithinTheCallTimeOut) {
    // The servant keeps the call until TearDown lets it go, so the client's own time-out has to
    // end the wait. The caller sees a system exception, since no answer of the server exists, and
    // the pointer stays null.
    SetScript("Session", MakeScript(FakeCms::act_hang));
    ChannelPtr channel = MakeChannel(*s_cms, Form::SessionEx);
    Batch::BatchOutStream* out = nullptr;
    EXPECT_THROW(channel->Process(TwoRequests(), out), CORBA::SystemException);
    EXPECT_EQ(nullptr, out);
}

TEST_F(BatchProcessTest, FreeCallsTheServerOnlyOnTheBatchServiceAndOnlyOnce) {
    for (const FormCase& c : kForms) {
        SCOPED_TRACE(c.name);
        const unsigned long before = ServerFrees(c.servantKey);
        ChannelPtr freed = MakeChannel(*s_cms, c.form);
        freed->free();
        EXPECT_EQ(before + c.serverFrees, ServerFrees(c.servantKey));
        // The second free must not reach the server. For the batch service the count stays at
        // before + 1, which is checked after the channel is gone, so a further call by the
        // destructor would be noticed too.
        freed->free();
        // a freed channel refuses requests without sending them
        Batch::BatchOutStream* out = nullptr;
        // The refusal comes from the channel itself: once freed it has no server object to send
        // to.
        EXPECT_THROW(freed->Process(TwoRequests(), out), CORBA::INV_OBJREF);
        if (c.serialised) {
            PLX_PLXs_Buffer* reply = nullptr;
            EXPECT_THROW(freed->processSerializedBatch(Octets({1}), reply), CORBA::INV_OBJREF);
        }
        freed.reset();
        EXPECT_EQ(before + c.serverFrees, ServerFrees(c.servantKey));

        // destroyed without free: the server's free still runs once
        MakeChannel(*s_cms, c.form).reset();
        EXPECT_EQ(before + 2 * c.serverFrees, ServerFrees(c.servantKey));
    }
}

TEST_F(BatchProcessTest, AFailingServerFreeIsSilentAndTriedOnceMoreOnDestruction) {
    // The script stays in force for the whole test, so the free of the destructor fails as well.
    // Neither failure may come out, least of all from a destructor, where it would end the
    // program.
    SetScript("Batch", MakeScript(FakeCms::act_abuse, 0x2907));
    const unsigned long before = ServerFrees("Batch");
    ChannelPtr channel = MakeChannel(*s_cms, Form::Batch);
    EXPECT_NO_THROW(channel->free());
    EXPECT_EQ(before + 1, ServerFrees("Batch"));
    EXPECT_NO_THROW(channel.reset());
    // The failed free did not mark the channel as freed, which is why destruction asks the server
    // again. After a successful one it would have stayed at before + 1. The fake counts a call
    // even when it answers with an exception.
    EXPECT_EQ(before + 2, ServerFrees("Batch"));
}

TEST_F(BatchProcessTest, TheSessionFormTracesEveryFree) {
    std::mutex lock;
    std::vector<std::string> lines;
    Kestrel400::SLogger::ConfigureTrace("*=7", "");
    // The sink is given the trace lines of the whole process, possibly from other threads, so the
    // list is locked and lines not about this free are dropped.
    Kestrel400::SLogger::Sink previous = Kestrel400::SLogger::SetSink([&](int, const std::string& line) {
        std::lock_guard<std::mutex> guard(lock);
        if (line.find("BatchProcessSession::free") != std::string::npos) lines.push_back(line);
    });
    {
        // The block ends the channel while the sink is still in place, so that the free made by
        // the destructor is recorded as well.
        ChannelPtr channel = MakeChannel(*s_cms, Form::Session);
        channel->free();
        channel->free();
    }
    // The lambda refers to lock and lines, which end with this test. The earlier sink is put back
    // before the first ASSERT, because that may return early and leave the logger with dangling
    // references.
    Kestrel400::SLogger::SetSink(previous);
    Kestrel400::SLogger::ConfigureTrace("", "");
    // two frees and the destructor's
    ASSERT_EQ(6u, lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(lines[i]);
        // Each free writes a line on entry and one on leaving, so three of them give six lines,
        // with "in" at the even places and "out" at the odd. Just the end is compared, as the
        // logger may put something in front.
        const std::string tail = i % 2 == 0 ? "BatchProcessSession::free in" : "BatchProcessSession::free out";
        EXPECT_EQ(tail, lines[i].substr(lines[i].size() - tail.size()));
    }
}

TEST_F(BatchProcessTest, RequestsFromSeveralThreadsShareOneChannel) {
    ChannelPtr channel = MakeChannel(*s_cms, Form::SessionEx);
    const Batch::BatchInStream in = TwoRequests();
    std::vector<std::thread> threads;
    std::mutex lock;
    int good = 0;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 10; ++i) {
                // Each call has its own result pointer. The channel and the request, which is not
                // changed, are what the threads share.
                Batch::BatchOutStream* out = nullptr;
                channel->Process(in, out);
                std::unique_ptr<Batch::BatchOutStream> answers(out);
                // The lock is taken after the answer has arrived. It guards the counter but does
                // not put the calls in a row, so requests of several threads can be under way on
                // the channel together.
                std::lock_guard<std::mutex> guard(lock);
                if (answers && answers->length() == 2 && (*answers)[1]._d() == Batch::LoadCacheDWordOutTAG) ++good;
            }
        });
    for (std::thread& t : threads) t.join();
    // Four threads with ten requests each. A lost or mixed-up answer would leave the count below
    // 40.
    EXPECT_EQ(40, good);
}

TEST_F(BatchProcessTest, TheCmsVersionChoosesTheForm) {
    CORBA::Object_var session = s_cms->Object("Session");
    CORBA::Object_var batch = s_cms->Object("Batch");
    CORBA::Object_var logon = s_cms->Object("Logon");
    // The cases stand on both sides of each limit: up to 900 the batch service, from 901 to 1199
    // the session, from 1200 the extended session. Version 0 counts as an old one.
    struct {
        unsigned long version;
        Form form;
    } const cases[] = {{0, Form::Batch},         {900, Form::Batch},    {901, Form::Session},
                       {1199, Form::Session},    {1200, Form::SessionEx}, {5000, Form::SessionEx}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        ChannelPtr channel(CreateBatchProcess(c.version, session.in(), batch.in()));
        ASSERT_NE(nullptr, channel.get());
        // The three casts together demand exactly one type. Checking just the expected one would
        // not notice a channel that is also of another form.
        EXPECT_EQ(c.form == Form::Batch, dynamic_cast<BatchProcessBatch*>(channel.get()) != nullptr);
        EXPECT_EQ(c.form == Form::Session, dynamic_cast<BatchProcessSession*>(channel.get()) != nullptr);
        EXPECT_EQ(c.form == Form::SessionEx, dynamic_cast<BatchProcessSessionEx*>(channel.get()) != nullptr);
        Batch::BatchOutStream* out = nullptr;
        channel->Process(TwoRequests(), out);
        std::unique_ptr<Batch::BatchOutStream> answers(out);
        ASSERT_NE(nullptr, answers);
        ExpectAnswersToTwoRequests(*answers);
    }
    // no channel on a missing server object or one of another interface
    EXPECT_EQ(nullptr, CreateBatchProcess(1200, CORBA::Object::_nil(), batch.in()));
    EXPECT_EQ(nullptr, CreateBatchProcess(900, session.in(), CORBA::Object::_nil()));
    EXPECT_EQ(nullptr, CreateBatchProcess(1000, logon.in(), batch.in()));
}

// A server lost mid-session: requests fail with a system exception, free and
// destruction stay silent.
TEST(BatchProcessLostServer, RequestsFailAndFreeStaysSilent) {
    // This test has a fake process of its own, because killing the shared one would take the
    // server from the other tests.
    FakeCmsTest::FakeCmsProcess cms;
    std::vector<ChannelPtr> channels;
    // The channels are made while the server still runs, as in a session that loses its server
    // later.
    for (const FormCase& c : kForms) channels.push_back(MakeChannel(cms, c.form));
    cms.Kill();
    for (ChannelPtr& channel : channels) {
        Batch::BatchOutStream* out = nullptr;
        EXPECT_THROW(channel->Process(TwoRequests(), out), CORBA::SystemException);
        // The batch service's free does try to reach the dead server, and the failure must stay
        // inside. The destructor then runs in the same situation and has to be just as quiet.
        EXPECT_NO_THROW(channel->free());
        EXPECT_NO_THROW(channel.reset());
    }
}

}  // namespace
