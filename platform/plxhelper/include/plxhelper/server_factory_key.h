// The object key under which every server publishes its server factory. A
// client reaches the factory of the server at host:port through the reference
// corbaloc::1.2@host:port/<key> (TRVNSimpleFactoryMgr::ResolveSocket); a
// server, the fake CMS of the tests included, activates its factory under it.
#pragma once

namespace Plxlibhelper400 {

inline constexpr const char* kServerFactoryObjectKey = "Factory";

}  // namespace Plxlibhelper400
