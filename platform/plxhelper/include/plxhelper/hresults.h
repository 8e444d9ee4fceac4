// The HRESULT values that the wire helper raises. They are the numbers of the
// type library's VmErrorFramework and VmErrorSession enumerations, kept here so
// that this layer does not depend on the COM layer above it.
#pragma once

#include "comrt/types.h"

namespace Plxlibhelper400 {

// Transport failures (VmErrorFramework).
inline constexpr HRESULT PLX_E_IMPLEMENTATION_LIMIT = static_cast<HRESULT>(0x80040800u);
inline constexpr HRESULT PLX_E_COMMUNICATION_FAILURE = static_cast<HRESULT>(0x80040801u);
inline constexpr HRESULT PLX_E_INTERNAL = static_cast<HRESULT>(0x80040802u);
inline constexpr HRESULT PLX_E_MARSHALLING = static_cast<HRESULT>(0x80040804u);
inline constexpr HRESULT PLX_E_INVALID_TYPE = static_cast<HRESULT>(0x80040805u);
inline constexpr HRESULT PLX_E_INVALID_OPERATION = static_cast<HRESULT>(0x80040806u);
inline constexpr HRESULT PLX_E_NO_RESOURCES = static_cast<HRESULT>(0x80040807u);
inline constexpr HRESULT PLX_E_NO_RESPONSE = static_cast<HRESULT>(0x80040808u);
inline constexpr HRESULT PLX_E_PERSISTENT_STORAGE = static_cast<HRESULT>(0x80040809u);
inline constexpr HRESULT PLX_E_FREE_MEMORY = static_cast<HRESULT>(0x8004080Cu);
inline constexpr HRESULT PLX_E_OBJECT_REFERENCE = static_cast<HRESULT>(0x80040811u);
inline constexpr HRESULT PLX_E_OBJECT_NOT_EXIST = static_cast<HRESULT>(0x80040813u);
inline constexpr HRESULT PLX_E_TRANSPORT_UNKNOWN = static_cast<HRESULT>(0x80040817u);
inline constexpr HRESULT PLX_E_NOT_IMPLEMENTED = static_cast<HRESULT>(0x80004001u);
inline constexpr HRESULT PLX_E_ACCESS_DENIED = static_cast<HRESULT>(0x80070005u);
inline constexpr HRESULT PLX_E_INVALID_ARGUMENT = static_cast<HRESULT>(0x80070057u);
inline constexpr HRESULT PLX_E_OUT_OF_MEMORY = static_cast<HRESULT>(0x8007000Eu);

// Session failures (VmErrorSession).
inline constexpr HRESULT PLX_E_SESSION_UNKNOWN = static_cast<HRESULT>(0x80042A00u);
inline constexpr HRESULT PLX_E_SESSION_SDK_FAILURE = static_cast<HRESULT>(0x80042A01u);

// A server error number n becomes PLX_SERVER_ERROR_BASE + n (Map_Server_ErrorCode).
inline constexpr unsigned int PLX_SERVER_ERROR_BASE = 0x80040000u;

// Message id whose one parameter is the complete, already formatted text.
inline constexpr unsigned int PLX_MSG_PASSTHROUGH = 33000;

}  // namespace Plxlibhelper400
