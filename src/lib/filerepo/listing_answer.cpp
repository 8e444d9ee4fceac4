/*
 * Copies a server's CORBA sequence of file properties into an array of FileProp, keeping the
 * server's order and checking the count before anything is allocated.
 */
#include "filerepo/listing_answer.h"

#include "broker/wide_string.h"
#include "filerepo/fr_exception.h"

Kestrel400::SIArray<FileProp> ListingFromAnswer(const PLX::PLXfs::FilePropSeq& answer,
                                                const Kestrel400::SWCharString& pattern) {
    // The limit itself still passes: 1048576 entries are taken, 1048577 throw.
    if (answer.length() > kMaxListingEntries) throw FRException(13, 46621, pattern);
    Kestrel400::SIArray<FileProp> result;
    result.reserve(answer.length());
    for (CORBA::ULong i = 0; i < answer.length(); ++i) {
        FileProp entry;
        entry.name = Kestrel400::SWCharString(Broker::FromCorbaWString(answer[i].m_filename.in()));
        entry.attributes = answer[i].m_attr;
        entry.size = answer[i].m_size;
        result.Add(std::move(entry));
    }
    return result;
}
