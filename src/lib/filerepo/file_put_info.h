// FilePutInfo, the record of a transfer left open for a later commit, and the
// commit identifiers: texts a caller keeps and hands back to commit.
//
// A put commit identifier carries no writer reference: every open transfer of
// the process is kept in the process's table of open transfers under an
// unguessable token, and the identifier names the server group and that
// token. An identifier whose token the table does not hold (forged, made by
// another process, already committed) is not an identifier.
#pragma once

#include <string>

#include "filerepo/frs_url.h"
#include "kestrel/swcharstring.h"

struct FilePutInfo {
    Kestrel400::SWCharString m_frsName;  // the server group that holds the open writer
    FRSUrl m_url;                        // the file being written
    std::string m_transferId;            // the open writer's IOR text
};

// The table of open transfers.
class OpenTransfers {
  public:
    // Keeps the record (once per writer) and answers its token.
    static std::string Register(const FilePutInfo& info);
    // The record of a token; false when the table holds none.
    static bool Find(const std::string& token, FilePutInfo& info);
    // Takes the record of a writer out of the table; false when it held none.
    static bool Take(const std::string& transferId);
    static std::size_t Count();
};

// The text of the transfer identifier (an object URL without class name).
Kestrel400::SWCharString MakeTransferId(const std::string& token);
bool ParseTransferId(const Kestrel400::SWCharString& text, std::string& token);

Kestrel400::SWCharString MakePutCommitId(FilePutInfo info);
// Fills info from the table; false for a text that is no put commit
// identifier of an open transfer of this process.
bool ParsePutCommitId(const Kestrel400::SWCharString& text, FilePutInfo& info);

Kestrel400::SWCharString MakeRemovalCommitId(FRSUrl url);
bool ParseRemovalCommitId(const Kestrel400::SWCharString& text, FRSUrl& url);
