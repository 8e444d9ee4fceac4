// A client authentication plug-in for the tests, with a scripted
// challenge-response:
// - StartLogin answers 1 and the bytes "HELLO " + the user name (UTF-8
//   of the ASCII range; other units become '?');
// - ContinueLogin takes a challenge and answers 2 and the challenge with
//   every byte XOR-ed with the password's bytes in turn; the challenge
//   "FAIL" answers the error code 150, which GetError resolves to message
//   key 7 ("Logon of %1 refused by the test plug-in") with the parameter
//   "scripted" and the default text "Scripted refusal".
// - SetClientParasSeq keeps the parameters; TestParas gives them back as
//   "name=type:value;..." (a test-only export).
// - When TEST_AUTH_PLUGIN_LOG names a file, InitPackage and TermPackage
//   append "init" and "term" lines to it.
//
// Compile-time variants: PLUGIN_PACKAGE_VERSION, PLUGIN_INIT_STATUS,
// PLUGIN_OMIT_FREE_BUFFER, PLUGIN_WITH_GET_PARAS, PLUGIN_OMIT_FREE_PARAS,
// PLUGIN_OMIT_GET_ERROR, PLUGIN_NULL_ERROR_TEXT.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "session/plugin_interface.h"

#ifndef PLUGIN_PACKAGE_VERSION
#define PLUGIN_PACKAGE_VERSION 2
#endif
#ifndef PLUGIN_INIT_STATUS
#define PLUGIN_INIT_STATUS 0
#endif

#define PLUGIN_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

const int32_t kRefusal = 150;
const uint32_t kRefusalKey = 7;

std::mutex g_parasLock;
std::u16string g_paras;
// One exchange runs on one thread, from StartLogin to its last ContinueLogin;
// exchanges on other threads keep their own password. (A map rather than
// thread-local storage: the plug-in is unloaded while the process runs on.)
std::mutex g_passwordsLock;
std::map<std::thread::id, std::u16string> g_passwords;

void KeepPassword(const std::u16string& password) {
    std::lock_guard<std::mutex> guard(g_passwordsLock);
    g_passwords[std::this_thread::get_id()] = password;
}

std::u16string KeptPassword() {
    std::lock_guard<std::mutex> guard(g_passwordsLock);
    auto found = g_passwords.find(std::this_thread::get_id());
    return found == g_passwords.end() ? std::u16string() : found->second;
}

void Log(const char* line) {
    const char* path = std::getenv("TEST_AUTH_PLUGIN_LOG");
    if (!path || !*path) return;
    if (FILE* file = std::fopen(path, "a")) {
        std::fprintf(file, "%s\n", line);
        std::fclose(file);
    }
}

uint8_t* Copy(const std::string& bytes, int32_t* length) {
    auto* buffer = static_cast<uint8_t*>(std::malloc(bytes.size() ? bytes.size() : 1));
    if (!bytes.empty()) std::memcpy(buffer, bytes.data(), bytes.size());
    *length = static_cast<int32_t>(bytes.size());
    return buffer;
}

[[maybe_unused]] char16_t* Dup(const std::u16string& text) {
    auto* out = static_cast<char16_t*>(std::malloc((text.size() + 1) * sizeof(char16_t)));
    std::memcpy(out, text.c_str(), (text.size() + 1) * sizeof(char16_t));
    return out;
}

std::u16string Text(const char16_t* text) { return text ? std::u16string(text) : std::u16string(); }

}  // namespace

PLUGIN_EXPORT int32_t GetPackageVersion() { return PLUGIN_PACKAGE_VERSION; }

PLUGIN_EXPORT int32_t InitPackage() {
    Log("init");
    return PLUGIN_INIT_STATUS;
}

PLUGIN_EXPORT int32_t TermPackage() {
    Log("term");
    return 0;
}

PLUGIN_EXPORT int32_t StartLogin(const char16_t* user, const char16_t* password, const char16_t*,
                                 uint8_t** outBuffer, int32_t* outLength) {
    std::string bytes = "HELLO ";
    for (char16_t unit : Text(user)) bytes.push_back(unit < 0x80 ? static_cast<char>(unit) : '?');
    KeepPassword(Text(password));
    *outBuffer = Copy(bytes, outLength);
    return 1;
}

PLUGIN_EXPORT int32_t ContinueLogin(const uint8_t* inBuffer, int32_t inLength, uint8_t** outBuffer,
                                    int32_t* outLength) {
    const std::string challenge(reinterpret_cast<const char*>(inBuffer), inLength > 0 ? inLength : 0);
    *outBuffer = nullptr;
    *outLength = 0;
    if (challenge == "FAIL") return kRefusal;
    std::string answer = challenge;
    const std::u16string password = KeptPassword();
    for (size_t i = 0; i < answer.size() && !password.empty(); ++i)
        answer[i] = static_cast<char>(answer[i] ^ static_cast<char>(password[i % password.size()]));
    *outBuffer = Copy(answer, outLength);
    return 2;
}

#ifndef PLUGIN_OMIT_FREE_BUFFER
PLUGIN_EXPORT void FreeBuffer(uint8_t* buffer) { std::free(buffer); }
#endif

PLUGIN_EXPORT int32_t SetClientParasSeq(const ParasSeqNode* first) {
    std::lock_guard<std::mutex> guard(g_parasLock);
    g_paras.clear();
    for (const ParasSeqNode* node = first; node; node = node->next) {
        g_paras += Text(node->name) + u"=";
        g_paras += static_cast<char16_t>(u'0' + node->type);
        g_paras += u":" + Text(node->value) + u";";
    }
    return 0;
}

PLUGIN_EXPORT const char16_t* TestParas() { return g_paras.c_str(); }

#ifdef PLUGIN_WITH_GET_PARAS
PLUGIN_EXPORT void GetParasSeq(ParasSeqNode** first) { *first = nullptr; }
#ifndef PLUGIN_OMIT_FREE_PARAS
PLUGIN_EXPORT void FreeParasSeq(ParasSeqNode*) {}
#endif
#endif

#ifndef PLUGIN_OMIT_GET_ERROR
PLUGIN_EXPORT int32_t GetError(int32_t errCode, PluginError** error) {
    auto* record = new PluginError;
    record->errCode = errCode;
    record->msgKey = kRefusalKey;
    record->params = new ParasTextNode{Dup(u"scripted"), nullptr};
#ifdef PLUGIN_NULL_ERROR_TEXT
    record->defaultText = nullptr;
#else
    record->defaultText = Dup(u"Scripted refusal");
#endif
    *error = record;
    return 0;
}

PLUGIN_EXPORT void FreeError(PluginError* error) {
    for (ParasTextNode* node = error->params; node;) {
        ParasTextNode* next = node->next;
        std::free(node->text);
        delete node;
        node = next;
    }
    std::free(error->defaultText);
    delete error;
}

PLUGIN_EXPORT int32_t GetMsgContent(uint32_t msgKey, char16_t** text) {
    if (msgKey != kRefusalKey) return 1;
    *text = Dup(u"Logon of %1 refused by the test plug-in");
    return 0;
}

PLUGIN_EXPORT void FreeString(char16_t* text) { std::free(text); }
#endif
