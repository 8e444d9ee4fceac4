/*
 * Takes CMS and cluster names apart as plain text, turns member lists into one string and back,
 * and looks a service's port up in a services file. The name and list functions work only on their
 * arguments, so they need no lock. The path of the services file is the one piece of shared state;
 * g_servicesLock guards it.
 */
#include "session/cms_names.h"

#include <fstream>
#include <mutex>
#include <sstream>

#include "kestrel/swcharstring_conv.h"

using Kestrel400::SIArray;
using Kestrel400::SWCharString;

namespace SessionNames {
namespace {

std::mutex g_servicesLock;
std::string g_servicesPath = "/etc/services";

constexpr SWCharString::size_type npos = SWCharString::npos;

}  // namespace

bool IsClusterName(const SWCharString& name) { return !name.isEmpty() && name[0] == u'@'; }

// The case of the name is kept, so callers that compare keys must settle case themselves.
// "boe1.corp.net" gives "boe1:6400", and "boe1.corp.net:6500@c1" gives "boe1:6500".
SWCharString ShortCMSKey(const SWCharString& name) {
    SWCharString::size_type hostEnd = name.find(u'.');
    if (hostEnd == npos) hostEnd = name.find(u':');
    if (hostEnd == npos) hostEnd = name.find(u'@');
    SWCharString key = hostEnd == npos ? name : name.substr(0, hostEnd);
    const SWCharString::size_type colon = name.find(u':');
    if (colon == npos) {
        key += u":6400";
        return key;
    }
    const SWCharString::size_type at = name.find(u'@', colon);
    key += name.substr(colon, at == npos ? npos : at - colon);
    return key;
}

// The host is set for every outcome, and the port stays 0 unless the result is Given. "boe1:70000"
// leaves host "boe1" and port 0 and returns Unusable, as does "boe1:" with nothing after the
// colon.
PortPart SplitNamePort(const SWCharString& name, SWCharString& host, int& port) {
    port = 0;
    const SWCharString::size_type colon = name.find(u':');
    if (colon == npos) {
        host = name;
        return PortPart::Absent;
    }
    host = name.substr(0, colon);
    int32_t value = 0;
    if (!Kestrel400::SWCharStringConv::FromString(name.substr(colon + 1), value) || value < 1 || value > 65535)
        return PortPart::Unusable;
    port = value;
    return PortPart::Given;
}

void SetServicesFilePath(const std::string& path) {
    std::lock_guard<std::mutex> guard(g_servicesLock);
    g_servicesPath = path.empty() ? "/etc/services" : path;
}

int GetPortByName(const char* serviceName, int defaultPort) {
    std::string path;
    {
        // The path is copied under the lock so that the file is read without holding it.
        std::lock_guard<std::mutex> guard(g_servicesLock);
        path = g_servicesPath;
    }
    std::ifstream file(path);
    std::string line;
    while (std::getline(file, line)) {
        const std::string::size_type hash = line.find('#');
        if (hash != std::string::npos) line.resize(hash);
        std::istringstream words(line);
        std::string name, portProto;
        if (!(words >> name >> portProto) || name != serviceName) continue;
        const std::string::size_type slash = portProto.find('/');
        // A udp entry of the same name is passed over, and so is a tcp entry with a port outside 1
        // to 65535; the search goes on with the next line.
        if (slash == std::string::npos || portProto.compare(slash + 1, std::string::npos, "tcp") != 0) continue;
        int32_t port = 0;
        if (Kestrel400::SWCharStringConv::FromString(SWCharString(portProto.substr(0, slash)), port) && port > 0 &&
            port <= 65535)
            return port;
    }
    return defaultPort;
}

SWCharString MembersToCacheText(const SIArray<SWCharString>& members) {
    SWCharString text;
    for (const SWCharString& member : members) {
        if (member.isEmpty() || member.find(u';') != npos) continue;
        text += member;
        text += u';';
    }
    return text.toLower();
}

SIArray<SWCharString> MembersFromCacheText(const SWCharString& text) {
    SIArray<SWCharString> members;
    SWCharString::size_type start = 0;
    // An end at the text's length moves start one past it, which ends the loop. In "a;;b" the
    // items are [0,1), the empty [2,2), which is skipped, and [3,4); start is then 5 and the
    // length 4.
    while (start <= text.length()) {
        SWCharString::size_type end = text.find(u';', start);
        if (end == npos) end = text.length();
        if (end > start) members.Add(text.substr(start, end - start));
        start = end + 1;
    }
    return members;
}

}  // namespace SessionNames
