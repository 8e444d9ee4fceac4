// The fake CMS's side of the rights-2 stream: it reads the request records
// of a serialised batch with the client's own stream code, keeps the rights,
// limits and roles set through them, and answers the queries from what it
// keeps. A test can script the whole reply instead: the value of the script
// under "Rights2" (an octet sequence) is sent back as it stands.
#pragma once

#include "names.h"

namespace FakeCmsServer {

// The reply to the request; null when the request is not a whole sequence of
// rights-2 records (the caller answers it as any other serialised batch).
PLX::PLXs::Buffer* AnswerRights2Requests(const PLX::PLXs::Buffer& request);

}  // namespace FakeCmsServer
