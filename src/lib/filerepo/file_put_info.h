// FilePutInfo, the record of a transfer left open for a later commit, and the
// commit identifiers: plain texts a caller keeps (beyond its process, if it
// likes) and hands back to commit.
//
// A put commit identifier is the object URL of class "FRSFilePutID" with the
// properties "FRSName" (the server group) and "TransferID", itself an object
// URL without class whose one property "FileWriterIOR" is the open writer's
// IOR text. A removal commit identifier is the object URL of class
// "FRSFileRemovalID" with the property "FRSUrl". Reading one checks only its
// form: whether the writer it names may be contacted is the manager's
// question (FileRepositoryMgr::IsWriterOfTrackedServer).
#pragma once

#include <string>

#include "filerepo/frs_url.h"
#include "kestrel/swcharstring.h"

struct FilePutInfo {
    Kestrel400::SWCharString m_frsName;  // the server group that holds the open writer
    FRSUrl m_url;                        // the file being written; not carried in an identifier
    std::string m_transferId;            // the open writer's IOR text
};

// The text of the transfer identifier (an object URL without class name).
Kestrel400::SWCharString MakeTransferId(const std::string& ior);
// The class name is not looked at; false without "FileWriterIOR".
bool ParseTransferId(const Kestrel400::SWCharString& text, std::string& ior);

Kestrel400::SWCharString MakePutCommitId(FilePutInfo info);
// Fills m_frsName and m_transferId (m_url is left as it is); false for a
// text that is no put commit identifier. A false answer may leave m_frsName
// set: the record is then to be discarded.
bool ParsePutCommitId(const Kestrel400::SWCharString& text, FilePutInfo& info);

Kestrel400::SWCharString MakeRemovalCommitId(FRSUrl url);
bool ParseRemovalCommitId(const Kestrel400::SWCharString& text, FRSUrl& url);
