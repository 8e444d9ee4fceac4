// IntStrIterator: the strings of a string right, in the server's order, with
// a current position. The cache controller fills m_Strings directly and the
// COM rights object reads it directly.
#pragma once

#include <cstdint>

#include "rights/security_cache.h"
#include "session/rights_interfaces.h"

class IntStrIterator : public CStrIterator {
  public:
    bool IsEmpty() override;
    bool IsFirst() override;
    bool IsLast() override;
    // A buffer without room for the string and its terminator raises
    // 0x80042A09 (46701 "The buffer is too small"); nothing is copied.
    bool GetCurrent(char16_t* buffer, uint32_t* size) override;
    bool GetCurrentLength(uint32_t& length) override;
    bool MoveNext() override;
    bool MovePrevious() override;

    RightStrings m_Strings;
    int32_t m_Index = 0;

  private:
    bool HasCurrent() const;
};
