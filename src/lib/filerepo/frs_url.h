// FRSUrl: a file repository URL, "frs://<server>/<path>". The server part
// names a server group; the path is server-relative and starts with "/"
// (a directory's path ends with "/").
#pragma once

#include <stdexcept>

#include "kestrel/swcharstring.h"

class FRSUrl {
  public:
    FRSUrl() = default;
    // Reads a URL text; throws std::invalid_argument when it is no frs URL.
    explicit FRSUrl(const Kestrel400::SWCharString& text);
    FRSUrl(const Kestrel400::SWCharString& server, const Kestrel400::SWCharString& path);

    bool IsEmpty() const { return m_server.isEmpty() && m_path.isEmpty(); }
    const Kestrel400::SWCharString& GetServer() const { return m_server; }
    void SetServer(const Kestrel400::SWCharString& server) { m_server = server; }
    const Kestrel400::SWCharString& GetPath() const { return m_path; }
    // The path up to and with its last "/", and the name after it.
    Kestrel400::SWCharString GetDir() const;
    Kestrel400::SWCharString GetFilename() const;
    void SetDir(const Kestrel400::SWCharString& dir);
    void SetFilename(const Kestrel400::SWCharString& name);

    // The text form; "" for an empty URL.
    Kestrel400::SWCharString MakeURL() const;

  private:
    Kestrel400::SWCharString m_server;
    Kestrel400::SWCharString m_path;
};
