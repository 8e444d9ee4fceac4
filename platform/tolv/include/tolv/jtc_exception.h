// The exceptions of the thread library.
#pragma once

#include <exception>
#include <string>

namespace Tolv1001204 {

class JTCException : public std::exception {
  public:
    explicit JTCException(const char* message = "", long error = 0)
        : m_message(message ? message : ""), m_error(error) {}
    const char* getMessage() const { return m_message.c_str(); }
    long getError() const { return m_error; }
    virtual const char* getType() const { return "JTCException"; }
    const char* what() const noexcept override { return m_message.c_str(); }

  private:
    std::string m_message;
    long m_error;
};

#define TOLV_DECLARE_EXCEPTION(Name)                                                              \
    class Name : public JTCException {                                                            \
      public:                                                                                     \
        explicit Name(const char* message = "", long error = 0) : JTCException(message, error) {} \
        const char* getType() const override { return #Name; }                                    \
    }

// A wait or a join was interrupted.
TOLV_DECLARE_EXCEPTION(JTCInterruptedException);
// A monitor was waited on, notified or left by a thread that does not hold it.
TOLV_DECLARE_EXCEPTION(JTCIllegalMonitorStateException);
// A thread or group is not in a state that allows the operation (a second
// start, a join of the thread itself, a destroyed group).
TOLV_DECLARE_EXCEPTION(JTCIllegalThreadStateException);
TOLV_DECLARE_EXCEPTION(JTCIllegalArgumentException);
TOLV_DECLARE_EXCEPTION(JTCSystemCallException);
TOLV_DECLARE_EXCEPTION(JTCOutOfMemoryError);
TOLV_DECLARE_EXCEPTION(JTCNullPointerException);
// The calling thread was neither started by the library nor adopted.
TOLV_DECLARE_EXCEPTION(JTCUnknownThreadException);

#undef TOLV_DECLARE_EXCEPTION

}  // namespace Tolv1001204
