#include "rights/str_iterator.h"

#include <algorithm>

#include "rights/rights_errors.h"

bool IntStrIterator::HasCurrent() const {
    return m_Index >= 0 && static_cast<size_t>(m_Index) < m_Strings.size();
}

bool IntStrIterator::IsEmpty() { return m_Strings.empty(); }

bool IntStrIterator::IsFirst() { return m_Index == 0; }

bool IntStrIterator::IsLast() {
    return static_cast<int64_t>(m_Index) == static_cast<int64_t>(m_Strings.size()) - 1;
}

bool IntStrIterator::GetCurrent(char16_t* buffer, uint32_t* size) {
    if (!HasCurrent()) return false;
    const Kestrel400::SWCharString& current = m_Strings[static_cast<size_t>(m_Index)];
    // room for the terminator as well
    if (!buffer || !size || *size <= current.length())
        RIGHTS_RAISE(RightsErrors::kBufferSmall, 46701, u"The buffer is too small");
    std::copy(current.begin(), current.end(), buffer);
    buffer[current.length()] = 0;
    return true;
}

bool IntStrIterator::GetCurrentLength(uint32_t& length) {
    length = 0;
    if (!HasCurrent()) return false;
    length = static_cast<uint32_t>(m_Strings[static_cast<size_t>(m_Index)].length());
    return true;
}

bool IntStrIterator::MoveNext() {
    if (static_cast<size_t>(m_Index) + 1 >= m_Strings.size()) return false;
    ++m_Index;
    return true;
}

bool IntStrIterator::MovePrevious() {
    if (m_Index <= 0) return false;
    --m_Index;
    return true;
}
