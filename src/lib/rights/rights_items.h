// The item records of the rights answers: the principals, the prog ids with
// custom rights and the explicit rights of an object, each filled from one
// element of the server's answer.
#pragma once

#include <cstdint>
#include <utility>

#include "kestrel/swcharstring.h"

struct PrincipalItem {
    PrincipalItem() = default;
    PrincipalItem(Kestrel400::SWCharString name, Kestrel400::SWCharString value)
        : m_Name(std::move(name)), m_Value(std::move(value)) {}
    bool operator==(const PrincipalItem&) const = default;

    Kestrel400::SWCharString m_Name;
    Kestrel400::SWCharString m_Value;
};

struct ProgIdItem {
    ProgIdItem() = default;
    explicit ProgIdItem(Kestrel400::SWCharString progId) : m_ProgId(std::move(progId)) {}
    bool operator==(const ProgIdItem&) const = default;

    Kestrel400::SWCharString m_ProgId;
};

// m_RightValue: 1 or 0 for an explicit boolean right, the value of a numeric one.
struct ExplicitRightItem {
    ExplicitRightItem() = default;
    ExplicitRightItem(Kestrel400::SWCharString principalId, Kestrel400::SWCharString objectType,
                      uint32_t rightId, uint32_t rightValue)
        : m_PrincipalId(std::move(principalId)),
          m_ObjectType(std::move(objectType)),
          m_RightId(rightId),
          m_RightValue(rightValue) {}
    bool operator==(const ExplicitRightItem&) const = default;

    Kestrel400::SWCharString m_PrincipalId;
    Kestrel400::SWCharString m_ObjectType;
    uint32_t m_RightId = 0;
    uint32_t m_RightValue = 0;
};
