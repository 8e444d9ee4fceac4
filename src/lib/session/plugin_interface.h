// The interface of a client authentication plug-in: a shared library that
// exports these C functions by name. Strings are zero-terminated UTF-16;
// buffers are byte arrays owned by the side that allocated them and handed
// back to it to be freed. A plug-in written to this header is loaded and
// driven by the session library's PluginLoader.
//
// Required: GetPackageVersion (2 or less), InitPackage (0 success, else an
// error code for GetError), TermPackage, StartLogin, ContinueLogin,
// FreeBuffer. Optional: SetClientParasSeq; GetParasSeq with FreeParasSeq;
// GetError, FreeError, GetMsgContent and FreeString for error texts.
//
// StartLogin and ContinueLogin answer 1 or 2 to let the handshake go on, or
// an error code of 100 or more that GetError resolves.
#pragma once

#include <cstdint>

extern "C" {

// One parameter of the method: type 1, 2 or 3, the value as text.
struct ParasSeqNode {
    char16_t* name;
    uint32_t type;
    char16_t* value;
    ParasSeqNode* next;
};

struct ParasTextNode {
    char16_t* text;
    ParasTextNode* next;
};

// What GetError hands out and FreeError takes back.
struct PluginError {
    int32_t errCode;
    uint32_t msgKey;        // for GetMsgContent
    ParasTextNode* params;  // up to three are used
    char16_t* defaultText;
};

typedef int32_t (*PFN_GetPackageVersion)();
typedef int32_t (*PFN_InitPackage)();
typedef int32_t (*PFN_TermPackage)();
typedef int32_t (*PFN_StartLogin)(const char16_t* user, const char16_t* password, const char16_t* cmsName,
                                  uint8_t** outBuffer, int32_t* outLength);
typedef int32_t (*PFN_ContinueLogin)(const uint8_t* inBuffer, int32_t inLength, uint8_t** outBuffer,
                                     int32_t* outLength);
typedef void (*PFN_FreeBuffer)(uint8_t* buffer);
typedef int32_t (*PFN_SetClientParasSeq)(const ParasSeqNode* first);
typedef void (*PFN_GetParasSeq)(ParasSeqNode** first);
typedef void (*PFN_FreeParasSeq)(ParasSeqNode* first);
typedef int32_t (*PFN_GetError)(int32_t errCode, PluginError** error);
typedef void (*PFN_FreeError)(PluginError* error);
typedef int32_t (*PFN_GetMsgContent)(uint32_t msgKey, char16_t** text);
typedef void (*PFN_FreeString)(char16_t* text);

}  // extern "C"

// The highest package version this library drives.
inline constexpr int32_t kSupportedPluginPackageVersion = 2;
