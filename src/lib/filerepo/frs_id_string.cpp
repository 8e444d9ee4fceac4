#include "filerepo/frs_id_string.h"

#include <charconv>
#include <limits>

#include "filerepo/filerepo_log.h"
#include "plxhelper/service_names.h"

using Kestrel400::SWCharString;

namespace {

bool BeginsWithNoCase(const SWCharString& text, const SWCharString& prefix) {
    return text.length() >= prefix.length() && text.left(prefix.length()).equalsNoCase(prefix);
}

int64_t ParseStartTime(const SWCharString& text) {
    const std::string digits = text.toUTF8();
    int64_t value = 0;
    const char* end = digits.data() + digits.size();
    const auto result = std::from_chars(digits.data(), end, value);
    if (digits.empty() || result.ec != std::errc() || result.ptr != end) return std::numeric_limits<int64_t>::max();
    return value;
}

}  // namespace

SWCharString FRSIDString::GroupOf(const SWCharString& friendlyName) {
    if (BeginsWithNoCase(friendlyName, u"Input")) return u"Input";
    if (BeginsWithNoCase(friendlyName, u"Output")) return u"Output";
    return friendlyName;
}

bool FRSIDString::getInfo(const SWCharString& idString, SWCharString& friendlyName, SWCharString& group,
                          SWCharString& second, int64_t& startTime) {
    startTime = 0;
    const std::size_t at = idString.rfind(u'@');
    friendlyName = at == SWCharString::npos ? SWCharString() : idString.left(at);
    group = GroupOf(friendlyName);
    const SWCharString descriptor = at == SWCharString::npos ? idString : idString.substr(at + 1);
    const std::size_t dot = descriptor.find(u'.');
    if (dot == SWCharString::npos) return false;
    if (!descriptor.left(dot).equalsNoCase(Plxlibhelper400::NativeChar_Services::PLX_FileRepositoryServer))
        FR_ASSERT("false", "FRSIDString::getInfo: the descriptor names another kind of server");
    const std::size_t dot2 = descriptor.find(u'.', dot + 1);
    if (dot2 == SWCharString::npos) {
        second = descriptor.substr(dot + 1);
        FR_TRACE(u"FRSIDString::getInfo: no start time, must be Velmora FRS: %1", descriptor);
        return true;
    }
    second = descriptor.substr(dot + 1, dot2 - dot - 1);
    startTime = ParseStartTime(descriptor.substr(dot2 + 1));
    if (startTime <= 0) FR_ASSERT("startTime > 0", "FRSIDString::getInfo: Invalid startTime.");
    return true;
}
