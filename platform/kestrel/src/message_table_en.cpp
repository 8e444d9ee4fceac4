// The English message table: every message, log and resource text the system
// uses, by id. %1, %2, ... stand for the message's parameters. Keep the
// entries sorted by id.
#include "kestrel/sresmanager.h"

namespace Kestrel400 {
namespace {

// The ids rise strictly from 33000 to 62304 with gaps, so position says nothing about id: 33000,
// 33112 and 35204 sit at indexes 0, 1 and 2. A new message goes where its number falls, even if
// its neighbours treat another subject. Two ids may share one text, as 42256 and 42502 do, so the
// text does not tell which message was raised. A parameter number names a place in the argument
// list, not the order of appearance: 46406 shows %2 before %1. Long texts, as in 35204, are
// adjacent literals that join into one, so no comma may stand between them.
const SResMessage g_englishMessages[] = {
    // Pass-through: the one parameter is the complete text.
    {33000, u"%1"},
    {33112, u"Access denied: the CMS did not grant the logon."},
    // Log entries of the file repository server tracking (category 21).
    {35204,
     u"File repository: the time-out and reconnect policies for a file repository server could not be "
     u"created."},
    {35205,
     u"File repository: the time-out and reconnect policies for a file repository server could not be set."},
    // Log entries of the file repository (category 27), one insertion string each.
    {35602, u"File repository: %1"},
    {35604, u"File repository: a directory could not be copied completely: %1"},
    // Session library and framework.
    {42005, u"Don't have the right to perform the operation"},
    {42009, u"Not the right dll, doesn't have all the functions needed (%1)"},
    {42010, u"logon token is invalid on the client side."},
    {42012, u"Client side doesn't support get error function calls"},
    {42019, u"The batch entry does not hold a value of the requested type."},
    {42046, u"%1 : Cannot find or load the dll"},
    {42154, u"Unknown exception thrown from servers 'getServices' function"},
    {42158, u"the aps factory reference is invalid"},
    {42168, u"Could not connect to the CMS %1."},
    {42169, u"Batch is already active."},
    {42170, u"Batch is not active."},
    {42171, u"Failed to get Right from server."},
    {42172, u"Could not initialize the plug-in manager to log on"},
    {42175, u"Cannot set parameters for client side authentication plugin dll"},
    {42176, u"The server specified is not found or is not alive (%1)"},
    {42177, u"Failed to query for APS name space."},
    {42180, u"Could not create the security cache object."},
    {42181, u"The session manager could not be initialized."},
    {42182, u"The session is not of the expected kind."},
    {42183, u"Could not create the administration object of the service."},
    {42184, u"The server has no such administration service."},
    {42185, u"The server has no property of that name."},
    {42186, u"Could not set property value"},
    {42190, u"Could not create the user info object"},
    {42191, u"The server specified is not found."},
    {42192, u"The authentication method is not installed on the client machine."},
    {42196, u"Invalid internal implementation"},
    {42198, u"The user has no value of that kind."},
    {42200, u"Could not create the file entry object."},
    {42208, u"No item matches %1."},
    {42227, u"File repository error: %1"},
    {42242, u"The operation is not allowed."},
    {42251, u"The index passed to the batcher was out of range"},
    {42252, u"Wrong call-type specified."},
    {42253, u"An unknown exception has occurred."},
    {42256, u"Not enough memory to complete the operation."},
    {42293, u"Bad factory ior."},
    {42436, u"Session has been logged off"},
    {42500, u"The object has no internal implementation."},
    {42502, u"Not enough memory to complete the operation."},
    {42503, u"One or more arguments are invalid."},
    {42505, u"Invalid pointer."},
    {42508, u"The operation failed."},
    {46315, u"Session: Unable to reconnect session (%1)"},
    {46316, u"Session: Unable to reconnect session"},
    // File repository: local files and paths.
    {46406, u"The local path %2 cannot be used for %1."},
    {46410, u"The file repository server could not commit the file."},
    {46417, u"A local file-system failure occurred while copying a directory from the file repository."},
    {46447, u"The local file %1 already exists and may not be replaced."},
    {46454, u"Cannot write the local file %1."},
    {46455, u"The destination %1 has no file name."},
    {46459, u"Cannot read the local file %1."},
    {46461, u"The local path %1 is a file where a directory is needed."},
    {46464, u"Writing the local file %1 failed."},
    {46468, u"The local file %1 could not be removed after a failed write."},
    {46471, u"Opening the local file %1 failed."},
    {46472, u"Reading the local file %1 failed."},
    {46473, u"A local file failure occurred on %1."},
    // File repository: operations, servers and the headers of full messages.
    {46601, u"Cannot read from the local file %1."},
    {46603, u"No file repository server of %1 is available."},
    {46604, u"The file repository object does not allow this operation."},
    {46605, u"Communication with the file repository server %1 failed."},
    {46606, u"An unexpected file repository error occurred. %1"},
    {46607, u"Cannot write to the local file %1."},
    {46608, u"File repository error: %1"},
    {46609, u"Not enough memory for the file transfer. %1"},
    {46611, u"The file repository object is no longer valid."},
    {46614, u"The file repository server %1 answered with a service of the wrong kind."},
    {46618, u"The file repository URL %1 names no server."},
    {46620, u"Cannot create the local directory %1."},
    {46621, u"Copying %1 from the file repository failed."},
    {46622, u"Overwriting %1 in the file repository failed."},
    {46625, u"The local source %1 is missing or is not a file."},
    {46626, u"The local source %1 is missing or is not a directory."},
    {46627, u"The operation is not allowed on a directory."},
    {46629, u"The file repository server tracking could not be stopped: %1"},
    {46630, u"Cannot read the size of the local file."},
    {46632, u"File repository server not available: %1"},
    {46633, u"Local file error: %1"},
    {46635, u"File repository access error: %1"},
    {46639, u"Copy from the file repository failed: %1"},
    {46640, u"Overwrite in the file repository failed: %1"},
    {46642, u"The file repository server group %1 has no server that is up."},
    {46654, u"A directory cannot be put into %1 without commit."},
    {46656, u"The file repository server reported an error without a message."},
    {46701, u"The buffer is too small."},
    {46702, u"Unknown return status from the client authentication dll"},
    {46913, u"The file is 4 GB or larger."},
    {47305, u"The %1 plugin is not up-to-date. Its version number is %2, the current version number is %3."},
    // Clusters and servers.
    {48067, u"Cannot retrieve cluster members from APS. Information is not cached locally either. (%1)"},
    {48068, u"Could not connect to cluster member to retrieve APS names (%1)"},
    {48069, u"Invalid cache information (%1)"},
    {48070, u"Members returned by APS do not include itself. Wrong cluster: %1 was asked for, %2 answered."},
    {48074, u"Cannot retrieve cluster members from APS. Information is not cached locally either. (%1)"},
    {48104, u"Cannot find info-aps port number in the service file"},
    {48108, u"Authen dll not support on server! (%1)"},
    {48129, u"The commit identifier is not valid."},
    // Log entries of the broker start-up (category 28).
    {49600, u"Cannot find an unused port in the configured range."},
    {49601, u"The configured port range is not valid; ports lie between %1 and %2."},
    {49964, u"APSname matches multiple clusters in registry"},
    {49997, u"Could not list the installed authentication methods."},
    {49998, u"Could not connect to the Server to get factory : %1"},
    {49999, u"Could not connect to the Server to get factory : %1 (port %2 is not valid)"},
    {50000, u"Could not connect to the Server to get factory : %1 (no answer on port %2)"},
    {50032, u"Could not create enumeration object"},
    {50033, u"Could not create the service object %1."},
    {50034, u"Failed to aquire internal rights object"},
    // The logon information's properties (0x80042A2C).
    {51966, u"The property of the logon information cannot be set."},
    {61207, u"User has logged off"},
    {61235, u"No valid preferred viewing locale is available."},
    {61918, u"Schedule validation failed"},
    {62304, u"The shared secret of the trusted principal is not configured."},
};

}  // namespace

// Hands out the table itself, not a copy. The array has static storage duration, so the pointer
// stays valid while the program runs, each call returns the same one, and the caller must not free
// it; const keeps callers from changing the shared entries. The unnamed namespace hides the
// array's name from other source files, which therefore reach it through this method. There is no
// end marker, since the last entry is a real message, so a caller that walks the table has to ask
// for the count as well.
const SResMessage* SResManager::EnglishMessages(size_t* count) {
    // The count is the size of the whole array divided by the size of one entry, worked out at
    // compile time, so adding or removing a message changes it without another edit. With entries
    // of 16 bytes, a table of 48 bytes would give 3. It has to be taken from the array's own name
    // here: on the returned pointer the same expression would divide the size of a pointer and say
    // nothing about the table. A null count means that the caller does not want the number, and
    // nothing is written.
    if (count) *count = sizeof g_englishMessages / sizeof g_englishMessages[0];
    // The array turns into a pointer to its first entry, id 33000, and its length is lost at this
    // point. Valid indexes run from 0 to count - 1, where id 62304 stands; reading past that is
    // undefined behaviour. An id cannot serve as an index, so a caller has to compare ids to find
    // one. The ascending order allows a binary search: when looking for 42169, a probe that lands
    // on 42500 rules out that entry and all that follow it.
    return g_englishMessages;
}

}  // namespace Kestrel400
