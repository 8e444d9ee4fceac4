// A file repository server's listing answer read into the entries of a
// listing: at most kMaxListingEntries entries are taken, more is an error
// naming the pattern asked for.
#pragma once

#include <omniORB4/CORBA.h>

#include "filerepo/file_repository_mgr.h"
#include "kestrel/containers.h"
#include "kestrel/swcharstring.h"
#include "names.h"

// More entries than this in one listing are not taken from a server.
constexpr CORBA::ULong kMaxListingEntries = 1u << 20;

// Throws FRException (13, 46621) when the answer holds too many entries.
Kestrel400::SIArray<FileProp> ListingFromAnswer(const PLX::PLXfs::FilePropSeq& answer,
                                                const Kestrel400::SWCharString& pattern);
