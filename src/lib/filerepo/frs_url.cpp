#include "filerepo/frs_url.h"

using Kestrel400::SWCharString;

namespace {

const SWCharString kScheme(u"frs://");

SWCharString WithLeadingSlash(const SWCharString& path) {
    if (!path.isEmpty() && path[0] == u'/') return path;
    return SWCharString(u"/") + path;
}

}  // namespace

FRSUrl::FRSUrl(const SWCharString& text) {
    if (text.length() < kScheme.length() || !text.left(kScheme.length()).equalsNoCase(kScheme))
        throw std::invalid_argument("no frs URL");
    const SWCharString rest = text.substr(kScheme.length());
    const std::size_t slash = rest.find(u'/');
    m_server = slash == SWCharString::npos ? rest : rest.left(slash);
    m_path = slash == SWCharString::npos ? SWCharString(u"/") : rest.substr(slash);
    if (m_server.isEmpty()) throw std::invalid_argument("frs URL without a server");
}

FRSUrl::FRSUrl(const SWCharString& server, const SWCharString& path)
    : m_server(server), m_path(WithLeadingSlash(path)) {}

SWCharString FRSUrl::GetDir() const {
    const std::size_t slash = m_path.rfind(u'/');
    return slash == SWCharString::npos ? SWCharString(u"/") : m_path.left(slash + 1);
}

SWCharString FRSUrl::GetFilename() const {
    const std::size_t slash = m_path.rfind(u'/');
    return slash == SWCharString::npos ? m_path : m_path.substr(slash + 1);
}

void FRSUrl::SetDir(const SWCharString& dir) {
    SWCharString d = WithLeadingSlash(dir);
    if (d[d.length() - 1] != u'/') d += u'/';
    m_path = d + GetFilename();
}

void FRSUrl::SetFilename(const SWCharString& name) { m_path = GetDir() + name; }

SWCharString FRSUrl::MakeURL() const {
    if (IsEmpty()) return SWCharString();
    return kScheme + m_server + m_path;
}
