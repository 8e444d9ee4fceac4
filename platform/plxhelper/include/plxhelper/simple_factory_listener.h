// What the simple server-factory manager tells about the servers it watches:
// a listener is told of every server of its kind that comes up or goes down,
// by the server's id string and its factory.
#pragma once

#include <omniORB4/CORBA.h>

#include <stdexcept>

#include "kestrel/refcount.h"
#include "kestrel/swcharstring.h"
#include "names.h"

namespace Plxlibhelper400 {

class TRVNSimpleFactoryMgrListener : public Kestrel400::CRefCount {
  public:
    enum { ServerUp = 0, ServerDown = 1 };
    // serverId: the server's id string; factory: its factory (nil for a
    // server that went down); status: ServerUp or ServerDown. Answers whether
    // the notification was taken.
    virtual bool Update(const char16_t* serverId, ImplServ_TRVNFactory_ptr factory, int status) = 0;
};

// A failure of the factory manager: a text for the log and a text for traces.
class TRVNSimpleFactoryException : public std::exception {
  public:
    TRVNSimpleFactoryException(Kestrel400::SWCharString logText, Kestrel400::SWCharString traceText)
        : m_logText(std::move(logText)), m_traceText(std::move(traceText)) {}
    const Kestrel400::SWCharString& GetLogText() const { return m_logText; }
    const Kestrel400::SWCharString& GetTraceText() const { return m_traceText; }
    const char* what() const noexcept override { return "TRVNSimpleFactoryException"; }

  private:
    Kestrel400::SWCharString m_logText;
    Kestrel400::SWCharString m_traceText;
};

}  // namespace Plxlibhelper400
